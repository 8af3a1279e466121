#pragma once
// The browser's in-memory record lists: history, visits not yet merged into
// it, bookmarks and recently closed pages, with the page counters of the
// generated history and bookmark pages.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/CURLItem.h"

class CURLRecords {
  public:
    static constexpr int kRecordsPerPage = 100;
    // Addresses whose visits may wait for the history page; beyond them the
    // oldest visit is merged into the history list at once.
    static constexpr std::size_t kMaxQueuedVisits = 2000;
    // The start-up load hands its records over in batches of about this many,
    // so the interface thread never waits for the whole load.
    static constexpr std::size_t kLoadBatch = 1000;
    // How deep the favourites walk goes into sub-folders.
    static constexpr int kMaxFavoritesDepth = 32;
    // A shortcut is a few hundred bytes: its section, its address (read into
    // room for 2 048 characters, at most 8 KiB of UTF-8) and a few other
    // keys. What lies past this many bytes of a file is never read, so a
    // huge file in the favourites costs no more than a small one.
    static constexpr std::size_t kShortcutBytes = 64 * 1024;

    // Records [first, end) of a list make up the page `page` (counted from 1).
    struct PageRange {
        int page;
        int first;
        int end;
    };

    // One line of the recycle-bin list: the text to show, the public index
    // it had when listed, and its address, which still names the entry when
    // the bin has changed since.
    struct ClosedPageEntry {
        std::string title;
        int index;
        std::string url;
    };

    CURLRecords() = default;
    CURLRecords(const CURLRecords&) = delete;
    CURLRecords& operator=(const CURLRecords&) = delete;

    // The lists are shared by the interface thread, the start-up loader and the
    // clearing worker. Every caller, on any thread, holds this lock while it
    // reads or changes a list or a page counter, and keeps holding it for as
    // long as it relies on an index it got back. The operations below take it
    // themselves; it is recursive so they can be called with it held.
    std::unique_lock<std::recursive_mutex> Lock() const;

    // Index of the first record whose address equals `url` exactly
    // (case-sensitive, unnormalised), or -1.
    int FindHistoryURL(std::string_view url) const;
    int FindBookmarkURL(std::string_view url) const;
    int FindClosedPage(std::string_view url) const;

    // The recycle bin is stored oldest first; its public index 0 is the most
    // recently closed page, stored last.

    // Records a closed tab as the newest entry, replacing an older entry of the
    // same address. Returns -1 for an empty address or "about:blank" (in any
    // letter case), which are never recorded, else 0.
    int AddClosedPage(const CURLItem& item);
    // The address at public index `i`, or "" when there is no such entry.
    std::string GetClosedPageURL(int i) const;
    // Removes the entry at public index `i`; an index out of range does nothing.
    void RemoveClosedPage(int i);
    // Removes the entry with exactly this address; false when there is none.
    bool RemoveClosedPageURL(std::string_view url);
    // The recycle bin as it is presented: newest first, entries without an
    // address left out, empty titles shown as resources::text::kUntitled.
    std::vector<ClosedPageEntry> ListClosedPages() const;

    // Appends every Internet shortcut (".url") under `folder` to the
    // bookmarks as a favourite, named after its file, sub-folders walked
    // depth first. Of each shortcut only its first kShortcutBytes are read. Hidden entries
    // (dot-files) are skipped, a symbolic link to a folder is never followed, the walk stops
    // kMaxFavoritesDepth folders down, and an empty path imports nothing. The folder is walked
    // without the lock; the favourites are handed over under it in batches.
    void ImportFavorites(const std::string& folder);

    // Pages needed for `n` records; never less than 1, so an empty list still
    // has a page to show.
    static int CountPages(int n);
    // The records on page `p` of a list of `n`; `p` is first brought into
    // 1 … CountPages(n).
    static PageRange GetPageRange(int n, int p);

    // Local time as "%y-%m-%d %H:%M", or "" when it cannot be converted.
    static std::string FormatVisitTime(std::int64_t t);
    // A visit time from a file time (100-ns intervals since 1601-01-01 UTC).
    // The instant is split into local calendar fields and rebuilt with mktime,
    // daylight saving left to mktime, so within the hour repeated when summer
    // time ends either of the two instants may come back. A local year before
    // 1900 gives 0. Throws std::invalid_argument when the conversion fails or
    // mktime returns -1.
    static std::int64_t TimeFromFileTime(std::uint64_t fileTimeUtc);

    // Newest first.
    std::vector<CURLItem> m_arrHistory;
    // Counts the changes made to m_arrHistory by anything but the start-up
    // load of the history store, so that the load can tell whether the list
    // is still as its last batch left it. Whatever else changes the list
    // bumps it.
    std::uint64_t m_nHistoryChanges = 0;
    // Counts the clears of the history, so that records read from the store
    // before a clear are not handed over after it.
    std::uint64_t m_nHistoryClears = 0;
    // Visits of this run not yet merged into the history, oldest first, one
    // per address and at most kMaxQueuedVisits (see AddVisitedPage).
    std::vector<CURLItem> m_arrVisited;
    int m_nHistoryPage = 0;
    int m_nHistoryPages = 0;
    // Additions first, then the entries of "bookmark.ini", then the
    // favourites.
    std::vector<CURLItem> m_arrBookmarks;
    // "bookmark.ini" has been read into m_arrBookmarks: it is read once a
    // run, by the start-up loader or by an addition that comes first.
    bool m_bBookmarkFileLoaded = false;
    // A change to the stored bookmarks: an addition on top (in place of the
    // entry of the same address), an entry brought in behind the others
    // unless its address is there already, a new name for the entry of the
    // address where it stands, or every entry of the address removed.
    struct BookmarkChange {
        enum class Kind { Add, Append, Rename, Remove };
        Kind kind;
        CURLItem item;
    };
    // Changes not yet in "bookmark.ini", oldest first. Every write makes
    // them on the entries the file holds at that moment, so a write that
    // failed is made by the next, and what another writer put in the file
    // stays.
    std::vector<BookmarkChange> m_arrUnsavedBookmarks;
    // The last m_nFavoriteBookmarks records of m_arrBookmarks came from the
    // favourites folder: shown, but never written to "bookmark.ini".
    // Additions go to the front, so they stay at the end.
    int m_nFavoriteBookmarks = 0;
    int m_nBookmarkPage = 0;
    int m_nBookmarkPages = 0;
    // Oldest first in storage, presented newest first.
    std::vector<CURLItem> m_arrClosed;

  private:
    mutable std::recursive_mutex m_mutex;
};

extern CURLRecords theRecords;
