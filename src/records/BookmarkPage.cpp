#include "records/BookmarkPage.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "common/CAppShared.h"
#include "common/ProfileKeys.h"
#include "platform/core/Folders.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "records/GeneratedPage.h"

namespace {

// Values are read whole: an address cut short would be another address.
constexpr std::size_t kWholeValue = std::numeric_limits<std::size_t>::max();

constexpr const char* kShellFoldersKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell "
    "Folders";
constexpr const char* kFavoritesValue = "Favorites";
constexpr const char* kDefaultFavorites = "%HOME%/Favorites";

// The value of an environment variable named in a shell folder path.
std::optional<std::string> environment_value(const std::string& name) {
    if (const char* value = std::getenv(name.c_str())) {
        return std::string(value);
    }
    // The profile folder of the user is the home folder here.
    if (name == "USERPROFILE" || name == "HOME") {
        return platform::home_folder();
    }
    return std::nullopt;
}

// Every %NAME% replaced by its value; a name without one stays as written.
std::string expand_environment(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('%', pos);
        const std::size_t close =
            open == std::string::npos ? std::string::npos : text.find('%', open + 1);
        if (close == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        std::optional<std::string> value = name.empty() ? std::nullopt : environment_value(name);
        if (value) {
            out += *value;
            pos = close + 1;
        } else {
            // The closing sign may open the next name.
            out += '%';
            out += name;
            pos = close;
        }
    }
    return out;
}

}  // namespace

int LoadBookmarks() {
    return LoadBookmarks(theRecords, App().m_strBookmarkIni, GetFavoritesFolder());
}

int LoadBookmarks(CURLRecords& records, const std::string& bookmarkIni,
                  const std::string& favoritesFolder) {
    LoadBookmarkFile(records, bookmarkIni);
    records.ImportFavorites(favoritesFolder);
    return 0;
}

bool LoadBookmarkFile(CURLRecords& records, const std::string& bookmarkIni) {
    {
        auto lock = records.Lock();
        if (records.m_bBookmarkFileLoaded) {
            return false;
        }
    }
    std::vector<CURLItem> stored;
    for (platform::NumberedEntry& entry :
         platform::profile_read_list(profile::kBookmarks, kWholeValue, bookmarkIni,
                                     platform::ListWithoutCount::EveryEntry)) {
        std::string& url = entry.values[0];
        std::string& title = entry.values[1];
        if (!url.empty() && !title.empty()) {
            stored.emplace_back(std::move(title), std::move(url));
        }
    }
    auto lock = records.Lock();
    if (records.m_bBookmarkFileLoaded) {
        return false;
    }
    std::vector<CURLItem>& list = records.m_arrBookmarks;
    const auto favorites = list.end() - records.m_nFavoriteBookmarks;
    list.insert(favorites, std::make_move_iterator(stored.begin()),
                std::make_move_iterator(stored.end()));
    records.m_bBookmarkFileLoaded = true;
    return true;
}

std::string GetFavoritesFolder() {
    std::optional<std::string> value =
        platform::RegistryStore::user().get_value(kShellFoldersKey, kFavoritesValue);
    std::string folder = expand_environment(value ? *value : kDefaultFavorites);
    if (folder.empty()) {
        return folder;
    }
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + "/";
}

int AddBookmark(const std::string& url, const std::string& title) {
    return AddBookmark(url, title, theRecords, App().m_strBookmarkIni);
}

int AddBookmark(const std::string& url, const std::string& title, CURLRecords& records,
                const std::string& bookmarkIni) {
    // An addition before the start-up loader has run must not write a file
    // without the entries stored in it.
    LoadBookmarkFile(records, bookmarkIni);
    std::vector<std::vector<std::string>> rows;
    int found = -1;
    {
        auto lock = records.Lock();
        std::vector<CURLItem>& list = records.m_arrBookmarks;
        found = records.FindBookmarkURL(url);
        if (found >= 0) {
            if (found >= static_cast<int>(list.size()) - records.m_nFavoriteBookmarks) {
                --records.m_nFavoriteBookmarks;
            }
            list.erase(list.begin() + found);
        }
        list.insert(list.begin(), CURLItem(title, url, 0));
        // The file holds every bookmark but the favourites, which are read
        // from their folder at every start; so each entry reads back once.
        const std::size_t stored =
            list.size() - static_cast<std::size_t>(records.m_nFavoriteBookmarks);
        rows.reserve(stored);
        for (std::size_t i = 0; i < stored; ++i) {
            rows.push_back({platform::profile_quoted(list[i].m_strURL),
                            platform::profile_quoted(list[i].m_strTitle)});
        }
    }
    platform::profile_write_list(profile::kBookmarks, rows, bookmarkIni);
    return found;
}

namespace {

// "bookmark.ini" anew from the list: every bookmark but the favourites, in
// list order. The caller holds the records' lock.
bool write_stored_bookmarks(const CURLRecords& records, const std::string& bookmarkIni) {
    const std::vector<CURLItem>& list = records.m_arrBookmarks;
    const std::size_t stored = list.size() - static_cast<std::size_t>(records.m_nFavoriteBookmarks);
    std::vector<std::vector<std::string>> rows;
    rows.reserve(stored);
    for (std::size_t i = 0; i < stored; ++i) {
        rows.push_back({platform::profile_quoted(list[i].m_strURL),
                        platform::profile_quoted(list[i].m_strTitle)});
    }
    return platform::profile_write_list(profile::kBookmarks, rows, bookmarkIni);
}

// Index of the stored bookmark of `url`, or -1 (also for a favourite). The
// caller holds the records' lock.
int stored_index(const CURLRecords& records, const std::string& url) {
    const int found = records.FindBookmarkURL(url);
    const int stored =
        static_cast<int>(records.m_arrBookmarks.size()) - records.m_nFavoriteBookmarks;
    return found < stored ? found : -1;
}

// Changes the stored bookmark of `url` with `change`, then writes the file;
// the list goes back as it was when the file cannot be written, so the page
// never shows what the next start would not.
template <typename Change>
bool change_stored_bookmark(const std::string& url, CURLRecords& records,
                            const std::string& bookmarkIni, Change&& change) {
    LoadBookmarkFile(records, bookmarkIni);
    auto lock = records.Lock();
    const int found = stored_index(records, url);
    if (found < 0) {
        return false;
    }
    const std::vector<CURLItem> before = records.m_arrBookmarks;
    change(records.m_arrBookmarks, static_cast<std::size_t>(found));
    if (!write_stored_bookmarks(records, bookmarkIni)) {
        records.m_arrBookmarks = before;
        return false;
    }
    return true;
}

}  // namespace

std::string CleanBookmarkName(const std::string& name) {
    std::string clean;
    clean.reserve(std::min(name.size(), kMaxBookmarkName * 4));
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size() && characters < kMaxBookmarkName;) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // The length of the UTF-8 sequence this byte starts; a stray byte
        // counts as one.
        std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC0 ? 2
                                            : 1;
        length = std::min(length, name.size() - i);
        if (length == 1 && (lead < 0x20 || lead == 0x7F)) {
            clean += ' ';
        } else {
            clean.append(name, i, length);
        }
        i += length;
        ++characters;
    }
    const std::size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

bool IsStoredBookmark(const std::string& url, const CURLRecords& records) {
    auto lock = records.Lock();
    return stored_index(records, url) >= 0;
}

bool RenameBookmark(const std::string& url, const std::string& name) {
    return RenameBookmark(url, name, theRecords, App().m_strBookmarkIni);
}

bool RenameBookmark(const std::string& url, const std::string& name, CURLRecords& records,
                    const std::string& bookmarkIni) {
    const std::string clean = CleanBookmarkName(name);
    if (clean.empty()) {
        return false;
    }
    return change_stored_bookmark(
        url, records, bookmarkIni,
        [&](std::vector<CURLItem>& list, std::size_t i) { list[i].m_strTitle = clean; });
}

bool RemoveBookmark(const std::string& url) {
    return RemoveBookmark(url, theRecords, App().m_strBookmarkIni);
}

bool RemoveBookmark(const std::string& url, CURLRecords& records, const std::string& bookmarkIni) {
    return change_stored_bookmark(url, records, bookmarkIni,
                                  [](std::vector<CURLItem>& list, std::size_t i) {
                                      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                                  });
}

void RebuildBookmarkPage() {
    int page = 1;
    {
        auto lock = theRecords.Lock();
        theRecords.m_nBookmarkPages =
            CURLRecords::CountPages(static_cast<int>(theRecords.m_arrBookmarks.size()));
        theRecords.m_nBookmarkPage =
            std::clamp(theRecords.m_nBookmarkPage, 1, theRecords.m_nBookmarkPages);
        page = theRecords.m_nBookmarkPage;
    }
    WriteBookmarkPage(page);
}

void BuildBookmarkPages() {
    BuildBookmarkPages(theRecords, App().m_strDataFolder);
}

void BuildBookmarkPages(CURLRecords& records, const std::string& folder) {
    {
        auto lock = records.Lock();
        records.m_nBookmarkPages =
            CURLRecords::CountPages(static_cast<int>(records.m_arrBookmarks.size()));
        records.m_nBookmarkPage = 1;
    }
    WriteBookmarkPage(1, records, folder);
}

int WriteBookmarkPage(int page) {
    return WriteBookmarkPage(page, theRecords, App().m_strDataFolder);
}

int WriteBookmarkPage(int page, CURLRecords& records, const std::string& folder) {
    return WriteRecordsPage(kBookmarkPage, records, records.m_arrBookmarks,
                            records.m_nBookmarkPages, page, folder);
}

// A page out of range writes nothing, so the counter may step past either
// end, as only a typed address can take it there.
void ShowNextBookmarkPage() {
    WriteBookmarkPage(StepPageCounter(theRecords, theRecords.m_nBookmarkPage, +1));
}

void ShowPrevBookmarkPage() {
    WriteBookmarkPage(StepPageCounter(theRecords, theRecords.m_nBookmarkPage, -1));
}
