/*
 * Encodes bytes for addresses, converts UTF-8 to GB18030, and judges whether a document is UTF-8
 * without saying so. percent_encode() works on bytes whatever their encoding, so it can take the
 * output of to_gb18030() as well as UTF-8. undeclared_utf8() first looks for any declaration and
 * examines the bytes only when there is none. The functions share no state.
 */
#include "platform/core/Encoding.h"

#include <glib.h>

#include "platform/core/Text.h"

namespace platform {

// Keeps letters, digits and "-_.~" and writes every other byte as %XX, a blank as %20. The GB18030
// bytes D6 D0 become "%D6%D0".
std::string percent_encode(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    // Unsigned, so that the shift below gives an index from 0 to 15 for bytes from 0x80 up as
    // well.
    for (unsigned char c : bytes) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// All or nothing: on invalid UTF-8 it returns false and out stays empty, with no partial result.
bool to_gb18030(std::string_view utf8, std::string& out) {
    out.clear();
    if (utf8.empty()) {
        return true;
    }
    gsize written = 0;
    GError* error = nullptr;
    gchar* converted = g_convert(utf8.data(), static_cast<gssize>(utf8.size()), "GB18030", "UTF-8",
                                 nullptr, &written, &error);
    if (!converted) {
        g_clear_error(&error);
        return false;
    }
    // The length comes from written, not from a terminating zero, so zero bytes in the text
    // survive. The buffer is GLib's and goes back through g_free().
    out.assign(converted, written);
    g_free(converted);
    return true;
}

}  // namespace platform

namespace platform {

namespace {

bool has_charset_parameter(std::string_view text) {
    return ifind_ascii(text, "charset") != std::string_view::npos;
}

// A <meta> tag of the first 1024 bytes that names a charset, as a
// document's prescan would find it: <meta charset=...> or an http-equiv
// Content-Type with a charset in its content.
bool declares_in_meta(std::string_view body) {
    std::string_view head = body.substr(0, 1024);
    for (std::size_t at = ifind_ascii(head, "<meta"); at != std::string_view::npos;) {
        // A tag still open where the 1024 bytes end is searched as far as it goes.
        const std::size_t end = head.find('>', at);
        std::string_view tag =
            head.substr(at, end == std::string_view::npos ? head.npos : end - at);
        if (has_charset_parameter(tag)) {
            return true;
        }
        // The search resumes after the 5 bytes of "<meta", and its result is relative to that
        // place: with at 10 and next 20 the tag is at 35.
        const std::size_t next = ifind_ascii(head.substr(at + 5), "<meta");
        at = next == std::string_view::npos ? next : at + 5 + next;
    }
    return false;
}

}  // namespace

// True needs no charset in the content type or a <meta> tag, no UTF-8 or UTF-16 byte order mark,
// and at least one valid character beyond ASCII. Pure ASCII gives false.
bool undeclared_utf8(std::string_view body, std::string_view content_type) {
    if (has_charset_parameter(content_type) || body.starts_with("\xEF\xBB\xBF") ||
        body.starts_with("\xFF\xFE") || body.starts_with("\xFE\xFF") || declares_in_meta(body)) {
        return false;
    }
    std::string_view part = body.substr(0, kUtf8SniffBytes);
    bool beyond_ascii = false;
    for (std::size_t i = 0; i < part.size();) {
        const unsigned char c = static_cast<unsigned char>(part[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = utf8_decode_at(part, i, cp);
        if (n == 0) {
            // A character cut by the end of the part read is no fault of it.
            const std::size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            // Only a part shorter than the body can end in a cut character. If it ends in E4 BD,
            // want is 3 and i + 3 passes the end. Bad bytes elsewhere make the answer false.
            const bool cut = part.size() < body.size() && want != 0 && i + want > part.size();
            // The cut character itself proves nothing, so a whole one must have come before it.
            return cut && beyond_ascii;
        }
        beyond_ascii = true;
        i += n;
    }
    return beyond_ascii;
}

}  // namespace platform
