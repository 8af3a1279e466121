#include "records/HistoryPage.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "common/CAppShared.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Text.h"
#include "records/GeneratedPage.h"
#include "resources/Texts.h"

namespace {

// One step of the merge: the visit goes on top and replaces the older record
// of its address. The caller holds the records' lock.
void merge_visit(CURLRecords& records, CURLItem visit) {
    const int found = records.FindHistoryURL(visit.m_strURL);
    if (found >= 0) {
        records.m_arrHistory.erase(records.m_arrHistory.begin() + found);
    }
    records.m_arrHistory.insert(records.m_arrHistory.begin(), std::move(visit));
    ++records.m_nHistoryChanges;
}

bool newer(const CURLItem& a, const CURLItem& b) {
    return a.m_time > b.m_time;
}

// Inserting records one by one, each before the first record from `start`
// on that is older than it, gives the list a merge gives: the batch sorted
// newest first (stable, so equal times keep their order) and merged with
// the tail, the tail's record first where times are equal. That holds
// whether or not the tail is in order. Returns the index after the last
// record of the batch.
std::size_t merge_by_time(std::vector<CURLItem>& list, std::size_t start,
                          std::vector<CURLItem>& batch) {
    std::stable_sort(batch.begin(), batch.end(), newer);
    std::vector<CURLItem> tail(std::make_move_iterator(list.begin() + static_cast<long>(start)),
                               std::make_move_iterator(list.end()));
    list.resize(start);
    // Grown by doubling, not to the exact size: a load hands over a batch at
    // a time, and moving the whole list for each would cost its square.
    const std::size_t needed = start + tail.size() + batch.size();
    if (needed > list.capacity()) {
        list.reserve(std::max(needed, 2 * list.capacity()));
    }
    std::size_t t = 0;
    std::size_t after_last = start;
    for (CURLItem& item : batch) {
        while (t < tail.size() && tail[t].m_time >= item.m_time) {
            list.push_back(std::move(tail[t++]));
        }
        list.push_back(std::move(item));
        after_last = list.size();
    }
    for (; t < tail.size(); ++t) {
        list.push_back(std::move(tail[t]));
    }
    return after_last;
}

}  // namespace

int AddVisitedPage(const CURLItem& item, CURLRecords& records) {
    // A private window keeps no history, not even for the history page.
    if (item.m_strURL.empty() || platform::iequals_ascii(item.m_strURL, "about:blank") ||
        platform::private_browsing()) {
        return 0;
    }
    CURLItem visit = item;
    if (visit.m_strTitle.empty()) {
        visit.m_strTitle = std::string(resources::text::kUntitled);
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
    std::vector<CURLItem>& visits = records.m_arrVisited;
    if (visits.empty()) {
        return;
    }
    // Merging the visits one by one, oldest first, leaves on top the latest
    // visit of each address, newest first; below them the history list
    // without the first record of each visited address (a later visit of
    // the same address removes the earlier visit, not another record).
    std::vector<bool> kept(visits.size());
    std::unordered_set<std::string_view> unmatched;
    for (std::size_t i = visits.size(); i-- > 0;) {
        kept[i] = unmatched.insert(visits[i].m_strURL).second;
    }
    // In place: a merged copy would be fresh memory the size of the whole
    // list at every merge, and the first touch of it costs more than the
    // merge itself.
    std::vector<CURLItem>& list = records.m_arrHistory;
    std::size_t out = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!unmatched.empty() && unmatched.erase(list[i].m_strURL) != 0) {
            continue;
        }
        if (out != i) {
            list[out] = std::move(list[i]);
        }
        ++out;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(out), list.end());
    std::vector<CURLItem> latest;
    for (std::size_t i = visits.size(); i-- > 0;) {
        if (kept[i]) {
            latest.push_back(std::move(visits[i]));
        }
    }
    list.insert(list.begin(), std::make_move_iterator(latest.begin()),
                std::make_move_iterator(latest.end()));
    visits.clear();
    ++records.m_nHistoryChanges;
}

void InsertHistoryItem(const CURLItem& item, CURLRecords& records) {
    auto lock = records.Lock();
    std::vector<CURLItem>& list = records.m_arrHistory;
    list.insert(std::find_if(list.begin(), list.end(),
                             [&](const CURLItem& r) { return r.m_time < item.m_time; }),
                item);
}

void InsertHistoryItems(std::vector<CURLItem> batch, CURLRecords& records,
                        HistoryLoadPoint* point) {
    if (batch.empty()) {
        return;
    }
    auto lock = records.Lock();
    std::vector<CURLItem>& list = records.m_arrHistory;
    std::size_t start = 0;
    if (point && point->valid && point->changes == records.m_nHistoryChanges &&
        point->next <= list.size()) {
        const auto newest =
            std::max_element(batch.begin(), batch.end(),
                             [](const auto& a, const auto& b) { return a.m_time < b.m_time; });
        // Everything before the point is at least as new as the batch, so
        // no record of it goes there.
        if (newest->m_time <= point->lastTime) {
            start = point->next;
        }
    }
    const std::size_t next = merge_by_time(list, start, batch);
    if (point) {
        *point = HistoryLoadPoint{next, records.m_nHistoryChanges, list[next - 1].m_time, true};
    }
}

int LoadHistory(CURLRecords& records, const platform::UrlHistoryStore& store, std::size_t batch) {
    // No store at all loads nothing; only a read cut short is an error.
    if (!store.is_open()) {
        return 0;
    }
    int count = 0;
    HistoryLoadPoint point;
    const std::uint64_t clears = [&] {
        auto lock = records.Lock();
        return records.m_nHistoryClears;
    }();
    const bool whole =
        store.read_in_batches(batch, [&](std::vector<platform::UrlHistoryEntry>& rows) {
            std::vector<CURLItem> items;
            items.reserve(rows.size());
            for (platform::UrlHistoryEntry& row : rows) {
                ++count;
                if (row.url.empty()) {
                    continue;
                }
                if (row.title.empty()) {
                    row.title = std::string(resources::text::kUntitled);
                }
                items.emplace_back(std::move(row.title), std::move(row.url), row.last_visit);
            }
            auto lock = records.Lock();
            if (records.m_nHistoryClears == clears) {
                InsertHistoryItems(std::move(items), records, &point);
            }
        });
    return whole ? count : -1;
}

bool RemoveHistoryRecord(const std::string& url, CURLRecords& records,
                         platform::UrlHistoryStore& store) {
    if (!store.remove(url)) {
        return false;
    }
    auto lock = records.Lock();
    auto same = [&](const CURLItem& item) { return item.m_strURL == url; };
    std::erase_if(records.m_arrVisited, same);
    if (std::erase_if(records.m_arrHistory, same) > 0) {
        ++records.m_nHistoryChanges;
    }
    return true;
}

void RebuildHistoryPage() {
    // The visits since the page was built come in as a build takes them.
    MergeVisitedPages(theRecords);
    int page = 1;
    {
        auto lock = theRecords.Lock();
        theRecords.m_nHistoryPages =
            CURLRecords::CountPages(static_cast<int>(theRecords.m_arrHistory.size()));
        theRecords.m_nHistoryPage =
            std::clamp(theRecords.m_nHistoryPage, 1, theRecords.m_nHistoryPages);
        page = theRecords.m_nHistoryPage;
    }
    WriteHistoryPage(page);
}

void BuildHistoryPages() {
    BuildHistoryPages(theRecords, RecordsPagesFolder());
}

void BuildHistoryPages(CURLRecords& records, const std::string& folder) {
    {
        auto lock = records.Lock();
        MergeVisitedPages(records);
        records.m_nHistoryPages =
            CURLRecords::CountPages(static_cast<int>(records.m_arrHistory.size()));
        records.m_nHistoryPage = 1;
    }
    WriteHistoryPage(1, records, folder);
}

int WriteHistoryPage(int page) {
    return WriteHistoryPage(page, theRecords, RecordsPagesFolder());
}

int WriteHistoryPage(int page, CURLRecords& records, const std::string& folder) {
    return WriteRecordsPage(kHistoryPage, records, records.m_arrHistory, records.m_nHistoryPages,
                            page, folder);
}

// A page out of range writes nothing, so the counter may step past either
// end, as only a typed address can take it there.
void ShowNextHistoryPage() {
    WriteHistoryPage(StepPageCounter(theRecords, theRecords.m_nHistoryPage, +1));
}

void ShowPrevHistoryPage() {
    WriteHistoryPage(StepPageCounter(theRecords, theRecords.m_nHistoryPage, -1));
}
