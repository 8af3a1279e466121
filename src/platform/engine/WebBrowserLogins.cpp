// Saved logins in the page: a login form sent is offered to be saved, and a
// page with a login form of a site with saved logins gets them filled in.
// The page's part runs in a world of its own (resources/web/logins.js); the
// logins live in the desktop's secret store (SavedLogins).
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/WebBrowser.h"
#include "platform/engine/WebBrowserState.h"
#include "platform/services/SavedLogins.h"

namespace platform {

namespace {

using State = WebBrowser::State;

// The most logins of one site handed to its page.
constexpr std::size_t kMaxFilled = 20;

// A text property of a message; "" when it is missing or no text.
std::string property(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text;
    if (value && jsc_value_is_string(value)) {
        char* raw = jsc_value_to_string(value);
        text = text_of(raw);
        g_free(raw);
    }
    if (value) {
        g_object_unref(value);
    }
    return text;
}

// The password is no longer needed: it leaves the memory it held.
void wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) {
        p[i] = 0;
    }
    secret.clear();
}

void set_offer(State& s, State::PendingLogin offer) {
    wipe(s.login_offer.password);
    s.login_offer = std::move(offer);
    auto keep = s.shared_from_this();
    s.raise([](BrowserEvents& ev) { ev.on_login_offer_change(); });
}

void offer_to_save(State& s, const std::string& origin, std::string user, std::string password) {
    std::weak_ptr<State> weak = s.shared_from_this();
    auto login = std::make_shared<SavedLogins::Login>(
        SavedLogins::Login{std::move(user), std::move(password)});
    SavedLogins::find(origin, [weak, origin, login](SavedLogins::Site site) {
        auto s = weak.lock();
        // Without a store there is nothing to offer; a site marked never,
        // or a login saved already, is not asked about.
        bool offer = s && !s->destroyed && site.store && !site.never;
        for (SavedLogins::Login& saved : site.logins) {
            offer = offer && !(saved.user == login->user && saved.password == login->password);
            wipe(saved.password);
        }
        if (offer) {
            set_offer(*s, State::PendingLogin{origin, login->user, login->password});
        }
        wipe(login->password);
    });
}

void fill_in(State& s, const std::string& origin) {
    std::weak_ptr<State> weak = s.shared_from_this();
    SavedLogins::find(origin, [weak, origin](SavedLogins::Site site) {
        auto s = weak.lock();
        if (!s || s->destroyed || !s->view_alive || site.logins.empty() ||
            WebBrowser::origin_of(text_of(webkit_web_view_get_uri(s->view))) != origin) {
            return;
        }
        // The values reach the script as arguments, never as script text:
        // the body names them only (u0, p0, u1, p1 ...).
        GVariantBuilder arguments;
        g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
        std::string users;
        std::string passwords;
        const std::size_t count = std::min(site.logins.size(), kMaxFilled);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            users.append(i ? "," : "").append("u").append(n);
            passwords.append(i ? "," : "").append("p").append(n);
            g_variant_builder_add(&arguments, "{sv}", ("u" + n).c_str(),
                                  g_variant_new_string(site.logins[i].user.c_str()));
            g_variant_builder_add(&arguments, "{sv}", ("p" + n).c_str(),
                                  g_variant_new_string(site.logins[i].password.c_str()));
        }
        for (SavedLogins::Login& login : site.logins) {
            wipe(login.password);
        }
        const std::string body = "tarnelFillLogins([" + users + "], [" + passwords + "])";
        webkit_web_view_call_async_javascript_function(
            s->view, body.c_str(), -1, g_variant_builder_end(&arguments), kLoginsWorld, nullptr,
            s->cancellable, nullptr, nullptr);
    });
}

}  // namespace

void on_login_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* s = static_cast<State*>(data);
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!s->view_alive || !message || !jsc_value_is_object(message)) {
        return;
    }
    const std::string origin = WebBrowser::origin_of(text_of(webkit_web_view_get_uri(s->view)));
    if (origin.empty()) {
        return;
    }
    const std::string kind = property(message, "kind");
    if (kind == "submitted") {
        std::string password = property(message, "password");
        std::string user = property(message, "user");
        if (password.empty() || password.size() > SavedLogins::kMaxValue ||
            user.size() > SavedLogins::kMaxValue) {
            wipe(password);
            return;
        }
        offer_to_save(*s, origin, std::move(user), std::move(password));
    } else if (kind == "form") {
        fill_in(*s, origin);
    }
}

void forget_login_offer(State& s, const std::string& committed_origin) {
    if (!s.login_offer.origin.empty() && s.login_offer.origin != committed_origin) {
        set_offer(s, State::PendingLogin{});
    }
}

LoginOffer WebBrowser::login_offer() const {
    return LoginOffer{s_->login_offer.origin, s_->login_offer.user};
}

void WebBrowser::answer_login_offer(LoginChoice choice) {
    State::PendingLogin offer = std::move(s_->login_offer);
    s_->login_offer = State::PendingLogin{};
    if (offer.origin.empty()) {
        return;
    }
    switch (choice) {
        case LoginChoice::Save:
            SavedLogins::save(offer.origin, SavedLogins::Login{offer.user, offer.password},
                              [](bool) {});
            break;
        case LoginChoice::Never:
            SavedLogins::never_for(offer.origin, [](bool) {});
            break;
        case LoginChoice::Later:
            break;
    }
    wipe(offer.password);
    auto keep = s_;
    s_->raise([](BrowserEvents& ev) { ev.on_login_offer_change(); });
}

}  // namespace platform
