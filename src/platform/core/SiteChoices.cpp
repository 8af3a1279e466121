#include "platform/core/SiteChoices.h"

#include <glib.h>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Profile.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

constexpr std::string_view kCharsetSection = "ENCODING";
constexpr std::string_view kChineseSection = "CHINESE";
// A charset name is short; anything longer in the file is damage.
constexpr std::size_t kMaxValueChars = 64;

}  // namespace

SiteChoices& SiteChoices::user() {
    static SiteChoices store(file_of_user());
    return store;
}

std::string SiteChoices::file_of_user() {
    // A private window keeps the sites it chose for in a folder of its own,
    // removed when it closes: the profile's file would tell where it went.
    return record_file("sites.ini");
}

std::string SiteChoices::site_of(std::string_view address) {
    GUri* uri = g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) {
        return {};
    }
    std::string site;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    if (scheme && g_ascii_strcasecmp(scheme, "file") == 0) {
        site = "file:";
    } else if (host && *host) {
        site = ascii_lower(host);
        // A key may hold neither "=" nor a section's brackets; hosts never
        // do (an IPv6 host comes without its brackets), but a damaged
        // address must not write one.
        if (site.find_first_of("=[]\r\n;") != std::string::npos) {
            site.clear();
        }
    }
    g_uri_unref(uri);
    return site;
}

std::string SiteChoices::charset(const std::string& site) const {
    if (site.empty()) {
        return {};
    }
    return profile_get_string(kCharsetSection, site, "", kMaxValueChars, file_);
}

bool SiteChoices::set_charset(const std::string& site, const std::string& charset) {
    if (site.empty()) {
        return false;
    }
    if (charset.empty()) {
        return profile_delete_key(kCharsetSection, site, file_);
    }
    return profile_write_string(kCharsetSection, site, charset, file_);
}

bool SiteChoices::chinese(const std::string& site) const {
    return !site.empty() && profile_get_int(kChineseSection, site, 0, file_) == 1;
}

bool SiteChoices::set_chinese(const std::string& site, bool converted) {
    if (site.empty()) {
        return false;
    }
    if (!converted) {
        return profile_delete_key(kChineseSection, site, file_);
    }
    return profile_write_string(kChineseSection, site, "1", file_);
}

bool SiteChoices::clear() {
    return delete_file(file_) || !file_exists(file_);
}

}  // namespace platform
