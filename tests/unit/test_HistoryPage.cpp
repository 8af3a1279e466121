// Visits of this run queued for the history page: what is queued, how the
// queue stays bounded, and that the merged history list is the one every
// visit waiting for the merge would give.
#include "records/HistoryPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> urls(const std::vector<CURLItem>& list) {
    std::vector<std::string> out;
    for (const CURLItem& item : list) {
        out.push_back(item.m_strURL);
    }
    return out;
}

TEST(HistoryVisits, OnlyTheLatestVisitOfAnAddressWaitsAndTheMergeIsUnchanged) {
    struct Case {
        const char* what;
        std::vector<CURLItem> history;
        std::vector<CURLItem> visits;
        std::vector<CURLItem> queued;
        std::vector<CURLItem> merged;
    };
    const CURLItem x("X", "http://x.test/", 1);
    const Case cases[] = {
        {"a page that changes its title",
         {x},
         {{"a1", "http://a.test/", 10},
          {"b", "http://b.test/", 11},
          {"a2", "http://a.test/", 12},
          {"a3", "http://a.test/", 13}},
         {{"b", "http://b.test/", 11}, {"a3", "http://a.test/", 13}},
         {{"a3", "http://a.test/", 13}, {"b", "http://b.test/", 11}, x}},
        {"a page already in the history",
         {{"old", "http://b.test/", 5}, x},
         {{"b", "http://b.test/", 20}, {"c", "http://c.test/", 21}},
         {{"b", "http://b.test/", 20}, {"c", "http://c.test/", 21}},
         {{"c", "http://c.test/", 21}, {"b", "http://b.test/", 20}, x}},
        {"addresses that are no visits, and a blank title",
         {},
         {{"t", "", 1},
          {"t", "about:blank", 2},
          {"t", "ABOUT:Blank", 3},
          {"", "http://a.test/", 4}},
         {{"无标题", "http://a.test/", 4}},
         {{"无标题", "http://a.test/", 4}}},
        {"addresses that differ in letter case",
         {},
         {{"a", "http://a.test/p", 1}, {"A", "http://a.test/P", 2}},
         {{"a", "http://a.test/p", 1}, {"A", "http://a.test/P", 2}},
         {{"A", "http://a.test/P", 2}, {"a", "http://a.test/p", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CURLRecords records;
        records.m_arrHistory = c.history;
        for (const CURLItem& visit : c.visits) {
            EXPECT_EQ(AddVisitedPage(visit, records), 0);
        }
        EXPECT_EQ(records.m_arrVisited, c.queued);
        MergeVisitedPages(records);
        EXPECT_TRUE(records.m_arrVisited.empty());
        EXPECT_EQ(records.m_arrHistory, c.merged);
    }
}

TEST(HistoryVisits, ATitleChangingEverySecondQueuesOneVisit) {
    CURLRecords records;
    for (int second = 0; second < 5000; ++second) {
        AddVisitedPage({"Clock " + std::to_string(second), "http://clock.test/", second}, records);
    }
    ASSERT_EQ(records.m_arrVisited.size(), 1u);
    EXPECT_EQ(records.m_arrVisited[0], CURLItem("Clock 4999", "http://clock.test/", 4999));
}

TEST(HistoryVisits, PastTheCapTheOldestVisitsAreMergedAtOnce) {
    constexpr std::size_t kExtra = 3;
    const std::size_t total = CURLRecords::kMaxQueuedVisits + kExtra;
    auto address = [](std::size_t i) { return "http://site" + std::to_string(i) + ".test/"; };
    CURLRecords records;
    // The history already knows the first address and one the run never visits.
    const CURLItem unvisited("U", "http://unvisited.test/", 1);
    records.m_arrHistory = {{"old", address(0), 2}, unvisited};
    for (std::size_t i = 0; i < total; ++i) {
        AddVisitedPage({"t", address(i), static_cast<std::int64_t>(100 + i)}, records);
    }

    EXPECT_EQ(records.m_arrVisited.size(), CURLRecords::kMaxQueuedVisits);
    EXPECT_EQ(records.m_arrVisited.front().m_strURL, address(kExtra));
    EXPECT_EQ(urls(records.m_arrHistory),
              (std::vector<std::string>{address(2), address(1), address(0), unvisited.m_strURL}));
    EXPECT_EQ(records.m_arrHistory[2].m_time, 100);

    // The end result is the list a merge of every visit would give: all of
    // them newest first, then what the run did not visit.
    MergeVisitedPages(records);
    ASSERT_EQ(records.m_arrHistory.size(), total + 1);
    for (std::size_t i = 0; i < total; ++i) {
        EXPECT_EQ(records.m_arrHistory[i].m_strURL, address(total - 1 - i));
    }
    EXPECT_EQ(records.m_arrHistory.back(), unvisited);
}

}  // namespace
