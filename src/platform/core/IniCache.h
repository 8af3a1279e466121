#pragma once
// Parsed profile and registry files kept between reads. Settings are read at
// the moment of use, some on every paint, and a file is parsed again only
// when its stamp (inode, size, modification and change time) differs from
// the one it had when it was parsed, so a hand edit still shows at the next
// read. Safe to use from any thread.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/core/IniLines.h"

namespace platform::ini {

// The document of the file at `path` as it is now, or nullptr when it
// cannot be read or holds more than `max_bytes`. The document is shared and
// never changes.
std::shared_ptr<const Document> read_document(const std::string& path,
                                              std::size_t max_bytes = static_cast<std::size_t>(-1));

}  // namespace platform::ini
