// Saved logins and form data in the page: a login form sent is offered to
// be saved, a page with a login form of a site with saved logins gets them
// filled in, and what ordinary fields held is kept and offered back.
// The page's part runs in a world of its own (resources/web/logins.js); the
// logins live in the desktop's secret store (SavedLogins).
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/FormData.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/engine/SiteSettingsPage.h"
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

// A list of texts of a message; what is no text is left out.
std::vector<std::string> texts(JSCValue* object, const char* name, std::size_t most) {
    std::vector<std::string> found;
    JSCValue* list = jsc_value_object_get_property(object, name);
    if (list && jsc_value_is_array(list)) {
        for (guint i = 0; i < most; ++i) {
            JSCValue* item = jsc_value_object_get_property_at_index(list, i);
            const bool text = item && jsc_value_is_string(item);
            if (text) {
                char* raw = jsc_value_to_string(item);
                found.push_back(text_of(raw));
                g_free(raw);
            }
            if (item) {
                g_object_unref(item);
            }
            if (!text) {
                break;
            }
        }
    }
    if (list) {
        g_object_unref(list);
    }
    return found;
}

// The fields a page's script passes on at most.
constexpr std::size_t kMaxFields = 50;

// The values kept for the page's fields go back as their completions.
void offer_values(State& s, const std::vector<std::string>& names) {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    std::string fields;
    std::string lists;
    int offered = 0;
    for (const std::string& name : names) {
        const std::vector<std::string> values = FormData::user().values(
            WebBrowser::origin_of(text_of(webkit_web_view_get_uri(s.view))), name);
        if (values.empty()) {
            continue;
        }
        const std::string n = std::to_string(offered++);
        fields.append(fields.empty() ? "" : ",").append("f").append(n);
        g_variant_builder_add(&arguments, "{sv}", ("f" + n).c_str(),
                              g_variant_new_string(name.c_str()));
        lists.append(lists.empty() ? "[" : ",[");
        for (std::size_t j = 0; j < values.size(); ++j) {
            const std::string v = "v" + n + "_" + std::to_string(j);
            lists.append(j ? "," : "").append(v);
            g_variant_builder_add(&arguments, "{sv}", v.c_str(),
                                  g_variant_new_string(values[j].c_str()));
        }
        lists.append("]");
    }
    GVariant* given = g_variant_builder_end(&arguments);
    if (!offered) {
        g_variant_unref(g_variant_ref_sink(given));
        return;
    }
    const std::string body = "tarnelOfferValues([" + fields + "], [" + lists + "])";
    webkit_web_view_call_async_javascript_function(s.view, body.c_str(), -1, given, kLoginsWorld,
                                                   nullptr, s.cancellable, nullptr, nullptr);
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

// FIXME: the login dialog's logins are to be offered the same way.
void offer_to_save(State& s, const std::string& origin, std::string user, std::string password) {
    // A private window leaves nothing behind, the desktop's secret store
    // included; nor is saving offered to a person who switched the offer off.
    if (platform::private_browsing() || never_offer_logins()) {
        wipe(password);
        return;
    }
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
    } else if (kind == "fields") {
        const std::vector<std::string> names = texts(message, "names", kMaxFields);
        const std::vector<std::string> values = texts(message, "values", kMaxFields);
        std::vector<std::pair<std::string, std::string>> fields;
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
            fields.emplace_back(names[i], values[i]);
        }
        // A file that cannot be written keeps them for this run.
        FormData::user().remember(origin, fields);
    } else if (kind == "present") {
        offer_values(*s, texts(message, "names", kMaxFields));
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
