// The history page: visits of this run queued and merged, the history list
// loaded from the store in batches with the same result as inserting one
// record at a time, and the generated page byte for byte.
#include "records/HistoryPage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/services/UrlHistoryStore.h"
#include "records/GeneratedPage.h"
#include "tests/support/core/TestFiles.h"

namespace {

// Follows history records from a visit to the written page, with CURLRecords as the state that the
// functions share. AddVisitedPage queues visits oldest first in m_arrVisited, and
// MergeVisitedPages empties that queue onto the top of m_arrHistory, newest first. LoadHistory and
// InsertHistoryItems add stored records to the same list, and BuildHistoryPages merges before it
// writes. The batched list operations are compared with slow single steps on random lists, while
// the page tests write into a folder of their own and read the file back.
std::vector<std::string> urls(const std::vector<CURLItem>& list) {
    std::vector<std::string> out;
    for (const CURLItem& item : list) {
        out.push_back(item.m_strURL);
    }
    return out;
}

TEST(HistoryVisits, OnlyTheLatestVisitOfAnAddressWaitsAndTheMergeIsUnchanged) {
    // `queued` is checked before the merge and runs oldest first; `merged` is checked after it and
    // runs newest first, so merging turns the order of the queue round.
    struct Case {
        const char* what;
        std::vector<CURLItem> history;
        std::vector<CURLItem> visits;
        std::vector<CURLItem> queued;
        std::vector<CURLItem> merged;
    };
    const CURLItem x("X", "http://x.test/", 1);
    // In the first row the visits a1, b, a2, a3 leave b and a3 waiting: a repeat removes the
    // earlier entry and joins the end, it does not update it in place. The merge then puts a3
    // above b, and both above x, which was not visited.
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
            // Also 0 for an empty address and about:blank, which are passed over, so the return
            // value does not tell whether anything was queued.
            EXPECT_EQ(AddVisitedPage(visit, records), 0);
        }
        EXPECT_EQ(records.m_arrVisited, c.queued);
        MergeVisitedPages(records);
        EXPECT_TRUE(records.m_arrVisited.empty());
        EXPECT_EQ(records.m_arrHistory, c.merged);
    }
}

// A page can set its title as often as it likes. If each change queued another entry, the queue
// would grow for as long as such a page stays open.
TEST(HistoryVisits, ATitleChangingEverySecondQueuesOneVisit) {
    CURLRecords records;
    for (int second = 0; second < 5000; ++second) {
        AddVisitedPage({"Clock " + std::to_string(second), "http://clock.test/", second}, records);
    }
    ASSERT_EQ(records.m_arrVisited.size(), 1u);
    EXPECT_EQ(records.m_arrVisited[0], CURLItem("Clock 4999", "http://clock.test/", 4999));
}

// The queue is bounded without losing visits: what no longer fits moves into the history early.
// Here three visits too many push out addresses 0, 1 and 2.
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
    // The three oldest have left the front, so address(3) is now the one waiting longest.
    EXPECT_EQ(records.m_arrVisited.front().m_strURL, address(kExtra));
    // Merged in the order visited, each on top of the last, so 2 stands above 1 and 1 above 0. The
    // old record of address(0) is replaced and does not remain as a second one.
    EXPECT_EQ(urls(records.m_arrHistory),
              (std::vector<std::string>{address(2), address(1), address(0), unvisited.m_strURL}));
    // The time of the visit, 100, and not the 2 of the record it replaced.
    EXPECT_EQ(records.m_arrHistory[2].m_time, 100);

    // The end result is the list a merge of every visit would give: all of
    // them newest first, then what the run did not visit.
    MergeVisitedPages(records);
    // One more than the visits: the unvisited record. The old record of address(0) adds nothing,
    // since its address was visited.
    ASSERT_EQ(records.m_arrHistory.size(), total + 1);
    for (std::size_t i = 0; i < total; ++i) {
        EXPECT_EQ(records.m_arrHistory[i].m_strURL, address(total - 1 - i));
    }
    EXPECT_EQ(records.m_arrHistory.back(), unvisited);
}

// The list operations one record at a time, as they were first written:
// the results the faster forms must give.
void insert_one_by_one(std::vector<CURLItem>& list, const CURLItem& item) {
    // InsertHistoryItem works on a whole CURLRecords, so the list is moved into one and back out.
    // As the reference is that function itself, the comparison proves that batches agree with
    // single inserts, not that a single insert is right.
    CURLRecords one;
    one.m_arrHistory = std::move(list);
    InsertHistoryItem(item, one);
    list = std::move(one.m_arrHistory);
}

// Takes out the first record with the visit's address, if there is one, and puts the visit on top
// whatever its time. Visits are applied in order, so the last one ends up first. A list that holds
// an address twice loses only the upper record, and the fast merge must match that too.
void merge_one_by_one(std::vector<CURLItem>& list, const std::vector<CURLItem>& visits) {
    for (const CURLItem& visit : visits) {
        auto same = std::find_if(list.begin(), list.end(),
                                 [&](const CURLItem& r) { return r.m_strURL == visit.m_strURL; });
        if (same != list.end()) {
            list.erase(same);
        }
        list.insert(list.begin(), visit);
    }
}

// Few addresses and few distinct times, so duplicates and ties abound; the
// titles tell equal records apart.
std::vector<CURLItem> random_records(std::mt19937& rng, int n, const std::string& tag) {
    std::uniform_int_distribution<int> site(0, 7);
    std::uniform_int_distribution<int> time(0, 5);
    std::vector<CURLItem> out;
    for (int i = 0; i < n; ++i) {
        out.emplace_back(tag + std::to_string(i), "http://s" + std::to_string(site(rng)) + ".test/",
                         time(rng));
    }
    return out;
}

TEST(HistoryList, BatchedInsertAndMergeGiveWhatOneRecordAtATimeGives) {
    // The fixed seed makes a failing round repeatable with the same build. Another standard
    // library may draw other lists, as it is free to implement the distributions its own way.
    std::mt19937 rng(20240613);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Any list at all, in order or not, as a run's merges may leave it.
        const std::vector<CURLItem> start = random_records(rng, round % 9, "old");
        std::vector<CURLItem> expected = start;
        CURLRecords records;
        records.m_arrHistory = start;
        // Kept across all steps of a round and handed to each batch. It must still serve correctly
        // after a merge has changed the list between two batches.
        HistoryLoadPoint point;

        for (int step = 0; step < 4; ++step) {
            const std::string tag = std::string("s").append(std::to_string(step)) + "-";
            // Happens in even rounds only, so odd rounds cover four batches with nothing in
            // between.
            if (step == 2 && round % 2 == 0) {
                // The interface merges its visits between two batches.
                std::vector<CURLItem> visits = random_records(rng, 3, tag + "visit");
                // A clock set back makes them older than what is still to come.
                if (round % 4 == 0) {
                    for (CURLItem& visit : visits) {
                        // Times of 0 to 5 become -100 to -95, while the batch of step 3 goes no
                        // lower than -30. As a merge puts visits on top regardless of time, the
                        // list then begins with its oldest records.
                        visit.m_time -= 100;
                    }
                }
                merge_one_by_one(expected, visits);
                // Set directly instead of through AddVisitedPage, so the queue may hold one
                // address several times, and the merge has to cope with that.
                records.m_arrVisited = visits;
                MergeVisitedPages(records);
                ASSERT_EQ(records.m_arrHistory, expected);
                // A merging step loads no batch, so the batch of step 3 is the first to meet the
                // changed list.
                continue;
            }
            // Batches grow from one record to three, five and seven.
            std::vector<CURLItem> batch = random_records(rng, 1 + step * 2, tag);
            // Mostly newest first across batches, as the store reads; now
            // and then not, which must not mislead the merge.
            if (round % 3 != 0) {
                for (CURLItem& item : batch) {
                    // Shifts each batch below the one before: step 1 lies between -10 and -5, step
                    // 2 between -20 and -15. Inside a batch the order stays random, and in every
                    // third round nothing is shifted, so all batches overlap between 0 and 5.
                    item.m_time -= 10 * step;
                }
            }
            for (const CURLItem& item : batch) {
                insert_one_by_one(expected, item);
            }
            InsertHistoryItems(batch, records, &point);
            // Stops at the first difference, since every later step would only carry it along.
            ASSERT_EQ(records.m_arrHistory, expected);
        }
        const std::vector<CURLItem> visits = random_records(rng, 6, "last");
        merge_one_by_one(expected, visits);
        records.m_arrVisited = visits;
        MergeVisitedPages(records);
        EXPECT_EQ(records.m_arrHistory, expected);
        EXPECT_TRUE(records.m_arrVisited.empty());
    }
}

TEST(HistoryList, LoadReadsTheStoreNewestFirstOntoWhatTheListHolds) {
    platform::UrlHistoryStore store(":memory:");
    std::vector<CURLItem> expected = {{"visit of this run", "http://now.test/", 500},
                                      {"older visit", "http://then.test/", 5}};
    CURLRecords records;
    records.m_arrHistory = expected;
    // Ties, an empty title, text that needs escaping later: seven records
    // read three at a time.
    const struct {
        const char* url;
        const char* title;
        std::int64_t time;
    } rows[] = {
        {"http://a.test/", "A", 100},  {"http://b.test/", "", 100},
        {"http://c.test/", "C", 300},  {"http://d.test/", "a<b & \"c\"", 5},
        {"http://e.test/", "中文", 1}, {"http://f.test/", "F", 300},
        {"http://g.test/", "G", 0},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(store.record(row.url, row.title, row.time));
    }
    std::vector<CURLItem> read_order;
    // The order is taken from the store itself, so the comparison assumes nothing about ties. An
    // empty title is replaced here as loading is expected to do it.
    store.for_each([&](const platform::UrlHistoryEntry& e) {
        read_order.emplace_back(e.title.empty() ? "无标题" : e.title, e.url, e.last_visit);
    });
    for (const CURLItem& item : read_order) {
        insert_one_by_one(expected, item);
    }

    // Seven records in threes means two full batches and a last one of a single record. The result
    // counts the records read, not the nine the list then holds.
    EXPECT_EQ(LoadHistory(records, store, 3), 7);
    EXPECT_EQ(records.m_arrHistory, expected);
    // Of two equal times the one the store recorded last is read first.
    EXPECT_EQ(records.m_arrHistory[1].m_strURL, "http://f.test/");
    // The visit at time 500 stands at index 0, so the two records of time 300 follow at 1 and 2.
    EXPECT_EQ(records.m_arrHistory[2].m_strURL, "http://c.test/");
}

// A removed record goes from the store, the list and the queue of this run's
// visits alike, so neither the page nor the next start shows it again.
TEST(HistoryList, ARemovedRecordLeavesTheStoreTheListAndTheQueue) {
    platform::UrlHistoryStore store(":memory:");
    store.record("http://gone.test/", "Gone", 10);
    store.record("http://kept.test/", "Kept", 20);
    CURLRecords records;
    LoadHistory(records, store);
    // Visited again after loading, so the address now stands in the store, the list and the queue
    // at once.
    AddVisitedPage(CURLItem("Gone again", "http://gone.test/", 30), records);
    AddVisitedPage(CURLItem("New", "http://new.test/", 40), records);

    EXPECT_TRUE(RemoveHistoryRecord("http://gone.test/", records, store));
    EXPECT_EQ(urls(records.m_arrHistory), (std::vector<std::string>{"http://kept.test/"}));
    EXPECT_EQ(urls(records.m_arrVisited), (std::vector<std::string>{"http://new.test/"}));
    // A visit left in the queue would bring the removed address back at this point.
    MergeVisitedPages(records);
    EXPECT_EQ(urls(records.m_arrHistory),
              (std::vector<std::string>{"http://new.test/", "http://kept.test/"}));
    CURLRecords next;
    LoadHistory(next, store);
    EXPECT_EQ(urls(next.m_arrHistory), (std::vector<std::string>{"http://kept.test/"}));
}

TEST(HistoryList, AStoreThatCannotBeReadLoadsNothing) {
    // A folder where the database should be: nothing can be opened.
    const std::string folder = test_support::make_test_folder("history");
    platform::UrlHistoryStore store(folder);
    CURLRecords records;
    records.m_arrHistory = {{"kept", "http://kept.test/", 1}};
    ASSERT_FALSE(store.is_open());
    // A store that failed to open reads as an empty one, and the list keeps what it held.
    EXPECT_EQ(LoadHistory(records, store), 0);
    EXPECT_EQ(records.m_arrHistory, (std::vector<CURLItem>{{"kept", "http://kept.test/", 1}}));
}

// The history page written into a folder of its own.
class HistoryPageFile : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = test_support::make_test_folder("pages");
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a path
        // without its folder.
        ASSERT_FALSE(folder_.empty());
        // File names are appended directly to folder_, so it has to end in a slash.
        folder_ += "/";
    }
    // The page's text, from UTF-16LE after its byte-order mark.
    std::string page_text() {
        std::string bytes;
        // A missing or too short file gives a marker text, which then shows up in the failed
        // comparison. The length check also protects the substr below, which throws when it starts
        // past the end.
        if (!platform::read_file(folder_ + "history.html", bytes) || bytes.size() < 2) {
            return "<no page>";
        }
        return platform::from_utf16le(std::string_view(bytes).substr(2));
    }
    // Record i has the address ending in i and the time 1000 - i, so the list is newest first and
    // an address tells its place in it.
    void fill(int n) {
        records_.m_arrHistory.clear();
        for (int i = 0; i < n; ++i) {
            records_.m_arrHistory.emplace_back(std::string("T").append(std::to_string(i)),
                                               std::string("http://h.test/") + std::to_string(i),
                                               1000 - i);
        }
    }
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
            ++n;
        }
        return n;
    }

    std::string folder_;
    CURLRecords records_;
};

// Compared as a whole, so any change to the generated markup, down to a line end, has to be made
// here too.
constexpr const char* kPageHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\"><html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
    "<title>历史记录</title>\r\n"
    "<link href=\"style.css\" rel=\"stylesheet\" media=\"screen\" type=\"text/css\" />\r\n"
    "<base target=\"_blank\">\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "<div class=\"setcenter\">\r\n"
    "<div class=\"logo\"><img src=\"history.png\" /></div>\r\n"
    "<div class=\"title\">历史记录</div>\r\n"
    "<ul>\r\n";
// Fits a page without links to its neighbours. Pages that have such links are checked by counting
// fragments instead.
constexpr const char* kPageTail =
    "</ul>\r\n"
    "<ul>\r\n"
    "</ul>\r\n"
    "</head>\r\n"
    "</div>\r\n"
    "</body>\r\n"
    "</html>\r\n";

TEST_F(HistoryPageFile, AnEscapedRecordPageIsWrittenByteForByte) {
    records_.m_arrHistory = {{"a<b & \"c\" 中文", "http://x.test/?a=1&b=\"2\"<>", 1234567890}};
    BuildHistoryPages(records_, folder_);
    std::string bytes;
    ASSERT_TRUE(platform::read_file(folder_ + "history.html", bytes));
    // FF FE is the byte-order mark, 3C 00 and 21 00 are the "<!" of the doctype in UTF-16LE. The
    // length is passed because the literal contains NULs.
    EXPECT_EQ(bytes.substr(0, 6), std::string("\xFF\xFE\x3C\x00\x21\x00", 6));
    // Address and title are both escaped, so the quotes in the address cannot end the href. The
    // time comes from FormatVisitTime, which leaves its format outside this test.
    const std::string expected =
        std::string(kPageHead) + "<li class=\"item\">\r\n<div class=\"time\">" +
        CURLRecords::FormatVisitTime(1234567890) +
        "</div>\r\n"
        "<div class=\"mylink\"><a href=\"http://x.test/?a=1&amp;b=&quot;2&quot;&lt;&gt;\">"
        "a&lt;b &amp; &quot;c&quot; 中文</a></div>\r\n"
        "</li>\r\n" +
        kPageTail;
    EXPECT_EQ(page_text(), expected);
    // The text comparison above gives the readable failure; this one also covers the mark and the
    // encoding, which page_text strips off.
    EXPECT_EQ(bytes, platform::to_utf16le(expected, true));
}

TEST_F(HistoryPageFile, PagesHoldAHundredRecordsAndLinkOnlyWhereThereIsAPage) {
    const std::string prev =
        "<li class=\"direction\"><a href=\"@golast\"  target=\"_self\" >上一页</a></li>\r\n";
    const std::string next =
        "<li class=\"direction\"><a href=\"@gonext\"  target=\"_self\" >下一页</a></li>\r\n";
    // The rows sit at the page limits: 100 records still fit one page, 101 leave a single record
    // for page 2, and 250 make a middle page with links both ways and a last one of 50.
    struct Case {
        int records;
        int page;
        int items;
        bool prev;
        bool next;
    } cases[] = {
        {0, 1, 0, false, false},  {100, 1, 100, false, false}, {101, 1, 100, false, true},
        {101, 2, 1, true, false}, {250, 2, 100, true, true},   {250, 3, 50, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records, page " + std::to_string(c.page));
        fill(c.records);
        BuildHistoryPages(records_, folder_);
        EXPECT_EQ(records_.m_nHistoryPages, CURLRecords::CountPages(c.records));
        // Building has already written page 1 to history.html; this call replaces the same file
        // with the page asked for.
        ASSERT_EQ(WriteHistoryPage(c.page, records_, folder_), 0);
        const std::string text = page_text();
        EXPECT_EQ(count(text, "<li class=\"item\">"), c.items);
        EXPECT_EQ(count(text, prev), c.prev ? 1 : 0);
        EXPECT_EQ(count(text, next), c.next ? 1 : 0);
        if (c.items > 0) {
            // Page 3 has to begin with record 200. The closing quote in the text searched for
            // keeps a longer number from matching.
            const int first = (c.page - 1) * 100;
            EXPECT_NE(text.find("<a href=\"http://h.test/" + std::to_string(first) + "\">"),
                      std::string::npos);
        }
        if (c.records == 0) {
            EXPECT_EQ(text, std::string(kPageHead) + kPageTail);
        }
    }
    // The 250 records of the last row are still loaded and make three pages, so 0 and 4 are the
    // nearest numbers outside the range.
    EXPECT_EQ(WriteHistoryPage(0, records_, folder_), -1);
    EXPECT_EQ(WriteHistoryPage(4, records_, folder_), -1);
}

TEST_F(HistoryPageFile, BuildingMergesTheVisitsOnTopAndStartsAtPageOne) {
    fill(3);
    // A page number left from earlier browsing; building has to put it back to 1.
    records_.m_nHistoryPage = 7;
    // Record 2 is the last of the three, so finding it above record 0 afterwards can only come
    // from the merge.
    AddVisitedPage({"", "http://h.test/2", 2000}, records_);
    BuildHistoryPages(records_, folder_);
    EXPECT_EQ(records_.m_nHistoryPage, 1);
    EXPECT_TRUE(records_.m_arrVisited.empty());
    const std::string text = page_text();
    // The page visited again comes first, untitled, and only once.
    const auto again = text.find("<a href=\"http://h.test/2\">无标题</a>");
    ASSERT_NE(again, std::string::npos);
    EXPECT_LT(again, text.find("http://h.test/0"));
    EXPECT_EQ(count(text, "http://h.test/2"), 1);
}

TEST_F(HistoryPageFile, AFailedWriteLeavesThePreviousPageWhole) {
    fill(1);
    BuildHistoryPages(records_, folder_);
    const std::string before = page_text();
    fill(100);
    // The list was refilled without a build, which would itself write the page, so the page count
    // is set by hand: 100 records are one page.
    records_.m_nHistoryPages = 1;
    {
        // The new page is far larger than the old one.
        test_support::ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        // -2 means the page could not be written, as against -1 for a page number that does not
        // exist.
        EXPECT_EQ(WriteHistoryPage(1, records_, folder_), -2);
    }
    EXPECT_EQ(page_text(), before);
    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(platform::list_folder(folder_, entries));
    for (const auto& e : entries) {
        // A failed write must also take its temporary file away; such a file is recognised by
        // ".tmp." in its name.
        EXPECT_EQ(e.name.find(".tmp."), std::string::npos) << e.name;
    }
    // The limit ended with the block above, so the same call now succeeds and the earlier failure
    // has left nothing in its way.
    EXPECT_EQ(WriteHistoryPage(1, records_, folder_), 0);
    EXPECT_EQ(count(page_text(), "<li class=\"item\">"), 100);
}

TEST_F(HistoryPageFile, TheLookIsWrittenBesideThePageButNeverOverTheUsersFiles) {
    std::string mine = "/* the user's own */";
    ASSERT_TRUE(platform::write_file_atomic(folder_ + "style.css", mine));
    // A link to nowhere is someone's too.
    ASSERT_EQ(::symlink("/nonexistent/picture", (folder_ + "history.png").c_str()), 0);
    fill(1);
    BuildHistoryPages(records_, folder_);

    std::string css;
    ASSERT_TRUE(platform::read_file(folder_ + "style.css", css));
    EXPECT_EQ(css, mine);
    char target[64] = {};
    // readlink adds no terminator. The zeroed buffer and the one byte held back make the result a
    // valid C string for the comparison.
    EXPECT_GT(::readlink((folder_ + "history.png").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/nonexistent/picture");
    std::string written;
    std::string shipped;
    // The user's folder had no bookmark.jpg, so this one is written: each file is decided on by
    // itself, and finding some of them there does not stop the others.
    ASSERT_TRUE(platform::read_file(folder_ + "bookmark.jpg", written));
    ASSERT_TRUE(
        platform::read_file(TARNEL_TEST_DATA "/../../resources/pages/bookmark.jpg", shipped));
    EXPECT_EQ(written, shipped);
}

}  // namespace
