// The developer's tools of the web browser control: the engine's inspector,
// and the page's source, kept when asked for and shown by a scheme of the
// engine's own so that its page reloads and goes back and forward like any.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Barrier.h"
#include "platform/core/SourcePage.h"
#include "platform/core/Text.h"
#include "platform/engine/WebBrowser.h"
#include "platform/engine/WebBrowserState.h"
#include "platform/engine/WebEngine.h"

namespace platform {

namespace {

using State = WebBrowser::State;

// A page's source as it came: its bytes and the content type they came as.
struct KeptSource {
    std::string address;
    std::string bytes;
    std::string content_type;
};

// The sources asked for in this run, the latest last. Only the last few are
// kept: a source page reloaded after its source was let go shows that the
// page could not be loaded.
constexpr std::size_t kKeptSources = 16;

std::deque<KeptSource>& kept_sources() {
    static std::deque<KeptSource> kept;
    return kept;
}

void keep(KeptSource source) {
    auto& kept = kept_sources();
    std::erase_if(kept, [&](const KeptSource& k) { return k.address == source.address; });
    kept.push_back(std::move(source));
    while (kept.size() > kKeptSources) {
        kept.pop_front();
    }
}

const KeptSource* kept_source(std::string_view address) {
    for (const KeptSource& k : kept_sources()) {
        if (k.address == address) {
            return &k;
        }
    }
    return nullptr;
}

std::string source_prefix() {
    return std::string(kSourceScheme) + ":";
}

void on_source_request(WebKitURISchemeRequest* request, gpointer) {
    const std::string uri = text_of(webkit_uri_scheme_request_get_uri(request));
    std::string_view address = uri;
    if (starts_with(address, source_prefix())) {
        address.remove_prefix(source_prefix().size());
    }
    const KeptSource* source = kept_source(address);
    if (!source) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no source kept");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    std::string html;
    call_guarded("source page",
                 [&] { html = source_page_html(source->bytes, source->content_type, address); });
    GBytes* bytes = g_bytes_new(html.data(), html.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(html.size()),
                                     "text/html");
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// The content type the page's main resource came as, its parameters (the
// character set) included when its server gave them.
std::string content_type_of(WebKitWebResource* resource) {
    WebKitURIResponse* response = webkit_web_resource_get_response(resource);
    if (!response) {
        return {};
    }
    if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response)) {
        if (const char* type = soup_message_headers_get_one(headers, "Content-Type")) {
            return type;
        }
    }
    return text_of(webkit_uri_response_get_mime_type(response));
}

struct SourceAsk {
    std::weak_ptr<State> state;
    std::string address;
    std::string content_type;
    WebBrowser::SourceReady ready;
};

void on_source_data(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SourceAsk> ask(static_cast<SourceAsk*>(data));
    gsize length = 0;
    GError* error = nullptr;
    guchar* bytes =
        webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
    if (error) {
        g_error_free(error);
    }
    auto state = ask->state.lock();
    if (!bytes || !state || state->destroyed || !ask->ready) {
        g_free(bytes);
        return;
    }
    keep(KeptSource{ask->address, std::string(reinterpret_cast<const char*>(bytes), length),
                    std::move(ask->content_type)});
    g_free(bytes);
    call_guarded("page source", [&] { ask->ready(source_prefix() + ask->address); });
}

}  // namespace

void register_source_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kSourceScheme, on_source_request, nullptr,
                                           nullptr);
    // A page of the web can neither open nor frame a source page, nor can a
    // source page reach anything of another origin.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, kSourceScheme);
    webkit_security_manager_register_uri_scheme_as_no_access(security, kSourceScheme);
}

void forget_kept_sources() {
    kept_sources().clear();
}

void WebBrowser::show_inspector() {
    if (s_->view_alive) {
        webkit_web_inspector_show(webkit_web_view_get_inspector(s_->view));
    }
}

bool WebBrowser::inspector_shown() const {
    if (!s_->view_alive) {
        return false;
    }
    WebKitWebViewBase* inspector =
        webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(s_->view));
    return inspector && gtk_widget_get_mapped(GTK_WIDGET(inspector));
}

void WebBrowser::keep_source(SourceReady ready) {
    if (!s_->view_alive || s_->notice != State::Notice::None) {
        return;
    }
    WebKitWebResource* main = webkit_web_view_get_main_resource(s_->view);
    const std::string address = text_of(webkit_web_view_get_uri(s_->view));
    if (!main || address.empty() || address == "about:blank") {
        return;
    }
    webkit_web_resource_get_data(
        main, s_->cancellable, on_source_data,
        new SourceAsk{s_, address, content_type_of(main), std::move(ready)});
}

}  // namespace platform
