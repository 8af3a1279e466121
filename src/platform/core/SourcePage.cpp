#include "platform/core/SourcePage.h"

#include <glib.h>

#include <cerrno>

#include "platform/core/Text.h"
#include "resources/Texts.h"

namespace platform {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// A document names its character set in a meta tag within its first bytes.
constexpr std::size_t kPrescanBytes = 1024;

bool is_label_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
}

// The label after "charset" at `at` ("charset=gbk", "charset = 'gbk'"), in
// lower case; "" when none follows.
std::string label_after(std::string_view text, std::size_t at) {
    std::size_t i = at + 7;
    while (i < text.size() && is_ascii_blank(text[i])) {
        ++i;
    }
    if (i >= text.size() || text[i] != '=') {
        return {};
    }
    ++i;
    while (i < text.size() && (is_ascii_blank(text[i]) || text[i] == '"' || text[i] == '\'')) {
        ++i;
    }
    std::size_t end = i;
    while (end < text.size() && is_label_char(text[end])) {
        ++end;
    }
    return ascii_lower(text.substr(i, end - i));
}

// The charset a content type names ("text/html; charset=GBK").
std::string charset_of_type(std::string_view content_type) {
    const std::size_t at = ifind_ascii(content_type, "charset");
    return at == std::string_view::npos ? std::string() : label_after(content_type, at);
}

// The charset a meta tag near the start names, in either of its two forms.
std::string charset_of_meta(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, kPrescanBytes);
    for (std::size_t meta = ifind_ascii(head, "<meta"); meta != std::string_view::npos;) {
        const std::size_t close = head.find('>', meta);
        const std::string_view tag = head.substr(
            meta, close == std::string_view::npos ? std::string_view::npos : close - meta);
        for (std::size_t at = ifind_ascii(tag, "charset"); at != std::string_view::npos;) {
            std::string label = label_after(tag, at);
            if (!label.empty()) {
                return label;
            }
            const std::size_t next = ifind_ascii(tag.substr(at + 1), "charset");
            at = next == std::string_view::npos ? next : at + 1 + next;
        }
        if (close == std::string_view::npos) {
            break;
        }
        const std::size_t next = ifind_ascii(head.substr(close), "<meta");
        meta = next == std::string_view::npos ? next : close + next;
    }
    return {};
}

// The label the decoder knows the set by.
std::string canonical(std::string label) {
    static constexpr std::string_view kGb[] = {"gb2312",  "gbk",      "x-gbk",     "gb_2312-80",
                                               "chinese", "csgb2312", "iso-ir-58", "gb18030"};
    for (std::string_view gb : kGb) {
        if (label == gb) {
            return "gb18030";
        }
    }
    if (label == "utf8" || label == "unicode-1-1-utf-8") {
        return "utf-8";
    }
    return label;
}

// Bytes of `charset` as UTF-8; a byte that starts nothing in the set stands
// for U+FFFD and the reading goes on after it. Nothing when the set is unknown.
bool decode(std::string_view bytes, const std::string& charset, std::string& out) {
    GIConv cd = g_iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<GIConv>(-1)) {
        return false;
    }
    out.clear();
    out.reserve(bytes.size());
    gchar* in = const_cast<gchar*>(bytes.data());
    gsize left = bytes.size();
    char buffer[4096];
    while (left > 0) {
        gchar* to = buffer;
        gsize room = sizeof buffer;
        const gsize done = g_iconv(cd, &in, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<gsize>(-1) && errno != E2BIG) {
            // An invalid or unfinished sequence: one byte is passed over.
            out += kReplacement;
            ++in;
            --left;
            g_iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    g_iconv_close(cd);
    return true;
}

}  // namespace

std::string source_charset(std::string_view bytes, std::string_view content_type) {
    if (starts_with(bytes, kUtf8Bom)) {
        return "utf-8";
    }
    if (starts_with(bytes, kUtf16LeBom)) {
        return "utf-16le";
    }
    if (starts_with(bytes, kUtf16BeBom)) {
        return "utf-16be";
    }
    if (std::string label = charset_of_type(content_type); !label.empty()) {
        return canonical(label);
    }
    std::string label = canonical(charset_of_meta(bytes));
    // A document cannot name a set of two-byte units in its own bytes: the
    // name would not read as it does.
    if (label.empty() || starts_with(label, "utf-16")) {
        return "utf-8";
    }
    return label;
}

std::string source_text(std::string_view bytes, std::string_view charset) {
    const std::string set = ascii_lower(charset);
    if (set == "utf-16le" && starts_with(bytes, kUtf16LeBom)) {
        bytes.remove_prefix(kUtf16LeBom.size());
    } else if (set == "utf-16be" && starts_with(bytes, kUtf16BeBom)) {
        bytes.remove_prefix(kUtf16BeBom.size());
    } else if (set == "utf-8" && starts_with(bytes, kUtf8Bom)) {
        bytes.remove_prefix(kUtf8Bom.size());
    }
    if (set == "utf-8" || set.empty()) {
        return utf8_sanitize(bytes);
    }
    if (set == "utf-16le") {
        return from_utf16le(bytes);
    }
    std::string text;
    if (!decode(bytes, set, text)) {
        return utf8_sanitize(bytes);
    }
    return text;
}

std::string source_page_html(std::string_view bytes, std::string_view content_type,
                             std::string_view address) {
    const bool cut = bytes.size() > kMaxSourceBytes;
    const std::string_view shown = bytes.substr(0, kMaxSourceBytes);
    const std::string text = source_text(shown, source_charset(shown, content_type));
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
        escape_html(std::string(resources::text::kSourcePageTitle) + utf8_sanitize(address)) +
        "</title><style>body{margin:8px}pre{margin:0;font-family:monospace;"
        "white-space:pre-wrap;overflow-wrap:anywhere}</style></head><body><pre>";
    page += escape_html(text);
    page += "</pre>";
    if (cut) {
        page += "<p>" + escape_html(resources::text::kSourceCut) + "</p>";
    }
    page += "</body></html>\n";
    return page;
}

}  // namespace platform
