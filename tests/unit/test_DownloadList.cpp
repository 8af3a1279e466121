// The list of downloads kept across runs: what a write gives back, what a
// damaged file gives, and the bound on its length.
#include "platform/core/DownloadList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "tests/support/core/TestFiles.h"

using platform::DownloadList;
using platform::DownloadListEntry;
using State = DownloadListEntry::State;

namespace {

// Format writes an entry as one line of tab-separated fields, so a tab, newline or backslash
// inside a field must be escaped or it would split the line. The records carry all three, along
// with an empty address, time 0 and the largest 64-bit size.
TEST(DownloadList, WhatIsWrittenReadsBackFieldForField) {
    const std::vector<DownloadListEntry> records = {
        {State::Finished, 1700000000, 123456, "https://a.test/f.zip", "/home/u/下载/f.zip"},
        {State::Failed, 1, 0, "http://b.test/?q=\t\\x", "/home/u/with\ttab\nand break\\.bin"},
        {State::Cancelled, 0, 18446744073709551615ull, "", "/x"},
    };
    // Comparing whole vectors checks the order and number of the records too, not only their
    // fields.
    EXPECT_EQ(DownloadList::parse(DownloadList::format(records)), records);
}

TEST(DownloadList, ALineThatCannotBeReadIsLeftOutAndAForeignFileGivesNothing) {
    // The fields are state, time, size, address and path, in that order.
    const std::string good = "0\t5\t10\thttp://ok.test/\t/ok";
    struct Case {
        const char* what;
        std::string text;
        // In the damaged-line cases the good line comes after the bad one, so a count of 1 shows
        // that parse went on past the damage.
        std::size_t kept;
    } cases[] = {
        {"every line good", "tarnel downloads 1\n" + good + "\n" + good + "\n", 2},
        {"no header", good + "\n", 0},
        {"another header", "tarnel downloads 2\n" + good + "\n", 0},
        {"empty", "", 0},
        {"a state not known", "tarnel downloads 1\n3\t5\t10\tu\t/p\n" + good, 1},
        {"a field missing", "tarnel downloads 1\n0\t5\t10\t/p\n" + good, 1},
        {"a field too many", "tarnel downloads 1\n0\t5\t10\tu\t/p\tx\n" + good, 1},
        {"a relative path", "tarnel downloads 1\n0\t5\t10\tu\tp\n" + good, 1},
        {"a size that is no number", "tarnel downloads 1\n0\t5\t1x\tu\t/p\n" + good, 1},
        {"a broken escape", "tarnel downloads 1\n0\t5\t10\tu\\q\t/p\n" + good, 1},
        {"no UTF-8", "tarnel downloads 1\n0\t5\t10\t\xff\t/p\n" + good, 1},
        {"junk", std::string("\x00\x01\x02tarnel", 9), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DownloadList::parse(c.text).size(), c.kept);
    }
}

TEST(DownloadList, TheNewestRecordsAreKeptWithinTheBound) {
    std::vector<DownloadListEntry> records;
    // Time equals the index, so the times of the survivors tell which records were dropped.
    for (std::size_t i = 0; i < DownloadList::kMaxRecords + 20; ++i) {
        records.push_back({State::Finished, static_cast<std::int64_t>(i), i, "u", "/p"});
    }
    const auto back = DownloadList::parse(DownloadList::format(records));
    ASSERT_EQ(back.size(), DownloadList::kMaxRecords);
    // Records go in oldest first and the excess is cut from the front: times 0 to 19 go, and 20
    // becomes the first.
    EXPECT_EQ(back.front().time, 20);
    EXPECT_EQ(back.back().time, static_cast<std::int64_t>(DownloadList::kMaxRecords + 19));
}

TEST(DownloadList, AFileIsReplacedWholeOrLeftAsItWas) {
    const std::string folder = test_support::make_test_folder("downloads");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/downloads.txt";
    // The folder is new, so there is no file yet; load answers that with an empty list.
    EXPECT_TRUE(DownloadList::load(path).empty());
    const std::vector<DownloadListEntry> one = {{State::Finished, 1, 2, "u", "/p"}};
    ASSERT_TRUE(DownloadList::save(path, one));
    EXPECT_EQ(DownloadList::load(path), one);
    // The folder "gone" does not exist, and save reports failure instead of creating it.
    EXPECT_FALSE(DownloadList::save(folder + "/gone/downloads.txt", one));
    std::filesystem::remove_all(folder);
}

}  // namespace
