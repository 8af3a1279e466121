#pragma once
// Moving in from another browser: the bookmarks and visits that the
// platform reads from another browser's profile become this browser's own.
// Only addresses a page may be opened at come in (http, https, ftp), never a
// script or data address; an address already among the bookmarks, or met
// before in the same import, comes in once.
#include <string>
#include <vector>

#include "common/CURLRecords.h"
#include "platform/services/BrowserImport.h"
#include "platform/services/UrlHistoryStore.h"
#include "platform/window/Window.h"

// Whether a bookmark or visit of another browser may come in.
bool IsImportableAddress(const std::string& url);

// Puts the bookmarks whose address the list does not hold yet behind the
// stored ones (before the favourites), a name-less one named after its
// address and every name cut as a renamed one is, and writes them into
// "bookmark.ini" through SaveBookmarks, behind what the file holds then.
// Returns how many came in; `saveError` gets what SaveBookmarks answered
// (when it failed they stay in the list and are written with the next
// change).
int ImportBookmarks(const std::vector<platform::ImportedRecord>& bookmarks,
                    int* saveError = nullptr);
int ImportBookmarks(const std::vector<platform::ImportedRecord>& bookmarks, CURLRecords& records,
                    const std::string& bookmarkIni, int* saveError = nullptr);

// Records the visits in the URL history store (a newer visit of this browser
// keeps its time) and merges them into the history list by time. Returns how
// many came in, or -1 when the store took none.
int ImportHistory(const std::vector<platform::ImportedRecord>& visits);
int ImportHistory(const std::vector<platform::ImportedRecord>& visits, CURLRecords& records,
                  platform::UrlHistoryStore& store);

// The name of a profile as the import dialog lists it.
std::string BrowserProfileLabel(const platform::BrowserProfile& profile);

// The menu's import: finds the profiles in the home folder, asks which to
// read (and whether their history too), imports and says what came in and
// what could not be read.
void RunBrowserImport(platform::Window* owner);

// The menu's import of a Netscape bookmark file the person chooses, and its
// export of every bookmark into one; each says what it did, or that it
// could not.
void RunBookmarkFileImport(platform::Window* owner);
void RunBookmarkExport(platform::Window* owner);

// The bookmark file of the bookmark manager's list, for the export.
std::string BookmarkFileText(const CURLRecords& records = theRecords);
