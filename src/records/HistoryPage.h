#pragma once
// The history page's side of browsing: visits queued as pages change their
// titles, merged into the history list when the page is built, and the
// paging through the generated page.
#include "records/CURLItem.h"
#include "records/CURLRecords.h"

// Queues a visit of this run (empty addresses and about:blank are not
// visits; an empty title becomes "无标题"). Returns 0.
int AddVisitedPage(const CURLItem& item, CURLRecords& records = theRecords);

// Paging of the generated history page, caught by the page view.
void ShowNextHistoryPage();
void ShowPrevHistoryPage();
