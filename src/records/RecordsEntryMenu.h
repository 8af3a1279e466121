#pragma once
// The browser's own menu for an entry of the generated bookmark manager and
// history pages: on such a page a right-click on an entry's link shows it in
// place of the engine's menu. Opening the entry is the page view's; renaming
// and removing are done here, each written at once and the page rebuilt.
#include <string>

#include "platform/window/Templates.h"
#include "platform/window/Window.h"

enum class RecordsPageKind { None, History, Bookmarks, HistorySearch };

// Which generated page `pageUrl` shows: a file: address of `dataFolder`
// (ending in "/") naming "history.html", "bookmark.html" or the history
// search's page.
RecordsPageKind RecordsPageOf(const std::string& pageUrl, const std::string& dataFolder);

// Whether a link on such a page is one of its entries rather than a paging
// link or the page's own furniture.
bool IsRecordsEntryLink(const std::string& link, const std::string& dataFolder);

// The menu of an entry of this kind of page; nullptr for RecordsPageKind::None.
const platform::MenuTemplate* RecordsEntryMenu(RecordsPageKind kind);

// Items that cannot act on this entry are shown disabled: a favourite is
// read from its shortcut file at every start, so it is neither renamed nor
// removed here.
void EnableRecordsEntryItems(RecordsPageKind kind, const std::string& link,
                             platform::MenuState& state);

// Renames (through the add-bookmark dialog, over `owner`) or removes the
// entry of `link`, saying so when it could not be written, and rebuilds the
// page. False for a command that is not one of these.
bool RunRecordsEntryCommand(RecordsPageKind kind, int command, const std::string& link,
                            platform::Window* owner);
