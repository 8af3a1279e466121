#include "records/HistoryPage.h"

#include "platform/core/Text.h"

int AddVisitedPage(const CURLItem& item, CURLRecords& records) {
    if (item.m_strURL.empty() || platform::iequals_ascii(item.m_strURL, "about:blank")) {
        return 0;
    }
    CURLItem visit = item;
    if (visit.m_strTitle.empty()) {
        visit.m_strTitle = std::string(CURLRecords::kUntitled);
    }
    auto lock = records.Lock();
    records.m_arrVisited.push_back(std::move(visit));
    return 0;
}

// The generated page and its paging arrive with the history page itself;
// until then a paging link is caught and goes nowhere.
void ShowNextHistoryPage() {}
void ShowPrevHistoryPage() {}
