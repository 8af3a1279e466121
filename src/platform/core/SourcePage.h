#pragma once
// The page that shows another page's source: the bytes the page came as,
// read in the page's own character set and shown as text, every character
// escaped, so nothing of the source is ever taken as markup.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The most bytes of a source the page shows; the rest is left out, with a
// line saying so.
inline constexpr std::size_t kMaxSourceBytes = 16u << 20;

// The character set the bytes are read in, as the engine reads a page: a
// byte-order mark, else the content type's "charset=", else one named near
// the start of the document, else UTF-8. Chinese labels of the national
// standard read as GB18030, which holds them all. Lower case.
std::string source_charset(std::string_view bytes, std::string_view content_type);

// The source as UTF-8 text: decoded from `charset`, or as UTF-8 when that
// set is unknown or the bytes do not decode in it, every invalid byte then
// standing for U+FFFD. A byte-order mark is left out.
std::string source_text(std::string_view bytes, std::string_view charset);

// A UTF-8 HTML page titled after `address` whose one <pre> holds the text of
// `bytes` escaped, at most kMaxSourceBytes of it.
std::string source_page_html(std::string_view bytes, std::string_view content_type,
                             std::string_view address);

}  // namespace platform
