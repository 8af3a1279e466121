/*
 * Checks the record lists, closed-page bin, paging and time conversions of CURLRecords. The list
 * tests fill a local CURLRecords, through AddClosedPage or by writing its vectors directly, and
 * then compare both the public answers and the stored order. Two ways of counting closed pages run
 * through them: positions in m_arrClosed go from the oldest entry, public indexes from the newest.
 * The paging and time tests call static functions, and the time tests first pin the process time
 * zone, because the conversions go through local time. One test reads the shared theRecords
 * instead, under its lock.
 */
#include "common/CURLRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A POSIX zone rule, so the results do not depend on the zone files of the machine. The sign
// counts westwards: CET-1 is one hour ahead of UTC. Summer time runs from the last Sunday of
// March, at the default 02:00, to the last Sunday of October at 03:00 summer time; both changes
// fall at 01:00 UTC.
const char* const kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets TZ for one test and puts the process's value (or its absence) back.
class ScopedTimeZone {
  public:
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // not survive the change. tzset makes the C library take up the new zone at once.
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    // An absent TZ is removed again rather than set to an empty string, which the C library would
    // treat as a different setting. The second tzset is needed so that later tests do not keep
    // running in this zone.
    ~ScopedTimeZone() {
        if (m_old) {
            setenv("TZ", m_old->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore the environment a second time, possibly after another test had set its
    // own zone.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<std::string> m_old;
};

// Turns Unix seconds into 100-nanosecond ticks since 1601, which lie 11,644,473,600 seconds before
// 1970; t = 0 gives 116,444,736,000,000,000. The offset is added while the value is still signed,
// so times before 1970 work too, down to 1601. An earlier time would wrap round in the cast.
std::uint64_t file_time_of(std::int64_t unixSeconds) {
    return static_cast<std::uint64_t>(unixSeconds + 11'644'473'600) * 10'000'000;
}

// Reads through the public index, so the result is the reverse of m_arrClosed. It does not skip
// entries as ListClosedPages does: a record with an empty address would show up here as an empty
// string.
std::vector<std::string> closed_urls_newest_first(const CURLRecords& records) {
    std::vector<std::string> urls;
    for (int i = 0; i < static_cast<int>(records.m_arrClosed.size()); ++i) {
        urls.push_back(records.GetClosedPageURL(i));
    }
    return urls;
}

// Searches ---------------------------------------------------------------

TEST(CURLRecordsFind, AllThreeListsMatchExactlyAndReturnTheFirstHit) {
    // Positions 0 and 2 hold the same address on purpose, so a search that ran from the end would
    // answer 2 instead of 0. The vectors are filled directly because AddClosedPage would merge the
    // two.
    const std::vector<CURLItem> list = {
        {"A", "http://example.com/", 1},
        {"B", "http://Example.com/Page", 2},
        {"C", "http://example.com/", 3},
    };
    struct Case {
        const char* url;
        int expected;
    };
    const Case cases[] = {
        {"http://example.com/", 0},       // first of two equal addresses
        {"http://Example.com/Page", 1},   //
        {"http://example.com/page", -1},  // letter case counts
        {"http://example.com", -1},       // no normalisation of a trailing slash
        {"http://example.com/ ", -1},     //
        {"", -1},
    };

    CURLRecords records;
    records.m_arrHistory = list;
    records.m_arrBookmarks = list;
    records.m_arrClosed = list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(records.FindHistoryURL(c.url), c.expected);
        EXPECT_EQ(records.FindBookmarkURL(c.url), c.expected);
        EXPECT_EQ(records.FindClosedPage(c.url), c.expected);
    }
}

// The wanted address sits at position 0, 1 and 2 of its list in turn, so an answer taken from
// another list would show as a wrong number and not only as a miss.
TEST(CURLRecordsFind, EachSearchLooksOnlyInItsOwnList) {
    CURLRecords records;
    records.m_arrHistory = {{"", "http://history/"}};
    records.m_arrBookmarks = {{"", "http://other/"}, {"", "http://bookmark/"}};
    records.m_arrClosed = {{"", "http://other/"}, {"", "http://other2/"}, {"", "http://closed/"}};

    EXPECT_EQ(records.FindHistoryURL("http://history/"), 0);
    EXPECT_EQ(records.FindHistoryURL("http://bookmark/"), -1);
    EXPECT_EQ(records.FindBookmarkURL("http://bookmark/"), 1);
    EXPECT_EQ(records.FindBookmarkURL("http://closed/"), -1);
    // FindClosedPage answers with the position in m_arrClosed, not the public index: this entry is
    // the newest, so its public index would be 0. The result must not be handed to
    // GetClosedPageURL or RemoveClosedPage as it stands.
    EXPECT_EQ(records.FindClosedPage("http://closed/"), 2);
    EXPECT_EQ(records.FindClosedPage("http://history/"), -1);
}

// The recycle bin ----------------------------------------------------------

TEST(CURLRecordsClosed, PublicIndexZeroIsTheMostRecentlyClosed) {
    // New entries go to the back of the vector, and public index i stands for position size - 1 -
    // i. With three entries, index 0 is m_arrClosed[2]. AddClosedPage returns the public index of
    // the new entry, hence 0 after each call.
    CURLRecords records;
    EXPECT_EQ(records.AddClosedPage({"One", "http://one/", 10}), 0);
    EXPECT_EQ(records.AddClosedPage({"Two", "http://two/", 20}), 0);
    EXPECT_EQ(records.AddClosedPage({"Three", "http://three/", 30}), 0);

    EXPECT_EQ(closed_urls_newest_first(records),
              (std::vector<std::string>{"http://three/", "http://two/", "http://one/"}));
    EXPECT_EQ(records.m_arrClosed.front().m_strURL, "http://one/");
}

// The earlier record is taken out and the new one appended, not updated in place: the address
// moves from position 0 to position 2, and B and C move down by one. This keeps an address from
// filling the bin with repeats.
TEST(CURLRecordsClosed, ClosingAnAddressAgainKeepsOneNewestEntryWithTheLaterTitleAndTime) {
    CURLRecords records;
    records.AddClosedPage({"Old title", "http://a/", 100});
    records.AddClosedPage({"B", "http://b/", 200});
    records.AddClosedPage({"C", "http://c/", 300});
    EXPECT_EQ(records.AddClosedPage({"New title", "http://a/", 400}), 0);

    const std::vector<CURLItem> expected = {
        {"B", "http://b/", 200},
        {"C", "http://c/", 300},
        {"New title", "http://a/", 400},
    };
    EXPECT_EQ(records.m_arrClosed, expected);
    EXPECT_EQ(records.GetClosedPageURL(0), "http://a/");
}

TEST(CURLRecordsClosed, BlankAndEmptyAddressesAreNeverRecorded) {
    struct Case {
        const char* url;
        int expected;
    };
    // The blank page is recognised in any letter case, unlike the searches, which compare exactly.
    // No blanks are trimmed first, so the address with a leading space is recorded as given.
    const Case cases[] = {
        {"", -1},
        {"about:blank", -1},
        {"ABOUT:BLANK", -1},
        {"About:Blank", -1},
        // Only the whole address is compared, so near misses are real pages.
        {"about:blank#top", 0},
        {" about:blank", 0},
        {"about:blan", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CURLRecords records;
        records.AddClosedPage({"Kept", "http://kept/", 1});
        EXPECT_EQ(records.AddClosedPage({"t", c.url, 2}), c.expected);
        // A refusal must also leave the list untouched; the entry added beforehand shows that
        // nothing was removed or replaced on the way.
        if (c.expected < 0) {
            EXPECT_EQ(records.m_arrClosed, (std::vector<CURLItem>{{"Kept", "http://kept/", 1}}));
        } else {
            EXPECT_EQ(records.GetClosedPageURL(0), c.url);
            EXPECT_EQ(records.m_arrClosed.size(), 2u);
        }
    }
}

TEST(CURLRecordsClosed, AddressesDifferingOnlyInCaseAreTwoRecords) {
    CURLRecords records;
    records.AddClosedPage({"lower", "http://site/page", 1});
    records.AddClosedPage({"upper", "http://site/PAGE", 2});

    ASSERT_EQ(records.m_arrClosed.size(), 2u);
    EXPECT_EQ(records.FindClosedPage("http://site/page"), 0);
    EXPECT_EQ(records.FindClosedPage("http://site/PAGE"), 1);
}

TEST(CURLRecordsClosed, GetClosedPageURLOutOfRangeIsEmpty) {
    CURLRecords records;
    EXPECT_EQ(records.GetClosedPageURL(0), "");
    records.AddClosedPage({"A", "http://a/", 1});
    records.AddClosedPage({"B", "http://b/", 2});

    // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end. The
    // extreme values need the range check to come before the index is mirrored: 2 - 1 - INT_MIN
    // does not fit in an int.
    for (int i : {-1, 2, 3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records.GetClosedPageURL(i), "");
    }
    EXPECT_EQ(records.GetClosedPageURL(1), "http://a/");
}

TEST(CURLRecordsClosed, RemoveTakesThePublicIndexAndIgnoresIndexesOutOfRange) {
    CURLRecords records;
    for (const char* url : {"http://1/", "http://2/", "http://3/", "http://4/"}) {
        records.AddClosedPage({"", url, 0});
    }
    // Index 1 is the second newest, here address 3. The later entries then close up, so every
    // removal changes what the following indexes mean.
    records.RemoveClosedPage(1);
    EXPECT_EQ(closed_urls_newest_first(records),
              (std::vector<std::string>{"http://4/", "http://2/", "http://1/"}));

    records.RemoveClosedPage(-1);
    // Three entries are left, so 3 is just past the end.
    records.RemoveClosedPage(3);
    records.RemoveClosedPage(std::numeric_limits<int>::max());
    EXPECT_EQ(records.m_arrClosed.size(), 3u);

    records.RemoveClosedPage(0);
    // After index 0 has taken address 4, the public order is 2, 1, so index 1 now means address 1
    // and address 2 remains.
    records.RemoveClosedPage(1);
    EXPECT_EQ(closed_urls_newest_first(records), (std::vector<std::string>{"http://2/"}));
}

TEST(CURLRecordsClosed, RemoveByAddressTakesExactlyThatEntry) {
    CURLRecords records;
    for (const char* url : {"http://1/", "http://2/", "http://3/"}) {
        records.AddClosedPage({"", url, 0});
    }
    // The result tells whether an entry was removed, so the same call gives false the second time.
    // The match is exact, letter case included.
    EXPECT_TRUE(records.RemoveClosedPageURL("http://2/"));
    EXPECT_FALSE(records.RemoveClosedPageURL("http://2/"));
    EXPECT_FALSE(records.RemoveClosedPageURL("HTTP://3/"));
    EXPECT_FALSE(records.RemoveClosedPageURL(""));
    EXPECT_EQ(closed_urls_newest_first(records),
              (std::vector<std::string>{"http://3/", "http://1/"}));
}

TEST(CURLRecordsClosed, ListingIsNewestFirstSkipsEmptyAddressesAndNamesUntitledPages) {
    CURLRecords records;
    records.AddClosedPage({"First", "http://first/", 1});
    records.AddClosedPage({"", "http://untitled/", 2});
    // Only a direct fill can put an empty address in the list; it is still never shown.
    records.m_arrClosed.push_back({"Ghost", "", 3});
    records.AddClosedPage({"Last", "http://last/", 4});

    // The vector now holds First, untitled, Ghost, Last, which makes the public indexes Last 0,
    // Ghost 1, untitled 2 and First 3. The three entries therefore carry 0, 2 and 3: a position in
    // the listing is not an index for GetClosedPageURL once something was skipped.
    const std::vector<CURLRecords::ClosedPageEntry> entries = records.ListClosedPages();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].title, "Last");
    EXPECT_EQ(entries[1].title, "无标题");
    EXPECT_EQ(entries[2].title, "First");

    // Each entry's index leads back to its own record, past the skipped one,
    // and carries that record's address.
    EXPECT_EQ(records.GetClosedPageURL(entries[0].index), "http://last/");
    EXPECT_EQ(records.GetClosedPageURL(entries[1].index), "http://untitled/");
    EXPECT_EQ(records.GetClosedPageURL(entries[2].index), "http://first/");
    EXPECT_EQ(entries[0].url, "http://last/");
    EXPECT_EQ(entries[1].url, "http://untitled/");
    EXPECT_EQ(entries[2].url, "http://first/");

    // The stored title stays empty: the placeholder is for display only.
    EXPECT_EQ(records.m_arrClosed[records.FindClosedPage("http://untitled/")].m_strTitle, "");
}

TEST(CURLRecordsClosed, ListingAnEmptyBinGivesNothing) {
    CURLRecords records;
    EXPECT_TRUE(records.ListClosedPages().empty());
    records.m_arrClosed.push_back({"Only ghosts", "", 1});
    EXPECT_TRUE(records.ListClosedPages().empty());
}

// Relies on no earlier test in the same process having put anything into the shared instance. The
// lock is held until the test ends.
TEST(CURLRecordsGlobal, TheProgramInstanceStartsEmpty) {
    auto lock = theRecords.Lock();
    EXPECT_TRUE(theRecords.m_arrHistory.empty());
    EXPECT_TRUE(theRecords.m_arrVisited.empty());
    EXPECT_TRUE(theRecords.m_arrBookmarks.empty());
    EXPECT_TRUE(theRecords.m_arrClosed.empty());
    // The stored page numbers start at 0, although GetPageRange gives page 1 even for an empty
    // list.
    EXPECT_EQ(theRecords.m_nHistoryPage, 0);
    EXPECT_EQ(theRecords.m_nHistoryPages, 0);
    EXPECT_EQ(theRecords.m_nBookmarkPage, 0);
    EXPECT_EQ(theRecords.m_nBookmarkPages, 0);
}

// Paging -----------------------------------------------------------------

TEST(CURLRecordsPaging, CountPages) {
    // A started hundred counts as a page: 100 records fill one, 101 need two. The result does not
    // drop below 1, even for zero or a negative count.
    const std::pair<int, int> cases[] = {
        {0, 1},   {1, 1},   {99, 1},  {100, 1}, {101, 2},
        {199, 2}, {200, 2}, {201, 3}, {250, 3}, {-5, 1},
    };
    for (const auto& [n, pages] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CURLRecords::CountPages(n), pages);
    }
}

TEST(CURLRecordsPaging, PageRangeFollowsTheHundredRecordRuleAndClampsThePage) {
    struct Case {
        int n;
        int p;
        int page;
        int first;
        int end;
    };
    // The range is half open: first is (page - 1) * 100 and end is one past the last record, cut
    // to the count. For 250 records, page 3 runs from 200 to 250, which is 50 records. A page
    // outside the list is moved to the nearest one that exists, and the page used is returned with
    // the range.
    const Case cases[] = {
        {250, 3, 3, 200, 250},  //
        {250, 1, 1, 0, 100},    //
        {250, 2, 2, 100, 200},  //
        {0, 1, 1, 0, 0},        // an empty list still has an empty first page
        {100, 1, 1, 0, 100},    //
        {101, 2, 2, 100, 101},  //
        {250, 0, 1, 0, 100},    // below the first page
        {250, -7, 1, 0, 100},   //
        {250, 4, 3, 200, 250},  // past the last page
        {100, 2, 1, 0, 100},    //
        {0, 5, 1, 0, 0},        //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " p=" << c.p);
        const CURLRecords::PageRange range = CURLRecords::GetPageRange(c.n, c.p);
        EXPECT_EQ(range.page, c.page);
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.end, c.end);
    }
}

// Times ------------------------------------------------------------------

TEST(CURLRecordsTime, FormatVisitTimeUsesLocalTime) {
    struct Case {
        const char* tz;
        std::int64_t t;
        const char* expected;
    };
    const Case cases[] = {
        {"UTC0", 0, "70-01-01 00:00"},
        {kCentralEurope, 0, "70-01-01 01:00"},
        {kCentralEurope, 1236258420, "09-03-05 14:07"},  // 13:07 UTC, winter time
        {kCentralEurope, 1246449600, "09-07-01 14:00"},  // 12:00 UTC, summer time
        {"UTC0", 1236258459, "09-03-05 13:07"},          // seconds are not shown
        {"UTC0", -1, "69-12-31 23:59"},
        {"UTC0", 4102444800, "00-01-01 00:00"},  // 2100: the year has two digits
        // No calendar year fits in a tm.
        {"UTC0", std::numeric_limits<std::int64_t>::max(), ""},
        {"UTC0", std::numeric_limits<std::int64_t>::min(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tz << " t=" << c.t);
        // Built anew for each case, so the zone is in force for the call below and is put back
        // before the next case starts.
        ScopedTimeZone tz(c.tz);
        EXPECT_EQ(CURLRecords::FormatVisitTime(c.t), c.expected);
    }
}

TEST(CURLRecordsTime, FileTimeRoundTripsInUTC) {
    ScopedTimeZone tz("UTC0");
    // The lowest value, -2208988800, is the first second of 1900, the earliest time accepted in
    // UTC. The value -1 is missing because it throws.
    for (std::int64_t t :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{1236258420}, std::int64_t{4102444800},
          std::int64_t{-2208988800}, std::int64_t{-86400}}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(CURLRecords::TimeFromFileTime(file_time_of(t)), t);
        // Ticks below a second are dropped, never rounded up.
        EXPECT_EQ(CURLRecords::TimeFromFileTime(file_time_of(t) + 9'999'999), t);
    }
}

TEST(CURLRecordsTime, FileTimeRoundTripsAcrossDaylightSavingChanges) {
    ScopedTimeZone tz(kCentralEurope);
    // Summer time in 2009 began at 01:00 UTC on 29 March and ended at 01:00 UTC
    // on 25 October.
    const std::int64_t springForward = 1238288400;
    // The clock shows 02:00 to 03:00 twice on this day, from fallBack - 3600 up to fallBack +
    // 3600. The times tested are the last second before that span and the first one after it,
    // where local time still names a single instant.
    const std::int64_t fallBack = 1256432400;
    for (std::int64_t t : {springForward - 1, springForward, springForward + 3600, fallBack - 3601,
                           fallBack + 3600, std::int64_t{1246449600}, std::int64_t{1236258420}}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(CURLRecords::TimeFromFileTime(file_time_of(t)), t);
    }
}

TEST(CURLRecordsTime, FileTimeInTheRepeatedHourGivesOneOfItsTwoInstants) {
    ScopedTimeZone tz(kCentralEurope);
    // 00:30 UTC on 25 October 2009 is 02:30 summer time; 02:30 winter time,
    // an hour later, reads the same on the clock.
    const std::int64_t t = 1256430600;
    const std::int64_t result = CURLRecords::TimeFromFileTime(file_time_of(t));
    EXPECT_TRUE(result == t || result == t + 3600) << result;
    // Both possible instants read the same on the local clock, so this holds whichever one was
    // returned.
    EXPECT_EQ(CURLRecords::FormatVisitTime(result), "09-10-25 02:30");
}

TEST(CURLRecordsTime, FileTimeBeforeLocalYear1900GivesZero) {
    {
        ScopedTimeZone tz("UTC0");
        // Zero stands for a time that is too early, but it is also the proper result for the start
        // of 1970, so a caller cannot tell the two apart.
        EXPECT_EQ(CURLRecords::TimeFromFileTime(0), 0);  // 1 January 1601
        EXPECT_EQ(CURLRecords::TimeFromFileTime(file_time_of(-2208988801)), 0);
        EXPECT_EQ(CURLRecords::TimeFromFileTime(file_time_of(-2208988800)), -2208988800);
    }
    {
        // The year is the local one: 23:30 UTC on the last day of 1899 is
        // already 1900 an hour east.
        ScopedTimeZone tz(kCentralEurope);
        // This is 00:30 on 1 January 1900 local time. The value in the next check is 22:59:59 UTC,
        // or 23:59:59 local time, still in 1899, and gives 0.
        EXPECT_EQ(CURLRecords::TimeFromFileTime(file_time_of(-2208990600)), -2208990600);
        EXPECT_EQ(CURLRecords::TimeFromFileTime(file_time_of(-2208992401)), 0);
    }
}

TEST(CURLRecordsTime, FileTimeThatMktimeReportsAsMinusOneThrows) {
    // One second before 1970 UTC is indistinguishable from mktime's failure
    // value, so it is refused like any other time mktime cannot give.
    ScopedTimeZone tz("UTC0");
    // Only the conversion from a file time has this gap; FormatVisitTime shows -1 as 69-12-31
    // 23:59. The second before it, -2, converts normally.
    EXPECT_THROW(CURLRecords::TimeFromFileTime(file_time_of(-1)), std::invalid_argument);
    EXPECT_NO_THROW(CURLRecords::TimeFromFileTime(file_time_of(-2)));
}

}  // namespace
