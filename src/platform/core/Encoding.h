#pragma once
// Character encodings for addresses: percent-encoding and the Chinese
// national encoding some search forms expect.
#include <string>
#include <string_view>

namespace platform {

// Every byte except the unreserved characters (A-Z a-z 0-9 - _ . ~) as %XX.
std::string percent_encode(std::string_view bytes);
// UTF-8 text in GB18030, which encodes every GBK character as GBK does and
// the rest of Unicode besides. False (out empty) when the text is not UTF-8.
bool to_gb18030(std::string_view utf8, std::string& out);

}  // namespace platform
