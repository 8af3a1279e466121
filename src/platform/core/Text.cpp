/*
 * Text helpers that work on bytes and on UTF-8 without asking the locale. The UTF-8 functions all
 * step through their input with decode_at, so they agree on what a character is: a well-formed
 * sequence, or one single invalid byte. The UTF-16 conversions put U+FFFD where the input cannot
 * be read, instead of failing. The ASCII functions leave bytes from 0x80 up alone, which keeps
 * multi-byte characters whole. Parsers that can refuse their input say so through their result,
 * and no state is kept between calls.
 */
#include "platform/core/Text.h"

#include <climits>

namespace platform {

namespace {

// Takes three bytes in UTF-8 (EF BF BD), so replacing invalid bytes can make a text longer than
// its source.
constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char c, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return c >= lo && c <= hi;
}

// Decodes the well-formed sequence at s[i] into `cp` and returns its length, or
// returns 0 when the byte at i starts none. Overlong forms, surrogates and code
// points above U+10FFFF are not well formed. Callers step over one byte on 0,
// which is why every invalid byte counts as one character.
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& cp) {
    // The index i must be inside s, since the first byte is read before any length check. The
    // later bytes are read only after "left" has shown that they exist.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const std::size_t left = s.size() - i;
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong forms of ASCII. C3 A9 gives (3
    // << 6) | 0x29 = U+00E9.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (left < 2 || !is_continuation(byte(1))) {
            return 0;
        }
        cp = (char32_t(b0 & 0x1F) << 6) | (byte(1) & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // The second byte's range excludes overlong forms (E0) and surrogates (ED).
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        // ED A0 80 would be U+D800, the first surrogate, so after ED the second byte ends at 9F.
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (left < 3 || !is_continuation(byte(1), lo, hi) || !is_continuation(byte(2))) {
            return 0;
        }
        // E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
        cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        // The second byte's range excludes overlong forms (F0) and values past U+10FFFF (F4).
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (left < 4 || !is_continuation(byte(1), lo, hi) || !is_continuation(byte(2)) ||
            !is_continuation(byte(3))) {
            return 0;
        }
        // F0 9F 98 80 gives 0x1F000 | 0x600 | 0 = U+1F600.
        cp = (char32_t(b0 & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
             (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        return 4;
    }
    // Reached by a continuation byte standing alone, by C0 and C1, and by F5 to FF. As in the
    // other failing cases, cp is left unchanged.
    return 0;
}

// Writes the shortest form but does not check cp: the caller must pass no surrogate and nothing
// above U+10FFFF.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Low byte first, so 0x20AC becomes AC 20. Only 16 bits are written; a larger code point must
// already be split into surrogates.
void append_utf16le_unit(std::string& out, char32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

}  // namespace

bool is_ascii_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Counts code points, not bytes or visible glyphs. E2 82, a sequence cut short, counts as two
// because each of its bytes is invalid by itself.
std::size_t utf8_length(std::string_view s) {
    std::size_t count = 0;
    char32_t cp = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        std::size_t n = decode_at(s, i, cp);
        i += n == 0 ? 1 : n;
    }
    return count;
}

// Cuts only between characters: of "a" followed by C3 A9 and E2 82 AC, two characters keep three
// bytes. Invalid bytes count toward the limit and are copied as they are.
std::string utf8_truncate(std::string_view s, std::size_t max_chars) {
    std::size_t i = 0;
    char32_t cp = 0;
    for (std::size_t count = 0; count < max_chars && i < s.size(); ++count) {
        std::size_t n = decode_at(s, i, cp);
        i += n == 0 ? 1 : n;
    }
    return std::string(s.substr(0, i));
}

// Well-formed input comes back byte for byte. Each invalid byte gets a U+FFFD of its own, so the
// result has the same utf8_length as the input.
std::string utf8_sanitize(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    char32_t cp = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = decode_at(s, i, cp);
        if (n == 0) {
            append_utf8(out, kReplacement);
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Adds the bounds check that decode_at leaves to its callers. A result of 0 means either the end
// of the text or an invalid byte, so a loop has to test i itself.
std::size_t utf8_decode_at(std::string_view s, std::size_t i, char32_t& cp) {
    return i < s.size() ? decode_at(s, i, cp) : 0;
}

bool utf8_valid(std::string_view s) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = decode_at(s, i, cp);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = ascii_lower(c);
    }
    return out;
}

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Gives a byte offset into hay. An empty needle is found at 0, even in an empty hay.
std::size_t ifind_ascii(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size()) {
        return std::string_view::npos;
    }
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        if (iequals_ascii(hay.substr(i, needle.size()), needle)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Reads as far as the number goes and never fails: "12abc" gives 12, while "", "-" and "abc" give
// 0. A caller cannot tell those from a real 0.
int wtoi(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_ascii_blank(s[i])) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // The magnitude saturates just past the int range, so any number of digits
    // clamps without overflowing.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (s[i] - '0');
        // Checked after each digit, so the product stays near ten times the limit, well within
        // long long. "99999999999" ends as 2147483647, and with a minus sign as -2147483648.
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

std::string format_int(long long n) {
    return std::to_string(n);
}

std::string to_utf16le(std::string_view s, bool with_bom) {
    std::string out;
    out.reserve(s.size() * 2 + 2);
    if (with_bom) {
        out += '\xFF';
        out += '\xFE';
    }
    char32_t cp = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = decode_at(s, i, cp);
        if (n == 0) {
            cp = kReplacement;
            n = 1;
        }
        i += n;
        // A pair carries the 20 bits left after subtracting 0x10000, ten in each half. U+1F600
        // leaves 0xF600, which gives D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            append_utf16le_unit(out, 0xD800 + (cp >> 10));
            append_utf16le_unit(out, 0xDC00 + (cp & 0x3FF));
        } else {
            append_utf16le_unit(out, cp);
        }
    }
    return out;
}

// A byte-order mark is not skipped but comes out as U+FEFF; a caller that does not want it removes
// it first, as source_text does.
std::string from_utf16le(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    auto unit_at = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t unit = unit_at(i);
        // The second unit is read only when both its bytes are there, hence i + 3.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unit_at(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                // Passes over the low half; the loop's own step passes over the high one.
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD, and the unit after it is then read by
        // itself, so a lone high half does not swallow the next character.
        append_utf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacement : unit);
    }
    // A file cut in the middle of a unit leaves one byte that is no character.
    if (i < bytes.size()) {
        append_utf8(out, kReplacement);
    }
    return out;
}

std::string trim_blanks(std::string_view s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && is_ascii_blank(s[begin])) {
        ++begin;
    }
    // Stops at begin, so a text of blanks alone gives "".
    while (end > begin && is_ascii_blank(s[end - 1])) {
        --end;
    }
    return std::string(s.substr(begin, end - begin));
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix);
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.ends_with(suffix);
}

std::optional<std::string> path_of_file_uri(std::string_view uri) {
    constexpr std::string_view kScheme = "file:";
    if (uri.size() < kScheme.size() || !iequals_ascii(uri.substr(0, kScheme.size()), kScheme)) {
        return std::nullopt;
    }
    std::string_view rest = uri.substr(kScheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (slash == std::string_view::npos ||
            (!host.empty() && !iequals_ascii(host, "localhost"))) {
            return std::nullopt;
        }
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with("/")) {
        return std::nullopt;
    }
    // Cut before decoding, so that an escaped "%3F" or "%23" stays in the path as a character of a
    // file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        c = ascii_lower(c);
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const int high = i + 2 < rest.size() ? hex(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? hex(rest[i + 2]) : -1;
        // An incomplete or non-hex escape refuses the whole address. So does "%00", since a zero
        // byte would end the path early wherever it is used as a C string.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

// The result holds no raw tab or line break, so fields can be joined by tabs into one line. The
// backslash is doubled as well, or a literal backslash followed by "t" would read back as a tab.
std::string escape_tab_field(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Undoes escape_tab_field and refuses what that never writes: an unknown escape or a backslash at
// the end. On false, out holds the part read so far. It is cleared first, so text must not point
// into it.
bool unescape_tab_field(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

// Each character is escaped once, whatever it belongs to, so text already escaped is escaped
// again: "&lt;" becomes "&amp;lt;". The single quote passes unchanged, so an attribute value made
// from the result needs double quotes around it.
std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

}  // namespace platform
