// The names a save chooser proposes for downloads, and the progress line.
#include "platform/core/DownloadNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/core/Text.h"

using platform::sanitize_download_name;

TEST(DownloadNames, HostileNamesBecomeAPlainNameInTheChosenFolder) {
    const std::string long_name = std::string(296, 'a') + ".txt";
    std::string long_chinese;
    for (int i = 0; i < 300; ++i) {
        long_chinese += "文";
    }
    struct Case {
        std::string proposed;
        std::string expected;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../.bashrc", "bashrc"},
        {"..\\..\\evil.exe", "evil.exe"},
        {"/etc/passwd", "passwd"},
        {"dir/", "下载"},
        // A reserved device name elsewhere, an ordinary file name here.
        {"CON", "CON"},
        {"...", "下载"},
        {".", "下载"},
        {"", "下载"},
        {" .hidden. ", "hidden"},
        {"a\x01"
         "b\nc\x7f"
         "d\t.txt",
         "abcd.txt"},
        {"x\xc2\x85y.txt", "xy.txt"},
        {"bad\xff.txt", "bad\xef\xbf\xbd.txt"},
        {"年度报告.xlsx", "年度报告.xlsx"},
        {long_name, std::string(240, 'a') + ".txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sanitize_download_name(c.proposed), c.expected) << c.proposed;
    }

    // Cut on a character boundary, short enough that the engine's
    // temporary name still fits in 255 bytes.
    const std::string cut = sanitize_download_name(long_chinese + ".txt");
    EXPECT_LE(cut.size() + platform::kPartialDownloadSuffix.size(), 255u);
    EXPECT_TRUE(platform::utf8_valid(cut));
    EXPECT_TRUE(platform::ends_with(cut, ".txt"));
    EXPECT_EQ(sanitize_download_name(long_chinese).size(), 243u);
}

// 82 Chinese characters are 246 bytes: the name itself fits a file system,
// the engine's temporary name beside it does not.
TEST(DownloadNames, EveryNameLeavesRoomForTheTemporaryName) {
    auto chinese = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += "报";
        }
        return s;
    };
    struct Case {
        std::string name;
        std::size_t expected_bytes;
    } cases[] = {
        {chinese(81), 243},
        {chinese(82), 243},
        {chinese(80) + ".pdf", 244},
        {chinese(82) + ".pdf", 244},
        {std::string(244, 'x'), 244},
        {std::string(245, 'x'), 244},
        {std::string(250, 'x') + ".tar.gz", 244},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        const std::string fitted = platform::fit_download_name(c.name);
        EXPECT_EQ(fitted.size(), c.expected_bytes);
        EXPECT_TRUE(platform::utf8_valid(fitted));
        EXPECT_EQ(sanitize_download_name(c.name), fitted);
        if (c.name.size() <= platform::kMaxDownloadNameBytes) {
            EXPECT_EQ(fitted, c.name);
        }
    }
    EXPECT_TRUE(platform::ends_with(platform::fit_download_name(chinese(82) + ".pdf"), ".pdf"));
    EXPECT_TRUE(
        platform::ends_with(platform::fit_download_name(std::string(250, 'x') + ".tar.gz"), ".gz"));
}

TEST(DownloadNames, ProgressShowsSizesAndSpeed) {
    struct Case {
        // A total of 0 drops the "/ total" part, and a speed of 0 drops the speed.
        std::uint64_t received, total, speed;
        const char* expected;
    } cases[] = {
        {100, 0, 0, "100 字节"},
        {1536, 3u << 20, 250u << 10, "1.5 KB / 3.0 MB，250 KB/秒"},
        {5ull << 30, 0, 12u << 20, "5.0 GB，12 MB/秒"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::download_progress_text(c.received, c.total, c.speed), c.expected);
    }
}

// A name taken gets the first free number before its extension, as other
// browsers number a second download of the same name.
TEST(DownloadNames, ATakenNameIsNumberedBeforeItsExtension) {
    std::string long_chinese;
    for (int i = 0; i < 85; ++i) {
        long_chinese += "文";  // 255 bytes
    }
    struct Case {
        std::string name;
        std::set<std::string> taken;
        std::string expected;
    } cases[] = {
        {"report.pdf", {}, "report.pdf"},
        {"report.pdf", {"report.pdf"}, "report (1).pdf"},
        {"report.pdf", {"report.pdf", "report (1).pdf", "report (2).pdf"}, "report (3).pdf"},
        {"README", {"README"}, "README (1)"},
        {"photos.tar.gz", {"photos.tar.gz"}, "photos (1).tar.gz"},
        {"a.b.c.txt", {"a.b.c.txt"}, "a.b.c (1).txt"},
        // An "extension" too long to be one is part of the name.
        {"x." + std::string(20, 'e'),
         {"x." + std::string(20, 'e')},
         "x." + std::string(20, 'e') + " (1)"},
        // Never so long that the engine's temporary name would not fit, and
        // never cut inside a character.
        {long_chinese, {long_chinese}, long_chinese.substr(0, 240) + " (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = platform::unique_download_name(
            c.name, [&](const std::string& n) { return c.taken.count(n) > 0; });
        EXPECT_EQ(name, c.expected);
        EXPECT_LE(name.size(), platform::kMaxDownloadNameBytes);
        EXPECT_TRUE(platform::utf8_valid(name));
    }
    // Every number taken: the last one tried, not an endless search.
    EXPECT_EQ(platform::unique_download_name("f.txt", [](const std::string&) { return true; }),
              "f (9999).txt");
}
