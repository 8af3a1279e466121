#pragma once
// The history page: the history list loaded from the URL history store at
// start-up, the visits of this run queued as pages change their titles and
// merged in when the page is built, and the generated page "history.html"
// with its paging.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/CURLItem.h"
#include "common/CURLRecords.h"
#include "platform/services/UrlHistoryStore.h"

// Queues a visit of this run (empty addresses and about:blank are not
// visits; an empty title becomes "无标题"). An earlier queued visit of the
// same address is dropped, and past CURLRecords::kMaxQueuedVisits addresses
// the oldest visit is merged into the history list; either way the history
// list ends as if every visit had waited for the merge. Returns 0.
int AddVisitedPage(const CURLItem& item, CURLRecords& records = theRecords);

// Merges the queued visits into the history list, oldest first, each put on
// top in place of the first older record of its address, and empties the
// queue. Takes time in proportion to the two lists' lengths.
void MergeVisitedPages(CURLRecords& records = theRecords);

// Where a load has got to in the history list, so that each batch is merged
// from there rather than from the top.
struct HistoryLoadPoint {
    std::size_t next = 0;
    std::uint64_t changes = 0;
    std::int64_t lastTime = 0;
    bool valid = false;
};

// Puts `item` before the first record of the history list whose time is
// earlier than its own, or at the end: newest first, records of equal time
// in the order they came. It walks the list, so many records go through
// InsertHistoryItems instead.
void InsertHistoryItem(const CURLItem& item, CURLRecords& records = theRecords);
// The same for every record of `batch` in its order, under one hold of the
// lock. With a `point` from the batch before, the merge starts where that
// one ended as long as nothing else changed the list and the batch is no
// newer than the last; the store is read newest first, so each batch then
// costs what it holds, not the list's length.
void InsertHistoryItems(std::vector<CURLItem> batch, CURLRecords& records = theRecords,
                        HistoryLoadPoint* point = nullptr);

// Reads the URL history store into the history list, newest first, handing
// the records over in batches of `batch`. An empty title becomes "无标题";
// a record without an address is counted but left out. Returns the number
// of store records read, or -1 when the read was cut short (those handed
// over stay). A store that is not open loads nothing and gives 0. Once the
// history is cleared (m_nHistoryClears moves) no further batch is handed
// over: the read began before the clear.
int LoadHistory(CURLRecords& records = theRecords,
                const platform::UrlHistoryStore& store = platform::UrlHistoryStore::user(),
                std::size_t batch = CURLRecords::kLoadBatch);

// Removes every record of `url` from the store, the history list and the
// queued visits. The store goes first: when it refuses (another program
// holds it), the lists are left as they are and false comes back, so the
// page never hides a record the next start shows again.
bool RemoveHistoryRecord(const std::string& url, CURLRecords& records = theRecords,
                         platform::UrlHistoryStore& store = platform::UrlHistoryStore::user());

// Writes the page the history page shows again after a removal, the queued
// visits merged as a build merges them, the page count brought up to date
// and the page kept where it still exists.
void RebuildHistoryPage();

// Merges the queued visits, counts the pages and writes and shows page 1.
void BuildHistoryPages();
void BuildHistoryPages(CURLRecords& records, const std::string& folder);

// Writes page `page` of the history into "history.html" in the data folder
// and asks the frame to show it. 0 written; -1 page out of range; -2 file
// not written (the previous page stays).
int WriteHistoryPage(int page);
int WriteHistoryPage(int page, CURLRecords& records, const std::string& folder);

// Paging of the generated history page, caught by the page view.
void ShowNextHistoryPage();
void ShowPrevHistoryPage();
