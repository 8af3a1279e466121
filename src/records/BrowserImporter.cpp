/*
 * Takes bookmarks and visits read from another browser's profile or from a bookmark file into the
 * shared records, and writes the bookmark list out as such a file. The Run functions handle the
 * dialogs and messages, while ImportBookmarks and ImportHistory filter and merge and can be given
 * their own records and file or store. Both merges filter by IsImportableAddress and change the
 * lists under the lock of CURLRecords. Bookmarks enter the list first and are then saved to disk;
 * visits go to the history store first and reach the list only if it accepts them.
 */
#include "records/BrowserImporter.h"

#include <unordered_set>
#include <utility>

#include "common/CAppShared.h"
#include "common/FileFailure.h"
#include "common/ProfileKeys.h"
#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Profile.h"
#include "platform/core/Text.h"
#include "platform/services/NetscapeBookmarks.h"
#include "platform/window/FileDialog.h"
#include "platform/window/ImportDialog.h"
#include "platform/window/Ui.h"
#include "records/BookmarkPage.h"
#include "records/CAddBookmark.h"
#include "records/HistoryPage.h"
#include "resources/Texts.h"

namespace {

// A name for what came in: its own, tidied as a renamed bookmark's, or its
// address when nothing is left of it.
std::string record_name(const platform::ImportedRecord& record) {
    const std::string name = CleanBookmarkName(record.title);
    // The address is cleaned too because it serves as a name here and falls under the same length
    // limit; the stored address itself stays whole.
    return name.empty() ? CleanBookmarkName(record.url) : name;
}

}  // namespace

bool IsImportableAddress(const std::string& url) {
    // A line break inside an address would split its line in the ini file.
    if (url.find_first_of(" \t\r\n") != std::string::npos || !platform::utf8_valid(url)) {
        return false;
    }
    const std::string lower = platform::ascii_lower(url.substr(0, 8));
    for (const char* scheme : {"http://", "https://", "ftp://"}) {
        if (platform::starts_with(lower, scheme) && url.size() > std::string_view(scheme).size()) {
            return true;
        }
    }
    return false;
}

int ImportBookmarks(const std::vector<platform::ImportedRecord>& bookmarks, int* saveError) {
    return ImportBookmarks(bookmarks, theRecords, App().m_strBookmarkIni, saveError);
}

int ImportBookmarks(const std::vector<platform::ImportedRecord>& bookmarks, CURLRecords& records,
                    const std::string& bookmarkIni, int* saveError) {
    // Must come before the duplicate check, or addresses stored in the file but not yet loaded
    // would count as new. It runs before the lock is taken.
    LoadBookmarkFile(records, bookmarkIni);
    std::size_t count = 0;
    {
        auto lock = records.Lock();
        std::vector<CURLItem>& list = records.m_arrBookmarks;
        // Starts with every address in the list, favourites included, so a page that is already a
        // favourite is not imported again.
        std::unordered_set<std::string> known;
        for (const CURLItem& item : list) {
            known.insert(item.m_strURL);
        }
        std::vector<CURLItem> added;
        for (const platform::ImportedRecord& record : bookmarks) {
            // The set insertion tests and records in one step: with A in the list, an input of B,
            // A, B adds B once. The address check stands first, so refused addresses never enter
            // the set.
            if (IsImportableAddress(record.url) && known.insert(record.url).second) {
                added.emplace_back(record_name(record), record.url, 0);
            }
        }
        // With nothing new, the file is left unwritten and the caller still gets a defined error
        // value.
        if (added.empty()) {
            if (saveError) {
                *saveError = 0;
            }
            return 0;
        }
        count = added.size();
        // The favourites are the last m_nFavoriteBookmarks entries: with 10 entries of which 3 are
        // favourites, the new ones go in at index 7. The list gets copies here, because the loop
        // below moves the items away.
        list.insert(list.end() - records.m_nFavoriteBookmarks, added.begin(), added.end());
        // Queued under the same lock as the list change, so no other holder of the lock sees one
        // without the other. SaveBookmarks works from this queue.
        for (CURLItem& item : added) {
            records.m_arrUnsavedBookmarks.push_back(
                {CURLRecords::BookmarkChange::Kind::Append, std::move(item)});
        }
    }
    // Called once the block above has released the lock.
    const int error = SaveBookmarks(records, bookmarkIni);
    if (saveError) {
        *saveError = error;
    }
    return static_cast<int>(count);
}

int ImportHistory(const std::vector<platform::ImportedRecord>& visits) {
    return ImportHistory(visits, theRecords, platform::UrlHistoryStore::user());
}

// Works in two passes: it gathers one entry per address and hands them all to the store, then
// merges the same visits into the list.
int ImportHistory(const std::vector<platform::ImportedRecord>& visits, CURLRecords& records,
                  platform::UrlHistoryStore& store) {
    std::vector<platform::UrlHistoryEntry> entries;
    std::vector<CURLItem> items;
    std::unordered_set<std::string> seen;
    for (const platform::ImportedRecord& visit : visits) {
        // For a repeated address the first record is kept, whatever the times of the later ones.
        if (!IsImportableAddress(visit.url) || !seen.insert(visit.url).second) {
            continue;
        }
        std::string title = platform::utf8_sanitize(visit.title);
        // The store gets the title as it is, even when empty; the placeholder for untitled pages
        // goes only into the list.
        entries.push_back(platform::UrlHistoryEntry{visit.url, title, visit.time, 1});
        items.emplace_back(title.empty() ? std::string(resources::text::kUntitled) : title,
                           visit.url, visit.time);
    }
    if (entries.empty()) {
        return 0;
    }
    // Returning here leaves the list untouched, so it shows no visits that the store refused.
    if (!store.record_many(entries)) {
        return -1;
    }
    // A record of an address the list holds already keeps the newer of the
    // two, as the store does.
    {
        auto lock = records.Lock();
        std::vector<CURLItem> fresh;
        for (CURLItem& item : items) {
            const int found = records.FindHistoryURL(item.m_strURL);
            // With a listed time of 100, an import at 200 replaces the record, while one at 50 or
            // 100 is dropped from the list.
            if (found < 0) {
                fresh.push_back(std::move(item));
            } else if (records.m_arrHistory[found].m_time < item.m_time) {
                // The index holds only until the list changes, so it is looked up afresh for each
                // item while the lock is held.
                records.m_arrHistory.erase(records.m_arrHistory.begin() + found);
                ++records.m_nHistoryChanges;
                fresh.push_back(std::move(item));
            }
        }
        InsertHistoryItems(std::move(fresh), records);
    }
    // Counts what was handed to the store, including visits whose list record was newer and
    // stayed.
    return static_cast<int>(entries.size());
}

std::string BrowserProfileLabel(const platform::BrowserProfile& profile) {
    switch (profile.kind) {
        case platform::BrowserKind::Chromium:
            return std::string(resources::text::kBrowserChromium) + "（" + profile.name + "）";
        case platform::BrowserKind::Chrome:
            return std::string(resources::text::kBrowserChrome) + "（" + profile.name + "）";
        case platform::BrowserKind::Firefox:
            return std::string(resources::text::kBrowserFirefox) + "（" + profile.name + "）";
        case platform::BrowserKind::GnomeWeb:
            return resources::text::kBrowserGnomeWeb;
    }
    return profile.name;
}

void RunBrowserImport(platform::Window* owner) {
    const std::vector<platform::BrowserProfile> profiles =
        platform::find_browser_profiles(platform::home_folder());
    if (profiles.empty()) {
        platform::message_box(resources::text::kImportNothingFound, resources::text::kProductName);
        return;
    }
    // Built in the order of profiles, so one index serves profiles, options and the answer's
    // chosen flags.
    std::vector<platform::ImportOption> options;
    for (const platform::BrowserProfile& profile : profiles) {
        options.push_back(
            platform::ImportOption{BrowserProfileLabel(profile), profile.has_history});
    }
    const std::optional<platform::ImportAnswer> answer = platform::ask_import(owner, options);
    if (!answer) {
        return;
    }
    std::vector<platform::ImportedRecord> bookmarks;
    std::vector<platform::ImportedRecord> visits;
    std::string unreadable;
    for (std::size_t i = 0; i < profiles.size() && i < answer->chosen.size(); ++i) {
        if (!answer->chosen[i]) {
            continue;
        }
        const platform::BrowserProfile& profile = profiles[i];
        // Turns false if either part fails, so a profile is named once in the message; whatever
        // part could be read is still imported.
        bool read = true;
        if (profile.has_bookmarks) {
            if (auto found = platform::read_profile_bookmarks(profile)) {
                bookmarks.insert(bookmarks.end(), found->begin(), found->end());
            } else {
                read = false;
            }
        }
        if (answer->history && profile.has_history) {
            if (auto found = platform::read_profile_history(profile)) {
                visits.insert(visits.end(), found->begin(), found->end());
            } else {
                read = false;
            }
        }
        if (!read) {
            unreadable += (unreadable.empty() ? "" : "、") + options[i].label;
        }
    }
    int error = 0;
    const int added = ImportBookmarks(bookmarks, &error);
    const int visited = visits.empty() ? 0 : ImportHistory(visits);
    // ImportHistory's -1 is shown as 0.
    std::string text = resources::text::kImportDoneBookmarks + std::to_string(added) +
                       resources::text::kImportDoneVisits + std::to_string(std::max(visited, 0)) +
                       resources::text::kImportDoneEnd;
    if (error != 0) {
        text += '\n';
        text +=
            FileFailureMessage(resources::text::kCannotSaveBookmark, error, App().m_strBookmarkIni);
        text += resources::text::kBookmarkChangeKeptForRetry;
    }
    if (!unreadable.empty()) {
        text += resources::text::kImportUnreadable + unreadable;
    }
    platform::message_box(text, resources::text::kProductName);
}

void RunBookmarkFileImport(platform::Window* owner) {
    const std::optional<std::string> path =
        platform::choose_file_to_open(owner, resources::text::kImportFileTitle);
    if (!path) {
        return;
    }
    std::string html;
    std::optional<std::vector<platform::ImportedRecord>> bookmarks;
    // A file that cannot be read within the size limit and one the parser rejects both leave
    // bookmarks unset, and so share one message.
    if (platform::read_file(*path, html, platform::kMaxBookmarkFileBytes)) {
        bookmarks = platform::parse_netscape_bookmarks(html);
    }
    if (!bookmarks) {
        platform::message_box(resources::text::kImportFileUnreadable,
                              resources::text::kProductName);
        return;
    }
    int error = 0;
    const int added = ImportBookmarks(*bookmarks, &error);
    if (error != 0) {
        CAddBookmark::TellNotSaved(error, resources::text::kBookmarkChangeKeptForRetry);
        return;
    }
    platform::message_box(resources::text::kImportDoneBookmarks + std::to_string(added) +
                              resources::text::kImportFileDoneEnd,
                          resources::text::kProductName);
}

// Copies the list under the lock and builds the text after releasing it. Favourites are exported
// too, since they are in the same list.
std::string BookmarkFileText(const CURLRecords& records) {
    std::vector<platform::ImportedRecord> list;
    {
        auto lock = records.Lock();
        for (const CURLItem& item : records.m_arrBookmarks) {
            list.push_back(platform::ImportedRecord{item.m_strTitle, item.m_strURL, 0});
        }
    }
    return platform::write_netscape_bookmarks(list);
}

void RunBookmarkExport(platform::Window* owner) {
    // Makes sure the stored bookmarks are in the list even if nothing has read the file yet.
    LoadBookmarkFile(theRecords, App().m_strBookmarkIni);
    const std::string text = BookmarkFileText();
    platform::SaveRequest request{resources::text::kExportTitle,
                                  platform::home_folder(),
                                  "bookmarks.html",
                                  {{resources::text::kBookmarkFileType, "*.html"}}};
    // The text is fixed before the dialog opens and captured by value, so the callback does not
    // depend on this function's locals. Without a choice, nothing is written or reported.
    platform::choose_save_path(owner, request, [text](std::optional<platform::SaveChoice> choice) {
        if (choice && !platform::write_file_atomic(choice->path, text)) {
            platform::message_box(resources::text::kExportFailed, resources::text::kProductName);
        }
    });
}
