// Internet shortcut files (".url") imported as favourites. Any file gives
// one favourite named after the file, with an address that is whole UTF-8
// on one line within the reader's buffer; a shortcut written with the
// input's first line as its address imports with exactly that address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/CURLRecords.h"
#include "platform/core/Files.h"
#include "platform/core/Profile.h"
#include "platform/core/Text.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

// The buffer the import reads an address into.
constexpr std::size_t kShortcutChars = 2048;

std::string import_one(const std::string& folder) {
    CURLRecords records;
    records.ImportFavorites(folder);
    fuzz::check(records.m_arrBookmarks.size() == 1 && records.m_nFavoriteBookmarks == 1,
                "a shortcut does not give one favourite");
    fuzz::check(records.m_arrBookmarks[0].m_strTitle == "站点 1",
                "a favourite is not named after its file", records.m_arrBookmarks[0].m_strTitle);
    return records.m_arrBookmarks[0].m_strURL;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    static const std::string folder = [] {
        const std::string f = fuzz::home() + "/Favorites/";
        platform::create_folder_path(f, 0700);
        return f;
    }();
    const std::string file = folder + "站点 1.url";

    fuzz::put_file(file, raw);
    const std::string url = import_one(folder);
    fuzz::check(platform::utf8_valid(url), "an imported address is not UTF-8", url);
    // Lines end at a line feed; a lone carriage return inside a line is
    // the value's, as the profile reader has it.
    fuzz::check(url.find_first_of(std::string_view("\n\0", 2)) == std::string::npos,
                "an imported address is not one line", url);
    fuzz::check(platform::utf8_length(url) < kShortcutChars, "an imported address is too long",
                url);

    std::string line = raw.substr(0, raw.find_first_of(std::string_view("\r\n\0", 3)));
    line = platform::utf8_truncate(platform::utf8_sanitize(line), kShortcutChars - 1);
    fuzz::put_file(file, "");
    fuzz::check(platform::profile_write_string("InternetShortcut", "URL",
                                               platform::profile_quoted(line), file),
                "a shortcut could not be written");
    fuzz::check(import_one(folder) == line, "a written shortcut imports another address", line);
    return 0;
}
