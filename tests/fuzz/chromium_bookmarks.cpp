// Chromium's bookmark file ("Bookmarks", JSON), read when a person moves in.
// Any text gives nothing or a list within the bound, of whole UTF-8; the
// answer is the same each time; and a file written from what came in reads
// back as it came.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Text.h"
#include "platform/services/BrowserImport.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

// A JSON string of `text`, escaped as the format asks.
std::string quoted(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const auto read = platform::parse_chromium_bookmarks(raw);
    fuzz::check(read == platform::parse_chromium_bookmarks(raw), "two reads differ");
    if (!read) {
        return 0;
    }
    fuzz::check(read->size() <= platform::kMaxImportedRecords, "more records than the bound");
    std::string written = R"({"roots": {"other": {"type": "folder", "children": [)";
    for (std::size_t i = 0; i < read->size(); ++i) {
        const platform::ImportedRecord& r = (*read)[i];
        fuzz::check(platform::utf8_valid(r.title) && platform::utf8_valid(r.url),
                    "a record that is no UTF-8", r.title + " " + r.url);
        fuzz::check(r.time == 0, "a bookmark with a time");
        written += (i ? "," : "") + std::string(R"({"type": "url", "name": )") + quoted(r.title) +
                   R"(, "url": )" + quoted(r.url) + "}";
    }
    written += "]}}}";
    fuzz::check(platform::parse_chromium_bookmarks(written) == read,
                "what came in does not read back", written);
    return 0;
}
