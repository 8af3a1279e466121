#pragma once
// Text helpers. Text is UTF-8 throughout; "characters" are Unicode code points.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Number of code points (invalid bytes count one each).
std::size_t utf8_length(std::string_view s);
// The first `max_chars` code points of s, never cutting a character in two.
std::string utf8_truncate(std::string_view s, std::size_t max_chars);
// s with every invalid byte replaced by U+FFFD (one each, so the length stays).
std::string utf8_sanitize(std::string_view s);
bool utf8_valid(std::string_view s);
// The well-formed character at s[i] into `cp` and its length in bytes; 0
// when the byte at i starts none.
std::size_t utf8_decode_at(std::string_view s, std::size_t i, char32_t& cp);

// Case changes of ASCII letters only, whatever the locale, so that a host
// name or a key compares the same on every machine.
char ascii_lower(char c);
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);
// Position of `needle` in `hay` ignoring ASCII case, or npos.
std::size_t ifind_ascii(std::string_view hay, std::string_view needle);

// _wtoi: leading blanks (as in trim_blanks), an optional sign, decimal digits up to the first other
// character; 0 when there are none; clamped to the int range.
int wtoi(std::string_view s);

// "%d".
std::string format_int(long long n);

// UTF-16LE bytes of s, with a byte-order mark when asked. Invalid UTF-8 becomes U+FFFD.
std::string to_utf16le(std::string_view s, bool with_bom);
// UTF-8 from UTF-16LE bytes (without BOM); unpaired surrogates become U+FFFD.
std::string from_utf16le(std::string_view bytes);

// Ampersand, less-than, greater-than and double quote as character references.
std::string escape_html(std::string_view text);

// A field of a tab-separated line of our stores: backslash, tab, LF and CR
// as \\, \t, \n and \r, and back; false for an escape that is none of
// these.
std::string escape_tab_field(std::string_view text);
bool unescape_tab_field(std::string_view text, std::string& out);

// ASCII white space: space, tab, CR, LF, VT, FF.
bool is_ascii_blank(char c);
// s without the ASCII white space around it.
std::string trim_blanks(std::string_view s);
bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);

// The local path a file: address names, percent escapes decoded, without its
// query or fragment; nothing for any other address, one of another host
// than "localhost", or a broken escape.
std::optional<std::string> path_of_file_uri(std::string_view uri);

}  // namespace platform
