// What is made of an address or of text typed into the address and search
// boxes: the site root and the host key the icon cache is named by, the icon
// file of a page, the decision between address and search, and the search
// addresses of each engine. Checks that roots and keys are parts of the
// address they come from, that an icon file never leaves its folder, and
// that a search term comes back whole from the address made of it.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/SearchEngines.h"
#include "common/SiteIcons.h"
#include "platform/core/EngineSchemes.h"
#include "platform/core/Text.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The bytes of a percent-encoded term; fails on anything but unreserved
// characters and upper-case escapes.
std::string decode_term(std::string_view encoded) {
    std::string bytes;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            fuzz::check(i + 2 < encoded.size() + 0 && hex_digit(encoded[i + 1]) >= 0 &&
                            hex_digit(encoded[i + 2]) >= 0,
                        "a broken escape in a search address", encoded);
            bytes += static_cast<char>(hex_digit(encoded[i + 1]) * 16 + hex_digit(encoded[i + 2]));
            i += 2;
        } else {
            fuzz::check(g_ascii_isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~',
                        "a reserved character in a search term", encoded);
            bytes += c;
        }
    }
    return bytes;
}

void check_site_root(const std::string& url) {
    const std::string root = GetSiteRoot(url);
    if (!IsWebAddress(url)) {
        fuzz::check(root.empty(), "a root for an address that is not a web address", url);
        return;
    }
    fuzz::check((url + "/").starts_with(root) && root.ends_with('/'),
                "a site root is not the start of its address", root);
    const std::size_t host = url.find("://") + 3;
    fuzz::check(root.size() > host && root.find('/', host) == root.size() - 1,
                "a site root goes past the host", root);
    // The host key of a web address is the host of its root.
    fuzz::check(GetHostKey(url) == root.substr(host, root.size() - host - 1),
                "the host key is not the root's host", url);
}

void check_host_key(const std::string& url) {
    const std::string key = GetHostKey(url);
    // The "*." mark is the only part of a key that may come from elsewhere.
    std::string bare = key;
    if (key.starts_with("*.") && url.find(key) == std::string::npos) {
        bare = key.substr(2);
    }
    fuzz::check(bare.find('/') == std::string::npos, "a host key holds a slash", key);
    fuzz::check(url.find(bare) != std::string::npos || bare.empty(),
                "a host key is not part of its address", key);

    std::string icon_url, path;
    const std::string folder = "/icons/";
    if (GetIconFiles(url, folder, icon_url, path)) {
        const std::string name = path.substr(folder.size());
        fuzz::check(path.starts_with(folder) && name.find('/') == std::string::npos &&
                        name.ends_with(".ico") && name.find('.') < name.size() - 4,
                    "an icon file outside its folder or without a host", path);
        fuzz::check(icon_url == "http://" + name.substr(0, name.size() - 4) + "/favicon.ico",
                    "an icon address for another host than its file", icon_url);
    }
}

// What the address rule must give, whatever else it decides: nothing
// typed opens the box's own page, a word with a dot and no blank is an
// address, a plain text with a blank in it is a search unless it begins
// with a scheme the engine loads or a path, and an address is the text as
// typed or with the input method's full-width punctuation read as ASCII.
void check_address_rule(const std::string& term) {
    const std::optional<std::string> typed = TypedAddress(term);
    fuzz::check(IsAddressText(term) == typed.has_value(), "the two answers of the rule differ",
                term);
    if (term.empty()) {
        fuzz::check(typed == term, "an empty text does not stay empty", term);
        return;
    }
    const std::string trimmed = platform::trim_blanks(term);
    const bool blank_inside = std::any_of(trimmed.begin(), trimmed.end(), platform::is_ascii_blank);
    if (!trimmed.empty() && !blank_inside && term.find('.') != std::string::npos) {
        fuzz::check(typed.has_value(), "a word with a dot is a search", term);
    }
    const bool ascii = std::all_of(term.begin(), term.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && blank_inside && trimmed.front() != '/' &&
        platform::engine_scheme_of(trimmed).empty()) {
        fuzz::check(!typed.has_value(), "a text with a blank is an address", term);
    }
    if (trimmed.empty()) {
        fuzz::check(!typed.has_value(), "only blanks are an address", term);
    }
    if (typed && *typed != term) {
        fuzz::check(!ascii && typed->size() < term.size(),
                    "an address changed more than full-width punctuation", term);
    }
}

void check_search(const std::string& term) {
    check_address_rule(term);
    for (int engine = 0; engine < kEngineCount; ++engine) {
        const std::string empty = BuildSearchUrlFor(engine, "");
        const std::string url = BuildSearchUrlFor(engine, term);
        fuzz::check(url.size() >= empty.size(), "a search address lost its frame", url);
        // The term goes where the empty one was: the frame on both sides stays.
        std::size_t at = 0;
        while (at < empty.size() && empty[at] == url[at]) {
            ++at;
        }
        const std::size_t tail = empty.size() - at;
        fuzz::check(url.compare(url.size() - tail, tail, empty, at, tail) == 0,
                    "a search term changed its address's frame", url);
        const std::string bytes =
            decode_term(std::string_view(url).substr(at, url.size() - empty.size()));
        // The first engine's form takes GB18030 when the term converts.
        gsize gb_size = 0;
        gchar* gb = engine == 0 ? g_convert(term.data(), static_cast<gssize>(term.size()),
                                            "GB18030", "UTF-8", nullptr, &gb_size, nullptr)
                                : nullptr;
        if (gb) {
            fuzz::check(bytes == std::string(gb, gb_size), "a GB18030 search term is not encoded",
                        term);
            gsize written = 0;
            gchar* back = g_convert(gb, static_cast<gssize>(gb_size), "UTF-8", "GB18030", nullptr,
                                    &written, nullptr);
            fuzz::check(back && std::string(back, written) == term,
                        "a GB18030 search term does not come back", term);
            g_free(back);
            g_free(gb);
        } else {
            fuzz::check(bytes == term, "a search term does not come back", term);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = !fuzz::home().empty();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_site_root(text);
    check_host_key(text);
    check_search(text);
    return 0;
}
