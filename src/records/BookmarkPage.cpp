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

// Makes the changes, oldest first, on `list`.
void MakeChanges(std::vector<CURLItem>& list,
                 const std::vector<CURLRecords::BookmarkChange>& changes) {
    using Kind = CURLRecords::BookmarkChange::Kind;
    for (const CURLRecords::BookmarkChange& change : changes) {
        const auto same = [&](const CURLItem& other) {
            return other.m_strURL == change.item.m_strURL;
        };
        const auto first = std::find_if(list.begin(), list.end(), same);
        switch (change.kind) {
            case Kind::Add:
                if (first != list.end()) {
                    list.erase(first);
                }
                list.insert(list.begin(), change.item);
                break;
            case Kind::Append:
                if (first == list.end()) {
                    list.push_back(change.item);
                }
                break;
            case Kind::Rename:
                // An entry another writer removed meanwhile stays removed.
                if (first != list.end()) {
                    first->m_strTitle = change.item.m_strTitle;
                }
                break;
            case Kind::Remove:
                // Every entry of the address, or the next start would show
                // it again.
                list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
                break;
        }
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
        records.m_arrUnsavedBookmarks.push_back(
            {CURLRecords::BookmarkChange::Kind::Add, CURLItem(title, url, 0)});
    }
    const int error = SaveBookmarks(records, bookmarkIni);
    if (saveError) {
        *saveError = error;
    }
    return found;
}

int SaveBookmarks(CURLRecords& records, const std::string& bookmarkIni) {
    std::vector<CURLRecords::BookmarkChange> unsaved;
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
            MakeChanges(stored, unsaved);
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
    std::vector<CURLRecords::BookmarkChange>& pending = records.m_arrUnsavedBookmarks;
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(unsaved.size(), pending.size())));
    // The list shows what the file holds now, with what another writer put
    // there, as the load would take it; an entry this run shows though the
    // load would skip it (an empty name) stays. Changes made since the
    // write began are made on it.
    std::vector<CURLItem> list;
    list.reserve(stored.size());
    for (CURLItem& item : stored) {
        if (Loaded(item) || std::find(shown.begin(), shown.end(), item) != shown.end()) {
            list.push_back(std::move(item));
        }
    }
    MakeChanges(list, pending);
    std::vector<CURLItem>& bookmarks = records.m_arrBookmarks;
    bookmarks.erase(bookmarks.begin(), bookmarks.end() - records.m_nFavoriteBookmarks);
    bookmarks.insert(bookmarks.begin(), std::make_move_iterator(list.begin()),
                     std::make_move_iterator(list.end()));
    return 0;
}

namespace {

// Index of the stored bookmark of `url`, or -1 (also for a favourite). The
// caller holds the records' lock.
int stored_index(const CURLRecords& records, const std::string& url) {
    const int found = records.FindBookmarkURL(url);
    const int stored =
        static_cast<int>(records.m_arrBookmarks.size()) - records.m_nFavoriteBookmarks;
    return found < stored ? found : -1;
}

// Makes the change on the list shown for this run, as the write makes it on
// the file, then writes it. False, with nothing changed, when the address is
// not a stored bookmark.
bool change_stored_bookmark(CURLRecords::BookmarkChange change, CURLRecords& records,
                            const std::string& bookmarkIni, int* saveError) {
    LoadBookmarkFile(records, bookmarkIni);
    {
        auto lock = records.Lock();
        if (stored_index(records, change.item.m_strURL) < 0) {
            return false;
        }
        std::vector<CURLItem>& list = records.m_arrBookmarks;
        std::vector<CURLItem> stored(
            std::make_move_iterator(list.begin()),
            std::make_move_iterator(list.end() - records.m_nFavoriteBookmarks));
        MakeChanges(stored, {change});
        list.erase(list.begin(), list.end() - records.m_nFavoriteBookmarks);
        list.insert(list.begin(), std::make_move_iterator(stored.begin()),
                    std::make_move_iterator(stored.end()));
        records.m_arrUnsavedBookmarks.push_back(std::move(change));
    }
    const int error = SaveBookmarks(records, bookmarkIni);
    if (saveError) {
        *saveError = error;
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

bool RenameBookmark(const std::string& url, const std::string& name, int* saveError) {
    return RenameBookmark(url, name, theRecords, App().m_strBookmarkIni, saveError);
}

bool RenameBookmark(const std::string& url, const std::string& name, CURLRecords& records,
                    const std::string& bookmarkIni, int* saveError) {
    const std::string clean = CleanBookmarkName(name);
    if (clean.empty()) {
        return false;
    }
    return change_stored_bookmark({CURLRecords::BookmarkChange::Kind::Rename, CURLItem(clean, url)},
                                  records, bookmarkIni, saveError);
}

bool RemoveBookmark(const std::string& url, int* saveError) {
    return RemoveBookmark(url, theRecords, App().m_strBookmarkIni, saveError);
}

bool RemoveBookmark(const std::string& url, CURLRecords& records, const std::string& bookmarkIni,
                    int* saveError) {
    return change_stored_bookmark({CURLRecords::BookmarkChange::Kind::Remove, CURLItem({}, url)},
                                  records, bookmarkIni, saveError);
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
