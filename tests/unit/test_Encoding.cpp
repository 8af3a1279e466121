// Telling an undeclared UTF-8 page from one in the national encoding, and
// the site a choice of encoding is kept for.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/SiteChoices.h"

namespace {

// A page counts only if neither header nor meta tag names a charset, it has no byte-order mark,
// its bytes are valid UTF-8 and at least one is beyond ASCII. Plain ASCII gives false because it
// reads the same either way.
TEST(UndeclaredUtf8, OnlyAPageThatNamesNoEncodingAndIsUtf8BeyondAscii) {
    const std::string han = "\xe4\xb8\xad\xe6\x96\x87";  // 中文 in UTF-8
    // 0xd6 opens a two-byte sequence in UTF-8, but 0xd0 cannot continue one, so this text fails as
    // UTF-8 at its second byte.
    const std::string gbk = "\xd6\xd0\xce\xc4";          // 中文 in GBK
    // The padding ends one byte short of the limit: 6 bytes of text and kUtf8SniffBytes - 7
    // letters. The look then takes in only the first byte of a three-byte character, which must
    // count as cut off, not as broken.
    const std::string cut =
        han + std::string(platform::kUtf8SniffBytes - 1 - han.size(), 'a') + han;
    struct Case {
        const char* name;
        std::string body;
        // Empty when there is no header to go by, as with a local file.
        std::string content_type;
        bool utf8;
    } cases[] = {
        {"utf-8 text", "<p>" + han, "text/html", true},
        {"a file", "<p>" + han, "", true},
        {"gbk text", "<p>" + gbk, "text/html", false},
        {"ascii only", "<p>hello", "text/html", false},
        {"empty", "", "", false},
        {"charset in the header", "<p>" + han, "text/html; charset=gbk", false},
        {"charset in the header, any case", "<p>" + han, "text/html;CHARSET=\"utf-8\"", false},
        {"meta charset", "<meta charset=gbk><p>" + han, "", false},
        {"meta http-equiv",
         "<META HTTP-EQUIV=Content-Type CONTENT='text/html; charset=big5'>" + han, "", false},
        {"meta without charset", "<meta name=x content=y><p>" + han, "", true},
        {"meta beyond 1024 bytes", std::string(1100, ' ') + "<meta charset=gbk>" + han, "", true},
        {"byte-order mark", "\xEF\xBB\xBF<p>" + han, "", false},
        {"utf-16 mark", "\xFF\xFE<\0p\0", "", false},
        {"utf-8 then a stray byte", "<p>" + han + "\xff", "", false},
        {"a character cut where the look ends", cut + han, "", true},
        {"overlong form", "<p>\xc0\xaf", "", false},
        {"lone surrogate encoded", "<p>\xed\xa0\x80", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::undeclared_utf8(c.body, c.content_type), c.utf8) << c.name;
    }
}

// Port, path and the brackets of an IPv6 address are dropped, and local files share the one site
// "file:". An address without a host gives "", which means no choice can be kept for it.
TEST(SiteChoices, ASiteIsTheHostInLowerCaseOrLocalFiles) {
    struct Case {
        const char* address;
        const char* site;
    } cases[] = {
        {"http://WWW.Example.COM:8080/a?b#c", "www.example.com"},
        {"https://127.0.0.1/", "127.0.0.1"},
        {"http://[::1]:8000/", "::1"},
        {"file:///home/me/a.html", "file:"},
        {"about:blank", ""},
        {"data:text/html,x", ""},
        {"", ""},
        {"not an address", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::SiteChoices::site_of(c.address), c.site) << c.address;
    }
}

TEST(SiteChoices, AChoiceIsKeptAndForgotten) {
    // HOME must be set, as a std::string cannot be made from a null pointer.
    platform::SiteChoices store(std::string(std::getenv("HOME")) + "/sites.ini");
    EXPECT_EQ(store.charset("example.com"), "");
    ASSERT_TRUE(store.set_charset("example.com", "Big5"));
    ASSERT_TRUE(store.set_charset("::1", "UTF-8"));
    // A second object on the same file shows that the choice reached the disk, and the capitals
    // show that lookup ignores case.
    EXPECT_EQ(platform::SiteChoices(store.file()).charset("EXAMPLE.com"), "Big5");
    EXPECT_EQ(store.charset("::1"), "UTF-8");
    // "" is what site_of gives for pages without a site, so refusing it keeps them from sharing
    // one choice.
    EXPECT_FALSE(store.set_charset("", "Big5"));
    // An empty charset forgets the choice; afterwards the site reads like one never set.
    ASSERT_TRUE(store.set_charset("example.com", ""));
    EXPECT_EQ(store.charset("example.com"), "");
    EXPECT_TRUE(store.clear());
    EXPECT_EQ(store.charset("::1"), "");
    // Clearing with nothing left to clear still succeeds.
    EXPECT_TRUE(store.clear());
}

// A private window's choices would tell the profile which sites it went to:
// they go to a file of the window's own, which goes with the window.
TEST(SiteChoices, APrivateWindowChoosesOutsideTheProfileAndLeavesNothing) {
    // The switch must be on before the path is asked for, since file_of_user chooses the place by
    // it.
    platform::set_private_browsing(true);
    const std::string path = platform::SiteChoices::file_of_user();
    ASSERT_FALSE(path.empty());
    // rfind with position 0 matches only at the very start, so a result other than 0 means the
    // path does not lie under the profile folder.
    EXPECT_NE(path.rfind(platform::program_data_folder(), 0), 0u) << path;
    platform::SiteChoices store(path);
    ASSERT_TRUE(store.set_charset("example.com", "Big5"));
    EXPECT_EQ(platform::SiteChoices(path).charset("example.com"), "Big5");
    const std::string folder = platform::folder_of(path);
    platform::remove_private_scratch_folder();
    EXPECT_FALSE(platform::file_exists(path));
    EXPECT_FALSE(platform::folder_exists(folder));
    // Nothing may have been written to the profile's own file along the way either.
    EXPECT_FALSE(platform::file_exists(platform::program_data_folder() + "/sites.ini"));
    platform::set_private_browsing(false);
    // With the switch off, the path goes back to the profile within the same process.
    EXPECT_EQ(platform::SiteChoices::file_of_user(),
              platform::program_data_folder() + "/sites.ini");
}

}  // namespace
