#pragma once
// The history page's side of browsing: visits queued as pages change their
// titles, merged into the history list when the page is built, and the
// paging through the generated page.
#include "records/CURLItem.h"
#include "records/CURLRecords.h"

// Queues a visit of this run (empty addresses and about:blank are not
// visits; an empty title becomes "无标题"). An earlier queued visit of the
// same address is dropped, and past CURLRecords::kMaxQueuedVisits addresses
// the oldest visit is merged into the history list; either way the history
// list ends as if every visit had waited for the merge. Returns 0.
int AddVisitedPage(const CURLItem& item, CURLRecords& records = theRecords);

// Merges the queued visits into the history list, oldest first, each put on
// top in place of the older record of its address, and empties the queue.
void MergeVisitedPages(CURLRecords& records = theRecords);

// Paging of the generated history page, caught by the page view.
void ShowNextHistoryPage();
void ShowPrevHistoryPage();
