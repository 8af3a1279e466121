#pragma once
// Character encodings for addresses: percent-encoding and the Chinese
// national encoding some search forms expect.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Every byte except the unreserved characters (A-Z a-z 0-9 - _ . ~) as %XX.
std::string percent_encode(std::string_view bytes);
// UTF-8 text in GB18030, which encodes every GBK character as GBK does and
// the rest of Unicode besides. False (out empty) when the text is not UTF-8.
bool to_gb18030(std::string_view utf8, std::string& out);

}  // namespace platform

namespace platform {

// Whether a document that names no encoding of its own is UTF-8: its bytes
// carry no byte-order mark, `content_type` (the response's Content-Type, ""
// for a file) has no charset, the first 1024 bytes hold no <meta> with a
// charset, and the first `kUtf8SniffBytes` are UTF-8 with at least one
// character beyond ASCII (a character cut at the end of that part counts
// as whole). Pages read as GB18030 by default otherwise.
inline constexpr std::size_t kUtf8SniffBytes = 1 << 20;
bool undeclared_utf8(std::string_view body, std::string_view content_type);

}  // namespace platform
