/*
 * Two independent conversions for addresses: percent_encode works byte by byte and accepts any
 * encoding, so it can also take the GB18030 bytes that to_gb18030 gets from GLib.
 */
#include "platform/core/Encoding.h"

#include <glib.h>

namespace platform {

std::string percent_encode(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    // The byte must be unsigned: a negative char would make the hex index negative. 0xE4 gives
    // "%E4".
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
    // The length comes from g_convert, not from a search for a terminator.
    out.assign(converted, written);
    g_free(converted);
    return true;
}

}  // namespace platform
