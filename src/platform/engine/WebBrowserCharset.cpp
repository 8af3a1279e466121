// The encoding a page is read in. Pages that name none are read as GB18030
// (the engine's default is set so in WebEngine.cpp), as a Chinese desktop
// expects; a page that named none and whose bytes are UTF-8 is read as
// UTF-8. The engine decides a page's encoding before its bytes reach us and
// has no detector of its own to switch on, so the bytes are looked at once
// the page has loaded and, when they are UTF-8, the page is read again in
// UTF-8 from the engine's cache (webkit_web_view_set_custom_charset). A
// choice the person made holds for the site. The engine keeps an encoding
// given to a view for the view's later pages too, so each commit puts back
// the one the new page's site wants.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "platform/core/Encoding.h"
#include "platform/core/SiteChoices.h"
#include "platform/engine/WebBrowserState.h"

namespace platform {

namespace {

using State = WebBrowser::State;

std::string given_charset(const State& s) {
    return text_of(webkit_web_view_get_custom_charset(s.view));
}

// The engine reloads the page only when the encoding changes.
void give_charset(State& s, const std::string& charset, bool detected) {
    s.charset_detected = detected;
    if (charset == given_charset(s)) {
        return;
    }
    s.charset_reload = true;
    s.charset_reload_uri = s.location;
    webkit_web_view_set_custom_charset(s.view, charset.empty() ? nullptr : charset.c_str());
}

struct BytesLook {
    std::weak_ptr<State> state;
    unsigned long commit = 0;
    std::string content_type;
};

void on_page_bytes(GObject* resource, GAsyncResult* result, gpointer data) {
    std::unique_ptr<BytesLook> look(static_cast<BytesLook*>(data));
    gsize length = 0;
    guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(resource), result,
                                                        &length, nullptr);
    std::shared_ptr<State> s = look->state.lock();
    const bool current = s && s->view_alive && !s->destroyed && s->commits == look->commit;
    if (current && bytes &&
        undeclared_utf8(std::string_view(reinterpret_cast<const char*>(bytes), length),
                        look->content_type) &&
        given_charset(*s).empty()) {
        give_charset(*s, "UTF-8", true);
    }
    g_free(bytes);
}

}  // namespace

void charset_on_commit(State& s) {
    ++s.commits;
    // The reload for an encoding given, unless the person went elsewhere
    // before it committed.
    const bool reload = s.charset_reload && s.location == s.charset_reload_uri;
    s.charset_reload = false;
    if (reload) {
        return;
    }
    // The encoding is given once the page has loaded: one given while the
    // engine is still loading the page it committed is not taken back by
    // a later change.
    s.charset_wanted = SiteChoices::user().charset(SiteChoices::site_of(s.location));
    s.charset_detected = false;
    // Only the encodings offered: a name edited into the file by hand is
    // the engine's own choice again.
    if (std::find_if(std::begin(WebBrowser::kCharsets), std::end(WebBrowser::kCharsets),
                     [&](const char* name) { return s.charset_wanted == name; }) ==
        std::end(WebBrowser::kCharsets)) {
        s.charset_wanted.clear();
    }
}

void charset_on_finish(State& s) {
    if (s.charset_reload) {
        return;
    }
    // UTF-8 found in this page's bytes stays for it; any other encoding the
    // view still has from before goes when the site wants another.
    if (s.charset_detected && s.charset_wanted.empty()) {
        return;
    }
    if (s.charset_wanted != given_charset(s)) {
        give_charset(s, s.charset_wanted, false);
        return;
    }
    if (!s.charset_wanted.empty()) {
        return;
    }
    WebKitWebResource* main = webkit_web_view_get_main_resource(s.view);
    if (!main) {
        return;
    }
    auto* look = new BytesLook{s.weak_from_this(), s.commits, {}};
    if (WebKitURIResponse* response = webkit_web_resource_get_response(main)) {
        if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response)) {
            look->content_type = text_of(soup_message_headers_get_one(headers, "Content-Type"));
        }
    }
    webkit_web_resource_get_data(main, nullptr, on_page_bytes, look);
}

std::string WebBrowser::charset() const {
    return s_->view_alive && !s_->charset_detected ? given_charset(*s_) : std::string();
}

void WebBrowser::choose_charset(const std::string& charset) {
    if (!s_->view_alive) {
        return;
    }
    SiteChoices::user().set_charset(SiteChoices::site_of(s_->location), charset);
    s_->charset_wanted = charset;
    give_charset(*s_, charset, false);
}

}  // namespace platform
