// The Netscape bookmark file, read when a person imports one. Any bytes give
// nothing or a list within the bound, of whole UTF-8; and the file written
// from what came in reads back as it came.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Text.h"
#include "platform/services/NetscapeBookmarks.h"
#include "tests/fuzz/FuzzHome.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const auto read = platform::parse_netscape_bookmarks(raw);
    if (!read) {
        return 0;
    }
    fuzz::check(read->size() <= platform::kMaxImportedRecords, "more records than the bound");
    std::vector<platform::ImportedRecord> plain;
    for (const platform::ImportedRecord& r : *read) {
        fuzz::check(platform::utf8_valid(r.title) && platform::utf8_valid(r.url),
                    "a record that is no UTF-8", r.title + " " + r.url);
        // The writer keeps a link's text on its line; what a parser makes of
        // blanks and line breaks inside is its own.
        if (r.title.find_first_of("\t\r\n\f") == std::string::npos &&
            r.url.find_first_of("\t\r\n\f") == std::string::npos &&
            r.url.find('\0') == std::string::npos && r.title.find('\0') == std::string::npos &&
            platform::trim_blanks(r.url) == r.url && r.title.find("  ") == std::string::npos) {
            plain.push_back(r);
        }
    }
    const std::string written = platform::write_netscape_bookmarks(plain);
    const auto again = platform::parse_netscape_bookmarks(written);
    fuzz::check(again && *again == plain, "what came in does not read back", written);
    return 0;
}
