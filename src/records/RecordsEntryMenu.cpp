/*
 * Decides what a right-click on a generated bookmark, history or search page offers, and carries
 * out the chosen command. The page's address is first sorted into a kind, and that kind then
 * selects the menu, the items to disable and the page to rebuild after a removal. A link is tested
 * separately, to tell entries from paging links. Commands change the stored records first and
 * rebuild the page afterwards, so the page shows the new state.
 */
#include "records/RecordsEntryMenu.h"

#include <optional>

#include "common/CURLRecords.h"
#include "common/FrameCommands.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/window/Ui.h"
#include "records/BookmarkPage.h"
#include "records/CAddBookmark.h"
#include "records/GeneratedPage.h"
#include "records/HistoryPage.h"
#include "records/HistorySearchPage.h"
#include "resources/Menus.h"
#include "resources/Texts.h"

namespace {

// The stored name of the bookmark of `url`, or "" when there is none.
std::string bookmark_name(const std::string& url) {
    // Held across the lookup and the copy of the name, because the index found is valid only while
    // the list does not change.
    auto lock = theRecords.Lock();
    const int found = theRecords.FindBookmarkURL(url);
    return found < 0 ? std::string() : theRecords.m_arrBookmarks[found].m_strTitle;
}

void rename_bookmark(const std::string& link, platform::Window* owner) {
    if (!IsStoredBookmark(link)) {
        return;
    }
    CAddBookmark dlg(CAddBookmark::Mode::Rename);
    dlg.m_strURL = link;
    // The name is copied out and the lock released before the dialog opens, so the lists are not
    // locked while the user types.
    dlg.m_strName = bookmark_name(link);
    if (dlg.do_modal(owner) != IDCANCEL) {
        RebuildBookmarkPage();
    }
}

}  // namespace

RecordsPageKind RecordsPageOf(const std::string& pageUrl, const std::string& dataFolder) {
    const std::optional<std::string> path = platform::path_of_file_uri(pageUrl);
    // The file must lie directly in the data folder; a "history.html" in a subfolder of it is not
    // a records page.
    if (!path || dataFolder.empty() || platform::folder_of(*path) != dataFolder) {
        return RecordsPageKind::None;
    }
    // With the folder "/data/", the path "/data/history.html" leaves "history.html".
    const std::string name = path->substr(dataFolder.size());
    if (name == kHistoryPage.file) {
        return RecordsPageKind::History;
    }
    if (name == kBookmarkPage.file) {
        return RecordsPageKind::Bookmarks;
    }
    if (name == kHistorySearchFile) {
        return RecordsPageKind::HistorySearch;
    }
    return RecordsPageKind::None;
}

bool IsRecordsEntryLink(const std::string& link, const std::string& dataFolder) {
    // The paging links resolve into the data folder, and no entry is a page
    // of it; an entry of this very page is still an entry.
    const std::optional<std::string> path = platform::path_of_file_uri(link);
    // A web address, or a file outside the data folder, is an entry. "@searchHistory" in the
    // folder is not, while "history.html" there still is.
    return !(path && !dataFolder.empty() && platform::folder_of(*path) == dataFolder &&
             RecordsPageOf(link, dataFolder) == RecordsPageKind::None);
}

const platform::MenuTemplate* RecordsEntryMenu(RecordsPageKind kind) {
    switch (kind) {
        case RecordsPageKind::Bookmarks:
            return &resources::kMenuBookmarkEntry;
        case RecordsPageKind::History:
        case RecordsPageKind::HistorySearch:
            return &resources::kMenuHistoryEntry;
        case RecordsPageKind::None:
            break;
    }
    return nullptr;
}

void EnableRecordsEntryItems(RecordsPageKind kind, const std::string& link,
                             platform::MenuState& state) {
    // The history kinds leave the menu state untouched.
    if (kind == RecordsPageKind::Bookmarks) {
        const bool stored = IsStoredBookmark(link);
        state.set_enabled(ID_BOOKMARK_RENAME, stored);
        state.set_enabled(ID_BOOKMARK_REMOVE, stored);
    }
}

// True means the command belongs to this menu, even if nothing was changed; false lets the caller
// handle it elsewhere.
bool RunRecordsEntryCommand(RecordsPageKind kind, int command, const std::string& link,
                            platform::Window* owner) {
    switch (command) {
        case ID_BOOKMARK_RENAME:
            rename_bookmark(link, owner);
            return true;
        case ID_BOOKMARK_REMOVE:
            if (!IsStoredBookmark(link)) {
                return true;
            }
            // Success and `error` are separate: true with a nonzero error means the bookmark left
            // the list but the change was not saved. On false the page stays as it is.
            if (int error = 0; RemoveBookmark(link, &error)) {
                // Removed from the page for this run even when the file
                // could not be written.
                RebuildBookmarkPage();
                if (error != 0) {
                    CAddBookmark::TellNotSaved(error, resources::text::kBookmarkChangeKeptForRetry);
                }
            }
            return true;
        case ID_HISTORY_REMOVE:
            if (!RemoveHistoryRecord(link)) {
                platform::message_box(resources::text::kHistoryNotRemoved,
                                      resources::text::kProductName);
                return true;
            }
            // Both history kinds share one menu and command, so `kind` is what keeps a search page
            // from being replaced by the full history.
            if (kind == RecordsPageKind::HistorySearch) {
                RebuildHistorySearchPage();
            } else {
                RebuildHistoryPage();
            }
            return true;
        default:
            return false;
    }
}
