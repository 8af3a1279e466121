#include "records/HistoryPage.h"

#include <algorithm>
#include <utility>

#include "platform/core/Text.h"

namespace {

// One step of the merge: the visit goes on top and replaces the older record
// of its address. The caller holds the records' lock.
void merge_visit(CURLRecords& records, CURLItem visit) {
    const int found = records.FindHistoryURL(visit.m_strURL);
    if (found >= 0) {
        records.m_arrHistory.erase(records.m_arrHistory.begin() + found);
    }
    records.m_arrHistory.insert(records.m_arrHistory.begin(), std::move(visit));
}

}  // namespace

int AddVisitedPage(const CURLItem& item, CURLRecords& records) {
    if (item.m_strURL.empty() || platform::iequals_ascii(item.m_strURL, "about:blank")) {
        return 0;
    }
    CURLItem visit = item;
    if (visit.m_strTitle.empty()) {
        visit.m_strTitle = std::string(CURLRecords::kUntitled);
    }
    auto lock = records.Lock();
    std::vector<CURLItem>& queue = records.m_arrVisited;
    // The merge puts every visit on top in place of the older record of its
    // address, so only the latest queued visit of an address leaves a trace:
    // a page that changes its title every second queues one visit, not one
    // a second.
    auto older = std::find_if(queue.begin(), queue.end(), [&](const CURLItem& queued) {
        return queued.m_strURL == visit.m_strURL;
    });
    if (older != queue.end()) {
        queue.erase(older);
    }
    queue.push_back(std::move(visit));
    // Merging the oldest visit now gives the list the merge would give it
    // later: no other queued visit shares its address.
    while (queue.size() > CURLRecords::kMaxQueuedVisits) {
        merge_visit(records, std::move(queue.front()));
        queue.erase(queue.begin());
    }
    return 0;
}

void MergeVisitedPages(CURLRecords& records) {
    auto lock = records.Lock();
    for (CURLItem& visit : records.m_arrVisited) {
        merge_visit(records, std::move(visit));
    }
    records.m_arrVisited.clear();
}

// The generated page and its paging arrive with the history page itself;
// until then a paging link is caught and goes nowhere.
void ShowNextHistoryPage() {}
void ShowPrevHistoryPage() {}
