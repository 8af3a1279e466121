#pragma once
// Bookmarks: the list read from "bookmark.ini" and the favourites folder at
// start-up, additions from the add-bookmark dialog, and the generated page
// "bookmark.html" with its paging.
#include <cstddef>
#include <string>

#include "common/CURLRecords.h"

// Reads "bookmark.ini" (unless an addition read it already this run), then
// imports the favourites. Runs on the start-up loader thread. Returns 0.
int LoadBookmarks();
int LoadBookmarks(CURLRecords& records, const std::string& bookmarkIni,
                  const std::string& favoritesFolder);

// Puts the entries of "bookmark.ini" behind whatever the list holds, once a
// run: entries 0 … COUNT - 1 that have both an address and a name, in index
// order. A file without a usable COUNT (missing or negative) gives every
// entry it holds. The file is parsed without the lock. True when this call
// read it.
bool LoadBookmarkFile(CURLRecords& records, const std::string& bookmarkIni);

// The favourites folder, ending in "/", from the registry store's value
// "Favorites" of the user shell folders (by default "%HOME%/Favorites"),
// every %NAME% replaced by the environment's value (%USERPROFILE% is the
// home folder); "" when the value is empty.
std::string GetFavoritesFolder();

// Puts a bookmark on top of the list, in place of the record of the same
// address, and writes it into "bookmark.ini" (see SaveBookmarks), so it
// reads back once, with this name, at the next start. Reads the file first
// when the start-up loader has not. Returns the index the address had
// before, or -1; `saveError` gets what SaveBookmarks answered.
int AddBookmark(const std::string& url, const std::string& title);
int AddBookmark(const std::string& url, const std::string& title, CURLRecords& records,
                const std::string& bookmarkIni, int* saveError = nullptr);

// Writes the changes not yet stored into "bookmark.ini": made on the
// entries the file holds at that moment (an addition on top, in place of an
// entry of the same address), with every other entry the file holds kept,
// so a change another writer made is never dropped; the favourites are
// never written. Once written, the list shows what the file holds,
// favourites after it. When the write fails the changes stay in the list
// and are written with the next. Returns 0, or the errno value that stopped the write.
int SaveBookmarks(CURLRecords& records, const std::string& bookmarkIni);

// The longest name a bookmark keeps, in characters: what the file's reader
// has room for.
inline constexpr std::size_t kMaxBookmarkName = 2047;

// A name as a bookmark stores it: control characters (a line break would
// end the file's line) made blanks, blanks trimmed at both ends, at most
// kMaxBookmarkName characters. "" when nothing is left, which no bookmark
// is given: an entry without a name is not read back.
std::string CleanBookmarkName(const std::string& name);

// Whether the bookmark of this address can be renamed or removed: one of
// "bookmark.ini"'s, not a favourite (those are read from their shortcut
// files at every start).
bool IsStoredBookmark(const std::string& url, const CURLRecords& records = theRecords);

// Gives the stored bookmark of this address a new name in its place, or
// removes it, in the list at once, and writes the change into
// "bookmark.ini" through SaveBookmarks, so a bookmark another writer put in
// the file meanwhile stays. False, with nothing changed, for a favourite, an
// unknown address or an empty name. `saveError` gets what SaveBookmarks
// answered: when it failed, the change stays in the list and is written
// with the next.
bool RenameBookmark(const std::string& url, const std::string& name, int* saveError = nullptr);
bool RenameBookmark(const std::string& url, const std::string& name, CURLRecords& records,
                    const std::string& bookmarkIni, int* saveError = nullptr);
bool RemoveBookmark(const std::string& url, int* saveError = nullptr);
bool RemoveBookmark(const std::string& url, CURLRecords& records, const std::string& bookmarkIni,
                    int* saveError = nullptr);

// Writes the page the bookmark manager shows again after a change, the
// page count brought up to date and the page kept where it still exists.
void RebuildBookmarkPage();

// Counts the pages and writes and shows page 1.
void BuildBookmarkPages();
void BuildBookmarkPages(CURLRecords& records, const std::string& folder);

// Writes page `page` of the bookmarks into "bookmark.html" in the data
// folder and asks the frame to show it. 0 written; -1 page out of range;
// -2 file not written (the previous page stays).
int WriteBookmarkPage(int page);
int WriteBookmarkPage(int page, CURLRecords& records, const std::string& folder);

// Paging of the generated bookmark page, caught by the page view.
void ShowNextBookmarkPage();
void ShowPrevBookmarkPage();
