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

// The file's entries as bookmarks, in index order, a missing key read as
// "".
std::vector<CURLItem> FileEntries(std::vector<platform::NumberedEntry> entries) {
    std::vector<CURLItem> items;
    items.reserve(entries.size());
    for (platform::NumberedEntry& entry : entries) {
        items.emplace_back(std::move(entry.values[1]), std::move(entry.values[0]));
    }
    return items;
}

// What the load takes of the file: the entries with an address and a name.
bool Loaded(const CURLItem& item) {
    return !item.m_strURL.empty() && !item.m_strTitle.empty();
}

// Puts the additions, oldest first, on top of `list` as each addition does:
// in place of the record of the same address.
void PutOnTop(std::vector<CURLItem>& list, const std::vector<CURLItem>& additions) {
    for (const CURLItem& item : additions) {
        const auto same = std::find_if(list.begin(), list.end(), [&](const CURLItem& other) {
            return other.m_strURL == item.m_strURL;
        });
        if (same != list.end()) {
            list.erase(same);
        }
        list.insert(list.begin(), item);
    }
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
    std::vector<CURLItem> stored = FileEntries(platform::profile_read_list(
        profile::kBookmarks, kWholeValue, bookmarkIni, platform::ListWithoutCount::EveryEntry));
    stored.erase(std::remove_if(stored.begin(), stored.end(),
                                [](const CURLItem& item) { return !Loaded(item); }),
                 stored.end());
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
                const std::string& bookmarkIni, int* saveError) {
    // An addition before the start-up loader has run must not write a file
    // without the entries stored in it.
    LoadBookmarkFile(records, bookmarkIni);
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
        records.m_arrUnsavedBookmarks.emplace_back(title, url, 0);
    }
    const int error = SaveBookmarks(records, bookmarkIni);
    if (saveError) {
        *saveError = error;
    }
    return found;
}

int SaveBookmarks(CURLRecords& records, const std::string& bookmarkIni) {
    std::vector<CURLItem> unsaved;
    std::vector<CURLItem> shown;
    {
        auto lock = records.Lock();
        unsaved = records.m_arrUnsavedBookmarks;
        shown.assign(records.m_arrBookmarks.begin(),
                     records.m_arrBookmarks.end() - records.m_nFavoriteBookmarks);
    }
    if (unsaved.empty()) {
        return 0;
    }
    // The file holds every bookmark but the favourites, which are read from
    // their folder at every start; so each entry reads back once. Its
    // entries are written back as they are, those the load skips included.
    std::vector<CURLItem> stored;
    const int error = platform::profile_update_list(
        profile::kBookmarks, kWholeValue, bookmarkIni, platform::ListWithoutCount::EveryEntry,
        [&](std::vector<platform::NumberedEntry> entries, bool exists) {
            // A file that is gone (its folder removed while the browser ran,
            // or deleted by hand) took bookmarks this run still shows: they
            // are written again rather than lost.
            stored = exists ? FileEntries(std::move(entries)) : shown;
            PutOnTop(stored, unsaved);
            std::vector<std::vector<std::string>> rows;
            rows.reserve(stored.size());
            for (const CURLItem& item : stored) {
                rows.push_back({platform::profile_quoted(item.m_strURL),
                                platform::profile_quoted(item.m_strTitle)});
            }
            return rows;
        });
    if (error != 0) {
        return error;
    }
    auto lock = records.Lock();
    std::vector<CURLItem>& pending = records.m_arrUnsavedBookmarks;
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(unsaved.size(), pending.size())));
    // The list shows what the file holds now, with what another writer put
    // there, as the load would take it; an entry this run shows though the
    // load would skip it (an empty name) stays. Additions made since the
    // write began go on top.
    std::vector<CURLItem> list;
    list.reserve(stored.size());
    for (CURLItem& item : stored) {
        if (Loaded(item) || std::find(shown.begin(), shown.end(), item) != shown.end()) {
            list.push_back(std::move(item));
        }
    }
    PutOnTop(list, pending);
    std::vector<CURLItem>& bookmarks = records.m_arrBookmarks;
    bookmarks.erase(bookmarks.begin(), bookmarks.end() - records.m_nFavoriteBookmarks);
    bookmarks.insert(bookmarks.begin(), std::make_move_iterator(list.begin()),
                     std::make_move_iterator(list.end()));
    return 0;
}

void BuildBookmarkPages() {
    BuildBookmarkPages(theRecords, RecordsPagesFolder());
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
    return WriteBookmarkPage(page, theRecords, RecordsPagesFolder());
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
