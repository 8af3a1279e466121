#include "common/SearchEngines.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "common/CAppShared.h"
#include "common/ProfileKeys.h"
#include "common/Settings.h"
#include "platform/core/Encoding.h"
#include "platform/core/EngineSchemes.h"
#include "platform/core/Profile.h"
#include "platform/core/Text.h"
#include "resources/ImageTable.h"

namespace {

// One engine: its name in the chooser, its icon, the setting that holds its
// host, and its result address, in which "{host}", "{term}" and "{pid}" (the
// shopping partner id) stand for their values.
struct Engine {
    const char* name;
    resources::IconId icon;
    settings::Setting host;
    std::string_view address;
    bool gb_form;  // the form declares its input as gb2312
};

constexpr Engine kEngines[kEngineCount] = {
    {"Google", resources::IDI_ENGINE_GOOGLE, settings::Setting::GoogleHost,
     "http://{host}/search?ie=gb2312&q={term}", true},
    {"百度", resources::IDI_ENGINE_BAIDU, settings::Setting::BaiduHost, "http://{host}/s?wd={term}",
     false},
    {"淘宝", resources::IDI_ENGINE_TAOBAO, settings::Setting::TaobaoHost,
     "http://{host}/search?q={term}&pid={pid}&commend=all", false},
};

const Engine* find_engine(int engine) {
    return engine >= 0 && engine < kEngineCount ? &kEngines[engine] : nullptr;
}

std::string encode_term(const std::string& term, bool gb_form) {
    std::string bytes;
    if (gb_form && platform::to_gb18030(term, bytes)) {
        return platform::percent_encode(bytes);
    }
    return platform::percent_encode(term);
}

// The address with each placeholder replaced; what a value brings in is not
// looked at again.
std::string expand(std::string_view address, const std::string& host, const std::string& term) {
    std::string out;
    for (std::size_t i = 0; i < address.size();) {
        const std::size_t end = address[i] == '{' ? address.find('}', i) : std::string_view::npos;
        if (end != std::string_view::npos) {
            std::string_view name = address.substr(i + 1, end - i - 1);
            if (name == "host") {
                out += host;
            } else if (name == "term") {
                out += term;
            } else if (name == "pid") {
                out += settings::read_setting(settings::Setting::TaobaoPartnerId);
            }
            i = end + 1;
        } else {
            out += address[i++];
        }
    }
    return out;
}

}  // namespace

const char* EngineName(int engine) {
    const Engine* e = find_engine(engine);
    return e ? e->name : "";
}

int EngineIconId(int engine) {
    const Engine* e = find_engine(engine);
    return e ? e->icon : 0;
}

int EngineIconForName(const std::string& name) {
    for (const Engine& e : kEngines) {
        if (name == e.name) {
            return e.icon;
        }
    }
    return 0;
}

int StoredEngine() {
    return platform::profile_get_int(profile::kSearchSection, profile::kEngineKey, 0,
                                     App().m_strConfigIni);
}

std::string BuildSearchUrlFor(int engine, const std::string& term) {
    const Engine* e = find_engine(engine);
    if (!e) {
        return {};
    }
    return expand(e->address, settings::read_setting(e->host), encode_term(term, e->gb_form));
}

std::string BuildSearchUrl(const std::string& term) {
    return BuildSearchUrlFor(StoredEngine(), term);
}

namespace {

// The full-width forms of ". . : /" that Chinese input methods type in place
// of the ASCII ones, each three bytes in UTF-8.
constexpr std::pair<std::string_view, char> kFullWidth[] = {
    {"\u3002", '.'}, {"\uFF0E", '.'}, {"\uFF1A", ':'}, {"\uFF0F", '/'}};

std::string ascii_punctuation(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [wide, ascii] : kFullWidth) {
            if (text.compare(i, wide.size(), wide) == 0) {
                out += ascii;
                i += wide.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += text[i++];
        }
    }
    return out;
}

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The part of an address before its path, query or fragment.
std::string_view host_part(std::string_view text) {
    return text.substr(0, text.find_first_of("/?#"));
}

// A host of ASCII letters, digits, "-", ".", ":" and brackets with at least
// one letter or digit: what full-width punctuation may be read into.
bool is_ascii_host(std::string_view host) {
    bool alnum = false;
    for (char c : host) {
        if (is_ascii_alnum(c)) {
            alnum = true;
        } else if (c != '-' && c != '.' && c != ':' && c != '[' && c != ']') {
            return false;
        }
    }
    return alnum;
}

bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "[" hexadecimal digits, ":" and "." "]", then nothing or ":" and a port.
bool is_ipv6_literal_host(std::string_view host) {
    const std::size_t close = host.find(']');
    if (host.size() < 3 || host.front() != '[' || close == std::string_view::npos || close < 2) {
        return false;
    }
    for (char c : host.substr(1, close - 1)) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') {
            return false;
        }
    }
    std::string_view rest = host.substr(close + 1);
    return rest.empty() || (rest.front() == ':' && all_digits(rest.substr(1)));
}

// "localhost", or one word of letters, digits and "-" with a port.
bool is_local_name(std::string_view host) {
    const std::size_t colon = host.rfind(':');
    std::string_view name = colon == std::string_view::npos ? host : host.substr(0, colon);
    if (colon != std::string_view::npos && !all_digits(host.substr(colon + 1))) {
        return false;
    }
    if (platform::iequals_ascii(name, "localhost")) {
        return true;
    }
    return colon != std::string_view::npos && !name.empty() &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return is_ascii_alnum(c) || c == '-'; });
}

}  // namespace

std::optional<std::string> TypedAddress(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    // Full-width punctuation is read as ASCII only where it gives an ASCII
    // host: a Chinese sentence with "。" in it stays a sentence.
    std::string address = ascii_punctuation(text);
    if (address != text && !is_ascii_host(host_part(platform::trim_blanks(address)))) {
        address = text;
    }
    const std::string trimmed = platform::trim_blanks(address);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    if (trimmed.front() == '/') {
        return address;
    }
    const std::string scheme = platform::engine_scheme_of(trimmed);
    if (!scheme.empty()) {
        // "http://" alone names no page.
        if (scheme == "http" || scheme == "https") {
            std::string_view rest = std::string_view(trimmed).substr(scheme.size() + 1);
            if (rest.find_first_not_of('/') == std::string_view::npos) {
                return std::nullopt;
            }
        }
        return address;
    }
    if (std::any_of(trimmed.begin(), trimmed.end(), platform::is_ascii_blank)) {
        return std::nullopt;
    }
    const std::string_view host = host_part(trimmed);
    if (is_ipv6_literal_host(host) || is_local_name(host) ||
        trimmed.find('.') != std::string::npos) {
        return address;
    }
    return std::nullopt;
}

bool IsAddressText(const std::string& text) {
    return TypedAddress(text).has_value();
}

bool SameTypedAddress(const std::string& a, const std::string& b) {
    auto bare = [](std::string_view s) {
        constexpr std::string_view kHttp = "http://";
        return platform::iequals_ascii(s.substr(0, kHttp.size()), kHttp) ? s.substr(kHttp.size())
                                                                         : s;
    };
    return bare(a) == bare(b);
}

std::string HomePageHost() {
    std::string home = settings::read_setting(settings::Setting::HomePage);
    auto scheme = home.find("://");
    std::string rest = scheme == std::string::npos ? home : home.substr(scheme + 3);
    return rest.substr(0, rest.find('/'));
}
