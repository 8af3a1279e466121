// The sites allowed to open windows without a click: which texts are
// origins, what a file (damaged ones included) reads as, that a choice is
// kept across a restart, and what a write that fails leaves.
#include "platform/core/PopupSites.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "tests/support/core/TestFiles.h"

namespace {

using platform::PopupSites;
using namespace std::string_literals;

TEST(PopupSites, OnlyAnOriginAsTheBrowserWritesItIsOne) {
    struct Case {
        const char* text;
        bool origin;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", true},
        {"https://example.com:443", true},
        {"https://sub.example-site.cn:8443", true},
        {"http://[::1]:80", true},
        {"http://my_host:1", true},
        {"http://example.com:65535", true},
        {"http://example.com", false},  // no port
        {"http://example.com:", false},
        {"http://example.com:0", false},
        {"http://example.com:65536", false},
        {"http://example.com:080", false},  // a port is written without zeros
        {"http://Example.com:80", false},   // hosts are in lower case
        {"ftp://example.com:21", false},
        {"file:///home:1", false},
        {"https://:443", false},
        {"https://exa mple.com:443", false},
        {"https://example.com:443/", false},  // no path
        {"https://user@example.com:443", false},
        {"http://[::1:80", false},
        {"http://[zz]:80", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PopupSites::is_origin(c.text), c.origin) << c.text;
    }
}

TEST(PopupSites, AFileReadsAsItsOriginsEachOnceInItsOrder) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> origins;
    };
    const Case cases[] = {
        {"written by the browser",
         PopupSites::serialize({"http://a.cn:80", "https://b.cn:443"}),
         {"http://a.cn:80", "https://b.cn:443"}},
        {"empty", "", {}},
        {"blanks and CR around lines",
         "  http://a.cn:80 \r\n\thttps://b.cn:443\r\n",
         {"http://a.cn:80", "https://b.cn:443"}},
        {"no line break at the end", "http://a.cn:80", {"http://a.cn:80"}},
        {"a site twice", "http://a.cn:80\nhttp://a.cn:80\n", {"http://a.cn:80"}},
        {"comments and other lines left out",
         "# a comment\njavascript:alert(1)\nhttp://a.cn:80\n<script>\nhttp://a.cn\n",
         {"http://a.cn:80"}},
        {"a NUL in a line", "http://a.cn:80\0x\nhttp://b.cn:80\n"s, {"http://b.cn:80"}},
        {"a line far too long", std::string(5000, 'a') + "\nhttp://b.cn:80\n", {"http://b.cn:80"}},
        {"bytes that are no text", "\xff\xfe\x00h\nhttp://b.cn:80\n"s, {"http://b.cn:80"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PopupSites::parse(c.file), c.origins) << c.name;
    }
}

TEST(PopupSites, AChoiceIsKeptForTheNextRunAndClearedWithTheFile) {
    test_support::TestFolder home("popup-sites");
    ASSERT_FALSE(home.path().empty());
    const std::string file = home.path() + "/data/tarnel/popup-sites.txt";
    {
        PopupSites sites(file);
        EXPECT_FALSE(sites.allowed("http://a.cn:80"));
        // The program's folder is made when it is missing.
        EXPECT_TRUE(sites.allow("http://a.cn:80"));
        EXPECT_TRUE(sites.allow("https://b.cn:443"));
        EXPECT_TRUE(sites.allow("http://a.cn:80"));
        EXPECT_FALSE(sites.allow("javascript:alert(1)"));
        EXPECT_FALSE(sites.allow(""));
        EXPECT_TRUE(sites.allowed("http://a.cn:80"));
        EXPECT_FALSE(sites.allowed("http://a.cn:8080"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    PopupSites next(file);
    EXPECT_EQ(next.sites(), (std::vector<std::string>{"http://a.cn:80", "https://b.cn:443"}));
    EXPECT_TRUE(next.allowed("https://b.cn:443"));

    EXPECT_TRUE(next.clear());
    EXPECT_FALSE(next.allowed("https://b.cn:443"));
    EXPECT_FALSE(platform::file_exists(file));
    EXPECT_TRUE(PopupSites(file).sites().empty());
    // Clearing what is not there is no failure.
    EXPECT_TRUE(next.clear());
}

TEST(PopupSites, AFailedWriteKeepsTheOldFileAndTheChoiceForTheRun) {
    test_support::TestFolder home("popup-sites");
    ASSERT_FALSE(home.path().empty());
    const std::string file = home.path() + "/popup-sites.txt";
    ASSERT_TRUE(platform::write_file_atomic(file, PopupSites::serialize({"http://a.cn:80"})));
    PopupSites sites(file);
    ASSERT_TRUE(sites.allowed("http://a.cn:80"));
    // A disk with no room: the new file cannot be written whole.
    bool stored = true;
    {
        test_support::ScopedFileSizeLimit limit(16);
        if (!limit.ok()) {
            GTEST_SKIP() << "file size limit cannot be set";
        }
        stored = sites.allow("https://b.cn:443");
    }
    EXPECT_FALSE(stored);
    EXPECT_TRUE(sites.allowed("https://b.cn:443"));
    EXPECT_EQ(PopupSites(file).sites(), std::vector<std::string>{"http://a.cn:80"});
    EXPECT_EQ(test_support::read_bytes(file), PopupSites::serialize({"http://a.cn:80"}));
}

// The list is read once, but a choice is written on top of the file as it
// is then: a site another writer added stays, one it took away stays away,
// and a choice whose write failed goes with the next.
TEST(PopupSites, AChoiceKeepsWhatAnotherWriterDidToTheFile) {
    test_support::TestFolder home("popup-sites");
    ASSERT_FALSE(home.path().empty());
    const std::string file = home.path() + "/popup-sites.txt";
    ASSERT_TRUE(platform::write_file_atomic(
        file, PopupSites::serialize({"http://a.cn:80", "http://gone.cn:80"})));
    PopupSites sites(file);
    ASSERT_TRUE(sites.allowed("http://gone.cn:80"));
    ASSERT_TRUE(platform::write_file_atomic(
        file, PopupSites::serialize({"http://a.cn:80", "http://other.cn:80"})));
    {
        test_support::ScopedFileSizeLimit limit(16);
        if (!limit.ok()) {
            GTEST_SKIP() << "file size limit cannot be set";
        }
        EXPECT_FALSE(sites.allow("http://failed.cn:80"));
    }
    EXPECT_TRUE(sites.allow("https://b.cn:443"));
    const std::vector<std::string> want = {"http://a.cn:80", "http://other.cn:80",
                                           "http://failed.cn:80", "https://b.cn:443"};
    EXPECT_EQ(PopupSites(file).sites(), want);
    EXPECT_EQ(sites.sites(), want);
    EXPECT_FALSE(sites.allowed("http://gone.cn:80"));
}

TEST(PopupSites, TheOldestChoiceGivesWayBeyondTheMostKept) {
    PopupSites sites("");
    for (std::size_t i = 0; i <= PopupSites::kMaxSites; ++i) {
        ASSERT_TRUE(sites.allow("http://h" + std::to_string(i) + ".cn:80"));
    }
    EXPECT_EQ(sites.sites().size(), PopupSites::kMaxSites);
    EXPECT_FALSE(sites.allowed("http://h0.cn:80"));
    EXPECT_TRUE(sites.allowed("http://h1.cn:80"));
    EXPECT_TRUE(sites.allowed("http://h" + std::to_string(PopupSites::kMaxSites) + ".cn:80"));
    // What is written is what a reader takes whole.
    EXPECT_EQ(PopupSites::parse(PopupSites::serialize(sites.sites())), sites.sites());
}

}  // namespace
