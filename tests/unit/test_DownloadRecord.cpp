// The record of downloads under way, and what a start removes of the files
// a run that ended at once left of them (tests/ui/test_WebBrowserDownloads.cpp
// kills a real one).
#include "platform/core/DownloadRecord.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "tests/support/core/TestFiles.h"

namespace {

using platform::DownloadRecord;
using Entry = DownloadRecord::Entry;

// A folder is listed in no set order, so the names are sorted to let whole lists be compared with
// ==.
std::vector<std::string> sorted_names(const std::string& folder) {
    std::vector<std::string> names = test_support::folder_entries(folder);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DownloadRecordFile, WhatIsWrittenIsReadBack) {
    // An entry is a path and two groups of three numbers, one for each of the engine's two files;
    // numbers left out here are zero and must come back as zero. The second path holds a space, a
    // percent sign, a tab and a newline, which would break the line apart if written raw.
    const std::vector<Entry> entries = {
        {"/home/a/下载/报告.pdf", {2049, 77, 1799120452230173032}, {2049, 78, 1}},
        {"/tmp/with space/100%\tand\nlines.bin", {1, 2}, {}},
        {"/x", {}, {}},
    };
    // Each line ends in a newline, the header's included, so three entries give the four counted
    // below.
    const std::string text = DownloadRecord::encode(entries);
    // One line a download, whatever its path holds.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    std::vector<Entry> read;
    ASSERT_TRUE(DownloadRecord::decode(text, read));
    EXPECT_EQ(read, entries);

    const std::string folder = test_support::make_test_folder("download-record");
    {
        // The inner scope ends this object before another opens the same file, so what is read
        // back can only have come from the disk.
        DownloadRecord record(folder + "/record");
        record.add("/tmp/a.bin");
        record.add("/tmp/b.bin");
        record.remove("/tmp/a.bin");
    }
    // The constructor reads the file; no separate load call is needed before asking for entries.
    DownloadRecord again(folder + "/record");
    // This must stop the test on failure, since the next line indexes the first entry.
    ASSERT_EQ(again.entries().size(), 1u);
    EXPECT_EQ(again.entries()[0].path, "/tmp/b.bin");
    again.remove("/tmp/b.bin");
    // No downloads under way, no file.
    EXPECT_FALSE(platform::file_exists(folder + "/record"));
}

// Unlike the download list, which skips a bad line, one bad line here makes decode refuse the
// whole text. A half-understood record must not decide which files are deleted.
TEST(DownloadRecordFile, AnythingElseIsNoRecord) {
    const std::string header = "tarnel-downloads 1\n";
    // A valid line is an absolute escaped path and six unsigned numbers, with single spaces
    // between them and a newline at the end. The cases break this in turn: a missing final
    // newline, a seventh number, a relative or empty path, a doubled space, a minus sign, a cut or
    // non-hex escape, a raw tab. 99999999999999999999 is above 18446744073709551615, the most 64
    // bits hold.
    const char* cases[] = {
        "",
        "tarnel-downloads 2\n",
        "tarnel-downloads 1",
        "tarnel-downloads 1\n/a 1 2 3 4 5 6",
        "tarnel-downloads 1\n/a 1 2 3 4 5 6 7\n",
        "tarnel-downloads 1\n/a 1 2 3 4 5 6 7\n",
        "tarnel-downloads 1\nrelative 1 2 3 4 5 6\n",
        "tarnel-downloads 1\n 1 2 3 4 5 6\n",
        "tarnel-downloads 1\n/a  1 2 3 4 5 6\n",
        "tarnel-downloads 1\n/a -1 2 3 4 5 6\n",
        "tarnel-downloads 1\n/a 1 2 3 4 5 99999999999999999999\n",
        "tarnel-downloads 1\n/a%4 1 2 3 4 5 6\n",
        "tarnel-downloads 1\n/a%zz 1 2 3 4 5 6\n",
        "tarnel-downloads 1\n/a\t 1 2 3 4 5 6\n",
        "tarnel-downloads 1\n\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // The vector starts with an entry, so finding it empty proves that a failed decode clears
        // its output.
        std::vector<Entry> read{{"/left/over", {}, {}}};
        EXPECT_FALSE(DownloadRecord::decode(text, read));
        EXPECT_TRUE(read.empty());
    }
    std::vector<Entry> read;
    // A header alone is a valid record of no downloads, so the return value, not an empty vector,
    // tells success from failure.
    EXPECT_TRUE(DownloadRecord::decode(header, read));
    EXPECT_TRUE(read.empty());
}

// What a start removes: the engine's two files of a recorded download while
// they are the very files it made, the empty one still empty; nothing else.
TEST(DownloadRecordCleaning, OnlyTheFilesTheEngineMadeGo) {
    const std::string folder = test_support::make_test_folder("leftovers");
    // Opening an existing file this way truncates and rewrites it in place. Putting "mine" into
    // the empty file therefore keeps it the same file, and only its size gives the change away.
    auto put = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    struct Case {
        const char* name;
        // Done after the files are noted, before the start.
        std::function<void(const std::string& path, const std::string& partial)> then;
        // Without note_files the entry holds the path alone, and a path is not enough to delete
        // by: both files stay.
        bool noted;
        // Names expected to remain, besides the two unrecorded files that are added to every case
        // below.
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"as the crash left them", nullptr, true, {}},
        {"the engine's files not known yet", nullptr, false, {"f.bin", "f.bin.wkdownload"}},
        {"someone wrote into the empty file",
         [&](const std::string& path, const std::string&) { put(path, "mine"); },
         true,
         {"f.bin"}},
        {"someone put other files in their places",
         [&](const std::string& path, const std::string& partial) {
             // Deleting first makes the later put create new files under the old names. The new
             // f.bin is empty like the old one, so name and size cannot tell them apart.
             platform::delete_file(path);
             platform::delete_file(partial);
             put(path, "");
             put(partial, "part of mine");
         },
         true,
         {"f.bin", "f.bin.wkdownload"}},
        {"links in their places",
         [&](const std::string& path, const std::string& partial) {
             // The noted files live on under other names and the links lead to them. A check that
             // followed links would find the very files it noted, so the links themselves must be
             // looked at.
             const std::string kept = folder + "/kept";
             std::filesystem::rename(path, kept);
             std::filesystem::rename(partial, kept + ".part");
             std::filesystem::create_symlink(kept, path);
             std::filesystem::create_symlink(kept + ".part", partial);
         },
         true,
         {"f.bin", "f.bin.wkdownload", "kept", "kept.part"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave files and links behind, so each case starts from an empty folder.
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(platform::create_folder(folder));
        const std::string path = folder + "/f.bin";
        const std::string partial = path + ".wkdownload";
        // The state during a download: an empty file holds the final name while the bytes gather
        // in the one beside it.
        put(path, "");
        put(partial, std::string(5000, 'p'));
        // Someone's files beside them, never recorded.
        put(folder + "/other.bin", "");
        put(folder + "/other.bin.wkdownload", "x");
        const std::string file = folder + "/record";
        {
            // This object and next_start stand for two runs of the program; the first must be gone
            // before the second reads the file.
            DownloadRecord run(file);
            run.add(path);
            if (c.noted) {
                // Noting comes after both files exist and the path was added, since it records
                // which files are there under those names.
                ASSERT_TRUE(run.note_files(path));
            }
        }
        if (c.then) {
            c.then(path, partial);
        }
        // Opening the record only reads it; files are removed by the separate call that follows.
        DownloadRecord next_start(file);
        next_start.clean_leftovers();
        std::vector<std::string> expected = c.left;
        expected.insert(expected.end(), {"other.bin", "other.bin.wkdownload"});
        std::sort(expected.begin(), expected.end());
        // The record file lies in this folder too and is not among the expected names, so this
        // also checks that it was removed.
        EXPECT_EQ(sorted_names(folder), expected);
        // The entry is dropped even where its files were left alone, so a later start does not
        // judge them again.
        EXPECT_TRUE(next_start.entries().empty());
    }
}

}  // namespace
