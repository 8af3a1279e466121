// The site of the page shown, for its panel: how the page came and its
// certificate, and the data the engine keeps of the site, counted and
// removed site by site.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/core/Text.h"
#include "platform/engine/WebBrowser.h"
#include "platform/engine/WebBrowserState.h"
#include "platform/engine/WebEngine.h"

namespace platform {

namespace {

// Takes over the reference it is given: the time is released here, so callers pass a fresh one and
// must not use it afterwards. A null time gives 0, which therefore stands for "no date" in the
// certificate's fields.
std::int64_t seconds_of(GDateTime* time) {
    if (!time) {
        return 0;
    }
    const std::int64_t seconds = g_date_time_to_unix(time);
    g_date_time_unref(time);
    return seconds;
}

std::string host_of(const std::string& address) {
    GUri* parsed = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    std::string host = parsed ? text_of(g_uri_get_host(parsed)) : std::string();
    if (parsed) {
        g_uri_unref(parsed);
    }
    return ascii_lower(host);
}

// The engine names a site's data by its host, or for most hosts by the
// registrable part of it ("example.com" for "www.example.com").
bool names_site(const char* name, const std::string& host) {
    const std::string n = ascii_lower(text_of(name));
    // Nothing is matched to a record without a name.
    if (n.empty()) {
        return false;
    }
    return host == n ||
           (host.size() > n.size() && host.ends_with(n) && host[host.size() - n.size() - 1] == '.');
}

constexpr WebKitWebsiteDataTypes kEveryType = WEBKIT_WEBSITE_DATA_ALL;

// One request under way, on the heap until a callback takes it back. `clear` says which answer is
// set: `cleared` when true, `done` when false; the other is empty and must not be called.
struct Fetch {
    std::string host;
    std::weak_ptr<void> alive;
    WebBrowser::SiteDataDone done;
    bool clear = false;
    WebBrowser::ClearDone cleared;
};

void on_removed(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Fetch> fetch(static_cast<Fetch*>(data));
    const bool ok = webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                              result, nullptr);
    // Once `alive` has expired the caller is gone, and its callback may not be run.
    if (!fetch->alive.expired()) {
        fetch->cleared(ok);
    }
}

void on_fetched(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Fetch> fetch(static_cast<Fetch*>(data));
    GList* all = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                          result, nullptr);
    WebBrowser::SiteData found;
    GList* ours = nullptr;
    for (GList* item = all; item; item = item->next) {
        auto* site = static_cast<WebKitWebsiteData*>(item->data);
        if (!names_site(webkit_website_data_get_name(site), fetch->host)) {
            continue;
        }
        // `ours` borrows the records; the references stay with `all`, so only the links of `ours`
        // are freed later.
        ours = g_list_prepend(ours, site);
        const unsigned types = webkit_website_data_get_types(site);
        // A record with cookies alone leaves no bits here; one that also has, say, local storage
        // does. One such record is enough for the whole site.
        if (types & ~static_cast<unsigned>(WEBKIT_WEBSITE_DATA_COOKIES)) {
            found.other = true;
        }
    }
    if (fetch->clear) {
        // Having nothing to remove counts as success.
        if (!ours) {
            g_list_free_full(all, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
            if (!fetch->alive.expired()) {
                fetch->cleared(true);
            }
            return;
        }
        // The request passes on to on_removed(), which frees it. `alive` isn't asked first: the
        // removal goes ahead even if the caller has gone, and only the answer is dropped.
        webkit_website_data_manager_remove(WEBKIT_WEBSITE_DATA_MANAGER(source), kEveryType, ours,
                                           nullptr, on_removed, fetch.release());
        g_list_free(ours);
        g_list_free_full(all, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
        return;
    }
    g_list_free(ours);
    g_list_free_full(all, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
    if (fetch->alive.expired()) {
        return;
    }
    // The cookies are counted one by one: the engine's list only says that
    // a site has some.
    const std::string uri = "http://" + fetch->host + "/";
    struct Count {
        std::weak_ptr<void> alive;
        WebBrowser::SiteDataDone done;
        WebBrowser::SiteData found;
    };
    webkit_cookie_manager_get_cookies(
        webkit_website_data_manager_get_cookie_manager(engine().data), uri.c_str(), nullptr,
        [](GObject* manager, GAsyncResult* res, gpointer c) {
            std::unique_ptr<Count> count(static_cast<Count*>(c));
            GList* cookies = webkit_cookie_manager_get_cookies_finish(
                WEBKIT_COOKIE_MANAGER(manager), res, nullptr);
            count->found.cookies = g_list_length(cookies);
            g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
            if (!count->alive.expired()) {
                count->done(count->found);
            }
        },
        new Count{fetch->alive, std::move(fetch->done), found});
}

}  // namespace

SiteSecurity WebBrowser::site_security() const {
    SiteSecurity site;
    site.security = s_->security;
    // Without a live view or a secure connection there is no certificate to read, and only the
    // security state is filled in.
    if (!s_->view_alive || site.security == PageSecurity::None ||
        site.security == PageSecurity::Plain) {
        return site;
    }
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors = static_cast<GTlsCertificateFlags>(0);
    if (!webkit_web_view_get_tls_info(s_->view, &certificate, &errors) || !certificate) {
        return site;
    }
    // Both names are copies to be freed here; the certificate itself is only borrowed from the
    // view.
    gchar* subject = g_tls_certificate_get_subject_name(certificate);
    gchar* issuer = g_tls_certificate_get_issuer_name(certificate);
    site.subject = text_of(subject);
    site.issuer = text_of(issuer);
    g_free(subject);
    g_free(issuer);
    site.valid_from = seconds_of(g_tls_certificate_get_not_valid_before(certificate));
    site.valid_until = seconds_of(g_tls_certificate_get_not_valid_after(certificate));
    return site;
}

void WebBrowser::fetch_site_data(const std::string& address, std::weak_ptr<void> alive,
                                 SiteDataDone done) {
    const std::string host = host_of(address);
    // Here the answer comes before this method returns, and without a look at `alive`; otherwise
    // it comes later, from on_fetched() or the cookie callback.
    if (host.empty()) {
        done(SiteData{});
        return;
    }
    webkit_website_data_manager_fetch(
        engine().data, kEveryType, nullptr, on_fetched,
        new Fetch{host, std::move(alive), std::move(done), false, {}});
}

void WebBrowser::clear_site_data(const std::string& address, std::weak_ptr<void> alive,
                                 ClearDone done) {
    const std::string host = host_of(address);
    if (host.empty()) {
        // An address without a host reports failure, unlike a host the engine keeps nothing for.
        done(false);
        return;
    }
    auto* fetch = new Fetch{host, std::move(alive), {}, true, std::move(done)};
    webkit_website_data_manager_fetch(engine().data, kEveryType, nullptr, on_fetched, fetch);
}

}  // namespace platform
