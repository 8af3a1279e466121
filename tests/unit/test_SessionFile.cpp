// The session file: what a run writes comes back whole, and a damaged,
// foreign or huge file gives what can be read of it, never more than its
// bounds.
#include "platform/core/SessionFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/core/TestFiles.h"

using namespace platform;

namespace {

// Builds one string holding each byte value from 0 to 255 once, NUL, line breaks and invalid UTF-8
// among them. The round trip uses it as a page's state, and the test of foreign files as noise
// behind a signature.
std::string all_bytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    return bytes;
}

// The first line that parse_session insists on: the same text with a 2 in place of the 1, or a
// page list without this line, has to read as no session.
std::string header() {
    return "Tarnel session 1\n";
}

}  // namespace

TEST(SessionFile, WhatIsWrittenIsReadBack) {
    Session s;
    // These values would break a format that writes text straight into lines. The second address
    // holds both the literal characters %0A and a real line break, and the two must come back
    // distinct. The NUL strings are built with a length because a plain literal would end at its
    // first NUL.
    s.pages = {
        {"http://127.0.0.1:8000/一?q=%41&x", "第一页 100%", all_bytes()},
        {"file:///home/u/a%0Ab\nline", "title\r\nwith breaks", ""},
        {"about:blank", "", std::string(1000, '\0')},
    };
    s.selected = 1;
    s.closed_by_person = true;
    EXPECT_EQ(parse_session(format_session(s)), s);

    test_support::TestFolder folder("session");
    const std::string path = folder.path() + "/session.dat";
    ASSERT_TRUE(write_session_file(path, s));
    EXPECT_EQ(read_session_file(path), s);
}

TEST(SessionFile, ADamagedFileGivesWhatCanBeRead) {
    // A page counts once its address line is read. In the first case the cut "ti" is dropped, but
    // both pages stand and selected 1 remains valid. With one page left, selected 7 falls back to
    // 0.
    struct Case {
        const char* name;
        std::string text;
        std::size_t pages;
        std::size_t selected;
    } cases[] = {
        {"cut in a page",
         header() + "selected 1\npage\naddress http://a/\npage\naddress http://b/\nti", 2, 1},
        {"a page without an address", header() + "page\ntitle x\npage\naddress http://b/\n", 1, 0},
        {"selected out of range", header() + "selected 7\npage\naddress http://a/\n", 1, 0},
        {"selected not a number", header() + "selected x\npage\naddress http://a/\n", 1, 0},
        {"unknown lines", header() + "later 1\npage\nzoom 2\naddress http://a/\n", 1, 0},
        {"a state that is not base64", header() + "page\naddress http://a/\nstate !!!\n", 1, 0},
        {"line ends of another system", "Tarnel session 1\r\npage\r\naddress http://a/\r\n", 1, 0},
        {"no pages", header(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = parse_session(c.text);
        // Damage inside a session still yields a session, so the result must hold a value before
        // its fields are read.
        ASSERT_TRUE(s);
        EXPECT_EQ(s->pages.size(), c.pages);
        EXPECT_EQ(s->selected, c.selected);
        EXPECT_FALSE(s->closed_by_person);
    }
    EXPECT_EQ(parse_session(header() + "page\naddress http://a/\n")->pages[0].address, "http://a/");
}

TEST(SessionFile, WhatIsNoSessionReadsAsNone) {
    for (const std::string& text :
         {std::string(), std::string("Tarnel session 2\npage\naddress http://a/\n"),
          std::string("\x89PNG\r\n\x1a\n", 8) + all_bytes(),
          std::string("page\naddress http://a/\n")}) {
        EXPECT_FALSE(parse_session(text)) << text.substr(0, 20);
    }
}

TEST(SessionFile, HugeFilesAndPagesStayWithinTheirBounds) {
    std::string many = header();
    for (int i = 0; i < 5000; ++i) {
        many += "page\naddress http://127.0.0.1/" + std::to_string(i) + "\n";
    }
    const auto s = parse_session(many);
    ASSERT_TRUE(s);
    // Of the 5000 pages offered the first ones are kept, so the last address carries the number
    // kMaxSessionPages - 1.
    EXPECT_EQ(s->pages.size(), kMaxSessionPages);
    EXPECT_EQ(s->pages.back().address, "http://127.0.0.1/" + std::to_string(kMaxSessionPages - 1));

    // This comes to 102409 bytes. The page is dropped whole instead of being cut short, and
    // reading goes on with the page after it.
    const std::string long_address = "http://a/" + std::string(100 * 1024, 'x');
    const auto one =
        parse_session(header() + "page\naddress " + long_address + "\npage\naddress http://b/\n");
    ASSERT_TRUE(one);
    ASSERT_EQ(one->pages.size(), 1u);
    EXPECT_EQ(one->pages[0].address, "http://b/");
    // Nor is such a page written.
    Session big;
    big.pages = {{long_address, "", ""}, {"http://b/", "", ""}};
    big.selected = 1;
    EXPECT_EQ(parse_session(format_session(big))->pages,
              (std::vector<SessionPage>{{"http://b/", "", ""}}));
    EXPECT_EQ(parse_session(format_session(big))->selected, 0u);

    // A file beyond the bound is not read at all.
    test_support::TestFolder folder("session");
    const std::string path = folder.path() + "/session.dat";
    ASSERT_TRUE(write_session_file(path, *s));
    // Truncating to a larger size extends the file with zeros, one byte past the bound, while its
    // front still holds the session just written.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxSessionFile) + 1), 0);
    EXPECT_FALSE(read_session_file(path));
    EXPECT_FALSE(read_session_file(folder.path() + "/missing.dat"));
}
