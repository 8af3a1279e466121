/*
 * Decides when an http: address is tried over HTTPS first, runs that try in a web view and goes
 * back to HTTP when it does not work out. What is learnt about hosts is shared by the whole
 * process, while the address tried, its fallback and the timer sit in each WebBrowser::State.
 * start_https_try() opens a try; a commit, a redirect back to HTTP, a reported failure or the
 * timer ends it through end_https_try(). A host is recorded as fallen back before its HTTP address
 * is loaded, because that load comes through https_load_event() again.
 */
#include "platform/engine/HttpsFirst.h"

#include <gio/gio.h>
#include <glib.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/core/Text.h"
#include "platform/engine/WebBrowserState.h"
#include "platform/engine/WebEngine.h"

namespace platform {
namespace {

struct Hosts {
    std::set<std::string> secure;
    std::set<std::string> fallen_back;
    std::set<std::string> public_for_tests;
    bool env_read = false;
};

// The environment list is read on the first call and not again. Empty names are skipped, so
// "A.test,,b.test" adds a.test and b.test; a space next to a comma would stay part of the name.
Hosts& hosts() {
    static auto* h = new Hosts;
    if (!h->env_read) {
        h->env_read = true;
        if (const char* list = std::getenv("TARNEL_TEST_PUBLIC_HOSTS")) {
            gchar** names = g_strsplit(list, ",", -1);
            for (gchar** n = names; n && *n; ++n) {
                if (**n) {
                    h->public_for_tests.insert(ascii_lower(*n));
                }
            }
            g_strfreev(names);
        }
    }
    return *h;
}

struct Parts {
    std::string scheme;
    std::string host;
};

// An address GLib cannot parse gives two empty strings, which eligible() turns down. Both parts
// are lower-cased because the host sets compare exact text.
Parts parts_of(std::string_view address) {
    Parts p;
    GUri* uri = g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) {
        return p;
    }
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    // The two pointers belong to the GUri, so the text is copied out before the unref.
    p.scheme = ascii_lower(scheme ? scheme : "");
    p.host = ascii_lower(host ? host : "");
    g_uri_unref(uri);
    return p;
}

// A host that fell back stays out even when it is in public_for_tests; that set overrides the
// private-host test alone.
bool eligible(const Parts& p) {
    if (p.scheme != "http" || p.host.empty()) {
        return false;
    }
    Hosts& h = hosts();
    return !h.fallen_back.count(p.host) &&
           (h.public_for_tests.count(p.host) || !HttpsFirst::private_host(p.host));
}

}  // namespace

bool HttpsFirst::private_host(std::string_view host_text) {
    std::string host = ascii_lower(host_text);
    // "[::1]" becomes "::1" here, as GLib parses IPv6 addresses without their brackets.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (host.empty()) {
        return true;
    }
    // Literal addresses are settled before the test for dots further down: "2001:db8::1" has no
    // dot and would otherwise pass for a name of one label.
    if (GInetAddress* a = g_inet_address_new_from_string(host.c_str())) {
        bool local = g_inet_address_get_is_loopback(a) || g_inet_address_get_is_site_local(a) ||
                     g_inet_address_get_is_link_local(a) || g_inet_address_get_is_any(a);
        if (g_inet_address_get_family(a) == G_SOCKET_FAMILY_IPV6) {
            // Unique local addresses, fc00::/7.
            const guint8* bytes = g_inet_address_to_bytes(a);
            // The mask drops the lowest bit of the first byte: 0xfd becomes 0xfc and matches,
            // while the 0xfe of fe80:: stays 0xfe and does not.
            local = local || (bytes[0] & 0xfe) == 0xfc;
        }
        g_object_unref(a);
        return local;
    }
    return host.find('.') == std::string::npos || host == "localhost" ||
           ends_with(host, ".localhost") || ends_with(host, ".local");
}

std::string HttpsFirst::upgraded(std::string_view http_address) {
    if (http_address.size() < 7 || !iequals_ascii(http_address.substr(0, 7), "http://")) {
        return {};
    }
    return "https://" + std::string(http_address.substr(7));
}

std::string HttpsFirst::first_try_for_typed(std::string_view http_address) {
    return eligible(parts_of(http_address)) ? upgraded(http_address) : std::string();
}

std::string HttpsFirst::first_try_for_link(std::string_view http_address) {
    // Unlike a typed address, a link needs an earlier answer over HTTPS. A host in both secure and
    // fallen_back gets no try, since eligible() has the first word.
    const Parts p = parts_of(http_address);
    return eligible(p) && hosts().secure.count(p.host) ? upgraded(http_address) : std::string();
}

void HttpsFirst::answered_over_https(std::string_view host) {
    if (!host.empty()) {
        hosts().secure.insert(ascii_lower(host));
    }
}

void HttpsFirst::fell_back(std::string_view host) {
    if (!host.empty()) {
        hosts().fallen_back.insert(ascii_lower(host));
    }
}

bool HttpsFirst::has_fallen_back(std::string_view host) {
    return hosts().fallen_back.count(ascii_lower(host)) > 0;
}

void HttpsFirst::treat_as_public(const std::string& host) {
    hosts().public_for_tests.insert(ascii_lower(host));
}

// May be called with no try under way, as happens on ordinary commits. The id is zeroed as the
// source is removed, so it cannot be removed twice; the removal also frees the timer's weak
// pointer.
void end_https_try(WebBrowser::State& s) {
    s.https_try.clear();
    s.https_fallback.clear();
    if (s.https_timer) {
        g_source_remove(std::exchange(s.https_timer, 0u));
    }
}

namespace {

// Loads the fallback of the try under way; the host is not tried again.
void fall_back(WebBrowser::State& s) {
    // Copied, because end_https_try() clears the state's own string before the load below needs
    // it.
    const std::string http = s.https_fallback;
    HttpsFirst::fell_back(parts_of(http).host);
    end_https_try(s);
    if (s.view_alive && !http.empty()) {
        webkit_web_view_load_uri(s.view, http.c_str());
    }
}

}  // namespace

// Any earlier try is ended first, so a state has at most one timer. Both arguments must be strings
// other than the state's own, which that call empties.
void start_https_try(WebBrowser::State& s, const std::string& https, const std::string& http) {
    end_https_try(s);
    s.https_try = https;
    s.https_fallback = http;
    // The state may be gone when the timer fires, so the timer holds a weak pointer; the destroy
    // callback frees it whether the timer ran or was removed.
    auto* weak = new std::weak_ptr<WebBrowser::State>(s.shared_from_this());
    s.https_timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, HttpsFirst::kTryMs,
        [](gpointer data) -> gboolean {
            auto s = static_cast<std::weak_ptr<WebBrowser::State>*>(data)->lock();
            if (s && !s->destroyed) {
                // Returning G_SOURCE_REMOVE already removes this source. With the id zeroed,
                // end_https_try() does not try to remove it as well.
                s->https_timer = 0;
                fall_back(*s);
            }
            return G_SOURCE_REMOVE;
        },
        weak, [](gpointer data) { delete static_cast<std::weak_ptr<WebBrowser::State>*>(data); });
    webkit_web_view_load_uri(s.view, https.c_str());
}

// Follows the view's loads. While a try is under way, its own start event passes without effect
// because https_try is not empty.
void https_load_event(WebBrowser::State& s, WebKitLoadEvent event, const char* uri_text) {
    const std::string uri = uri_text ? uri_text : "";
    const Parts p = parts_of(uri);
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            // A link to http: on a host that answered over HTTPS: the load
            // is replaced by the HTTPS try before anything is committed.
            if (s.https_try.empty()) {
                if (std::string https = HttpsFirst::first_try_for_link(uri); !https.empty()) {
                    start_https_try(s, https, uri);
                }
            }
            break;
        case WEBKIT_LOAD_REDIRECTED:
            // A site that sends its HTTPS address back to HTTP wants HTTP;
            // going on with HTTPS would loop between the two.
            if (!s.https_try.empty() && p.scheme == "http" &&
                p.host == parts_of(s.https_try).host) {
                HttpsFirst::fell_back(p.host);
                end_https_try(s);
            }
            break;
        case WEBKIT_LOAD_COMMITTED:
            if (p.scheme == "https") {
                HttpsFirst::answered_over_https(p.host);
            }
            // Ending the try here also stops the timer, so a page that has committed but is still
            // loading is not replaced by its HTTP address.
            end_https_try(s);
            break;
        case WEBKIT_LOAD_FINISHED:
            break;
    }
}

// True means the failure belonged to the try and a fallback is queued; false leaves it an ordinary
// load error. A failure on another host is not the try's.
bool https_try_failed(WebBrowser::State& s, const char* failing_uri) {
    if (s.https_try.empty() || !failing_uri) {
        return false;
    }
    // The try's own address, or where it was redirected to on its host.
    const Parts failed = parts_of(failing_uri);
    if (failed.scheme != "https" || failed.host != parts_of(s.https_try).host) {
        return false;
    }
    // Loaded once the engine is done with the failure it is reporting.
    auto* weak = new std::weak_ptr<WebBrowser::State>(s.shared_from_this());
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto s = static_cast<std::weak_ptr<WebBrowser::State>*>(data)->lock();
            if (s && !s->destroyed && !s->https_fallback.empty()) {
                fall_back(*s);
            }
            return G_SOURCE_REMOVE;
        },
        weak, [](gpointer data) { delete static_cast<std::weak_ptr<WebBrowser::State>*>(data); });
    // The queued callback now does the falling back, so the timer must not do it too. The fallback
    // address stays set until then; if it was cleared meanwhile, the callback loads nothing.
    if (s.https_timer) {
        g_source_remove(std::exchange(s.https_timer, 0u));
    }
    return true;
}

bool HttpsFirst::trust_certificate(const std::string& pem_file, const std::string& host) {
    GTlsCertificate* cert = g_tls_certificate_new_from_file(pem_file.c_str(), nullptr);
    if (!cert) {
        return false;
    }
    webkit_web_context_allow_tls_certificate_for_host(engine().context, cert, host.c_str());
    g_object_unref(cert);
    return true;
}

}  // namespace platform
