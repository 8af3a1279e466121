/*
 * Exercises INI reading, writing, deletion and numbered lists by giving the profile functions real
 * files and comparing the values returned, or the exact bytes left on disk. Most tests follow one
 * path: raw bytes go into config.ini, one or more profile calls run on its path, and the value,
 * the file's text or the folder listing is checked. Tests that skip the first step rely on the
 * folder starting out empty. Later tests count the bytes the process reads, which shows whether
 * unchanged text is reused, and run threads against one file to show that writes are neither lost
 * nor seen out of order.
 */
#include "platform/core/Profile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/support/core/TestFiles.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Text.h"

using namespace platform;
using namespace std::string_literals;

namespace {

// GoogleTest builds a new fixture object for each test, so the path members and whatever is put
// into the file never carry over from one test to the next.
class ProfileTest : public testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test goes on to build paths
    // from an empty folder name. Only the path of config.ini is set; the file itself stays absent
    // until a test puts or writes it.
    void SetUp() override {
        dir_ = folder_.path();
        ASSERT_FALSE(dir_.empty());
        file_ = dir_ + "/config.ini";
    }

    // A failed write is reported without ending the test, so the checks that follow may then fail
    // as well.
    void put(const std::string& bytes) { EXPECT_TRUE(test_support::write_bytes(file_, bytes)); }
    std::string contents() const { return test_support::read_bytes(file_); }
    std::vector<std::string> entries() const { return test_support::folder_entries(dir_); }
    // The default is a text that no test file holds, which separates a missing key ("<def>") from
    // a key with an empty value (""). A buffer of 2047 leaves room for 2046 characters, more than
    // the values read through this helper need.
    std::string get(std::string_view section, std::string_view key) {
        return profile_get_string(section, key, "<def>", 2047, file_);
    }

    // Kept as a member so that the folder object lives through the whole test body, including
    // threads the body starts and joins.
    test_support::TestFolder folder_{"profile"};
    std::string dir_;
    std::string file_;
};

// A file damaged the ways hand edits and old writers damage them.
const std::string kMessy =
    "key=before any section\n"
    "; comment=1\n"
    "[urls]\n"
    "Count = 3 \n"
    "NO0=  \"quoted value\"  \n"
    "NO1=\"\n"
    "NO2=a=b\n"
    "; NO3=commented out\n"
    "no0=duplicate\n"
    "NO4=\"\"\n"
    "NO5= \"\"inner\"\" \n"
    "[ Tools ] trailing text\n"
    "INFORBAR=1\n"
    "[URLS]\n"
    "COUNT=99\n"
    "LATE=only in the second copy\n"
    "[Empty]\n"
    "junk line without equals\n"
    "[torn header\n"
    "TORN=belongs to Empty\n";

// Blanks around names and values are dropped, so "Count = 3 " gives "3". One pair of quotes comes
// off, so `""inner""` keeps its inner pair and a lone quote stays. The first [urls] section hides
// the later [URLS] completely: LATE is not found although the second copy has it. A header without
// its closing bracket opens no section, which leaves TORN in [Empty].
TEST_F(ProfileTest, ReadsTheFirstMatchIgnoringCase) {
    put(kMessy);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"URLS", "COUNT", "3"},
        {"Urls", "count", "3"},
        {"URLS", "NO0", "quoted value"},
        {"URLS", "NO1", "\""},
        {"URLS", "NO2", "a=b"},
        {"URLS", "NO3", "<def>"},
        {"URLS", "; NO3", "<def>"},
        {"URLS", "NO4", ""},
        {"URLS", "NO5", "\"inner\""},
        {"URLS", "LATE", "<def>"},
        {"URLS", "key", "<def>"},
        {"TOOLS", "INFORBAR", "1"},
        {"Empty", "TORN", "belongs to Empty"},
        {"Empty", "junk line without equals", "<def>"},
        {"torn header", "TORN", "<def>"},
        {"Missing", "COUNT", "<def>"},
        {"", "key", "<def>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get(c.section, c.key), c.value) << c.section << " / " << c.key;
    }
    // A key that is found but holds no number gives 0, not the default: NO0 is "quoted value" and
    // yields 0, while LATE, which is not found, yields the -1 passed in.
    EXPECT_EQ(profile_get_int("urls", "COUNT", -1, file_), 3);
    EXPECT_EQ(profile_get_int("URLS", "LATE", -1, file_), -1);
    EXPECT_EQ(profile_get_int("URLS", "NO0", -1, file_), 0);
    EXPECT_EQ(profile_get_int("Missing", "COUNT", 7, file_), 7);
}

// Parsing skips leading blanks, takes a sign and digits and stops at the first other character, so
// " -12abc" gives -12. Quotes come off first, which lets `" 5"` give 5. 99999999999 is above
// 2147483647 and is held at INT_MAX. The default of 1 appears nowhere, since all five keys exist,
// even the empty D.
TEST_F(ProfileTest, IntegersParseLikeWtoi) {
    put("[S]\nA= -12abc\nB=\" 5\"\nC=99999999999\nD=\nE=x1\n");
    EXPECT_EQ(profile_get_int("S", "A", 1, file_), -12);
    EXPECT_EQ(profile_get_int("S", "B", 1, file_), 5);
    EXPECT_EQ(profile_get_int("S", "C", 1, file_), INT_MAX);
    EXPECT_EQ(profile_get_int("S", "D", 1, file_), 0);
    EXPECT_EQ(profile_get_int("S", "E", 1, file_), 0);
}

TEST_F(ProfileTest, EveryFailureGivesTheDefault) {
    // Nothing has been put yet, so these first calls meet a path where no file exists.
    EXPECT_EQ(get("URLS", "COUNT"), "<def>");
    EXPECT_EQ(profile_get_int("URLS", "COUNT", 5, file_), 5);
    EXPECT_EQ(profile_get_int("URLS", "COUNT", 5, dir_ + "/no/such/folder.ini"), 5);
    // A folder where the file should be.
    EXPECT_EQ(profile_get_int("URLS", "COUNT", 5, dir_), 5);
    EXPECT_EQ(profile_get_string("URLS", "COUNT", "d", 2047, ""), "d");
    // An existing file of zero bytes has no sections and must read just like a missing one.
    put("");
    EXPECT_EQ(get("URLS", "COUNT"), "<def>");
}

// The last two texts have no final LF. In "x=1\r" the lone CR at the end counts as a line break;
// taken as part of the value it would give "1\r". The blank before a break is trimmed too.
TEST_F(ProfileTest, LineEndingsAreReadAlike) {
    for (const std::string& text :
         {"[A]\nx= 1 \n"s, "[A]\r\nx= 1 \r\n"s, "[A]\r\nx= 1 "s, "[A]\nx=1\r"s}) {
        put(text);
        EXPECT_EQ(get("A", "x"), "1") << testing::PrintToString(text);
    }
}

// A write keeps the line up to and including its equals sign and replaces the rest up to the line
// break. So "  x = 1 ;c" becomes "  x =5": the indent and the blank before the sign stay, while
// ";c" goes because it was part of the value.
TEST_F(ProfileTest, WritesChangeOnlyTheirLine) {
    const struct {
        // The texts are std::string and not const char* because a row can hold a NUL: as a C
        // string, "a\0b" would already be cut to "a" before it reached the function, and the row
        // would prove nothing.
        std::string before;
        const char* section;
        const char* key;
        std::string value;
        std::string after;
    } cases[] = {
        // Comments, junk, blank lines and each line's own break survive.
        {"; top\n[A]\r\n  x = 1 ;c\r\njunk\r\n\r\n[B]\r\nx=2\r\n", "A", "x", "5",
         "; top\n[A]\r\n  x =5\r\njunk\r\n\r\n[B]\r\nx=2\r\n"},
        // A new key follows the section's last key, before its trailing lines.
        {"[A]\nx=1\n; about B\n\n[B]\nx=2\n", "A", "y", "3",
         "[A]\nx=1\ny=3\n; about B\n\n[B]\nx=2\n"},
        {"[A]\n\n[B]\n", "A", "y", "1", "[A]\ny=1\n\n[B]\n"},
        {"[A]", "A", "x", "1", "[A]\nx=1\n"},
        // A new section goes at the end, in the file's own line breaks.
        {"[A]\nx=1\n", "B", "z", "9", "[A]\nx=1\n[B]\nz=9\n"},
        {"[A]\nx=1", "B", "z", "9", "[A]\nx=1\n[B]\nz=9\n"},
        {"[A]\nx=1\r", "B", "z", "9", "[A]\nx=1\r\n[B]\nz=9\n"},
        {"[A]\r\nx=1\r\n", "B", "z", "9", "[A]\r\nx=1\r\n[B]\r\nz=9\r\n"},
        {"", "A", "x", "1", "[A]\nx=1\n"},
        // The first of duplicate sections and keys is the one written.
        {"[A]\nx=1\nX=2\n[a]\nx=3\n", "a", "X", "7", "[A]\nx=7\nX=2\n[a]\nx=3\n"},
        // The file's spelling of the names stays.
        {"[URLS]\nCOUNT=1\n", "urls", "count", "2", "[URLS]\nCOUNT=2\n"},
        // A key before any section is no key of the section.
        {"x=1\n[A]\n", "A", "x", "2", "x=1\n[A]\nx=2\n"},
        // Values go as given; breaks become blanks, a NUL ends the value.
        {"[A]\nx=1\n", "A", "x", " \"q\" ", "[A]\nx= \"q\" \n"},
        {"[A]\nx=1\n", "A", "x", "a\r\nb", "[A]\nx=a  b\n"},
        {"[A]\nx=1\n", "A", "x", "a\0b"s, "[A]\nx=a\n"},
        {"[A]\nx=1\n", "A", "x", "网址", "[A]\nx=网址\n"},
        // A UTF-8 byte-order mark stays in front.
        {"\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
    };
    // Each row overwrites the file of the row before, so a write has to start from the bytes now
    // on disk. Comparing the whole file also catches changes to lines the write had no business
    // with. In the row ending in a lone CR, that CR is completed to CRLF while the added lines
    // take the LF of the file's first line.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before) + " " + c.section + "/" + c.key);
        put(c.before);
        EXPECT_TRUE(profile_write_string(c.section, c.key, c.value, file_));
        EXPECT_EQ(contents(), c.after);
    }
}

// Starts without a file: the first write creates it and the others add to it. "no1" is written
// after [TOOLS] exists, yet lands under [URLS], because a new key joins its section and not the
// end of the file.
TEST_F(ProfileTest, WrittenValuesReadBack) {
    EXPECT_TRUE(profile_write_string("URLS", "COUNT", format_int(2), file_));
    EXPECT_TRUE(profile_write_string("URLS", "NO0", "http://网址.cn/", file_));
    EXPECT_TRUE(profile_write_string("TOOLS", "INFORBAR", "1", file_));
    // The blanks are stored as given but trimmed on reading, so this value comes back as "padded".
    // A caller that needs outer blanks kept has to quote the value.
    EXPECT_TRUE(profile_write_string("urls", "no1", "  padded  ", file_));
    EXPECT_EQ(profile_get_int("URLS", "COUNT", 0, file_), 2);
    EXPECT_EQ(get("URLS", "NO0"), "http://网址.cn/");
    EXPECT_EQ(get("URLS", "NO1"), "padded");
    EXPECT_EQ(contents(),
              "[URLS]\nCOUNT=2\nNO0=http://网址.cn/\nno1=  padded  \n[TOOLS]\nINFORBAR=1\n");
}

// Written out, these names would read back as something else: "A\n[B" would start a second header,
// "x=y" would split at its first equals sign into key "x", and ";x" would turn into a comment. A
// section of one blank counts as empty. Each call must return false before it touches the file.
TEST_F(ProfileTest, UnusableNamesAreRefused) {
    put("[A]\nx=1\n");
    for (const auto& [section, key] :
         std::vector<std::pair<std::string, std::string>>{{"", "x"},
                                                          {"A", ""},
                                                          {" ", "x"},
                                                          {"A]", "x"},
                                                          {"A\n[B", "x"},
                                                          {"A", "x=y"},
                                                          {"A", "x\ny"},
                                                          {"A", "[x"},
                                                          {"A", ";x"}}) {
        EXPECT_FALSE(profile_write_string(section, key, "v", file_))
            << testing::PrintToString(section) << " " << testing::PrintToString(key);
    }
    EXPECT_EQ(contents(), "[A]\nx=1\n");
}

TEST_F(ProfileTest, MissingFolderFailsAndCreatesNothing) {
    const std::string file = dir_ + "/missing/config.ini";
    EXPECT_FALSE(profile_write_string("TOOLS", "INFORBAR", "1", file));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
    // An empty listing also rules out a temporary file left in the parent folder.
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(profile_get_int("TOOLS", "INFORBAR", 0, file), 0);
}

TEST_F(ProfileTest, WriteCreatesAMissingFileInAnExistingFolder) {
    EXPECT_TRUE(profile_write_string("SERACH", "ENGINE", "2", file_));
    EXPECT_EQ(contents(), "[SERACH]\nENGINE=2\n");
    // The name of the new file is the only entry, so whatever was used to write it is gone once
    // the call returns.
    EXPECT_EQ(entries(), std::vector<std::string>{"config.ini"});
}

TEST_F(ProfileTest, FailedReplaceKeepsTheOldFileAndLeavesNoTemporary) {
    put("[A]\nx=old\n");
    // The temporary file's write fails part way.
    bool written = true;
    {
        // The value below has 100000 bytes, far more than the 4096 allowed, so writing the new
        // text cannot complete. The inner block ends the limiter's lifetime before the checks run.
        // `written` starts as true, so the later check passes only if the call itself returned
        // false.
        test_support::ScopedFileSizeLimit limit(4096);
        if (!limit.ok()) {
            GTEST_SKIP() << "file size limit cannot be set";
        }
        written = profile_write_string("A", "x", std::string(100000, 'v'), file_);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(contents(), "[A]\nx=old\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"config.ini"});
}

// A path that exists but cannot be read as a file must not be treated like a missing one. A
// missing file counts as empty text and is created by a write; doing the same here would put a new
// file in the directory's place.
TEST_F(ProfileTest, SomethingUnreadableInThePlaceOfTheFileIsNotReplaced) {
    std::filesystem::create_directory(file_);
    EXPECT_FALSE(profile_write_string("A", "x", "1", file_));
    EXPECT_TRUE(std::filesystem::is_directory(file_));
    EXPECT_EQ(entries(), std::vector<std::string>{"config.ini"});
}

// Both x=1 and X=3 leave the first section. Removing only the first match would uncover the
// duplicate, and the next read would return "3" for a key just deleted. The x under [B] and under
// the second [a] stay.
TEST_F(ProfileTest, DeleteRemovesTheKeyFromTheFirstSectionOnly) {
    put("; c\n[A]\nx=1\ny=2\nX=3\n[B]\nx=4\n[a]\nx=5\n");
    EXPECT_TRUE(profile_delete_key("a", "X", file_));
    EXPECT_EQ(contents(), "; c\n[A]\ny=2\n[B]\nx=4\n[a]\nx=5\n");
    EXPECT_EQ(get("A", "x"), "<def>");

    // Nothing to delete is no failure, and creates no file.
    EXPECT_TRUE(profile_delete_key("A", "nope", file_));
    // The path names a file that does not exist; the listing below shows that the delete did not
    // create it.
    EXPECT_TRUE(profile_delete_key("A", "x", dir_ + "/other.ini"));
    EXPECT_EQ(entries(), std::vector<std::string>{"config.ini"});
}

// The buffer counts characters with one place kept for a terminator, so 2047 gives at most 2046.
// The value has 3000 characters of three bytes each, and the result is 2046 * 3 = 6138 bytes,
// never ending inside a character.
TEST_F(ProfileTest, ValuesAreCutToTheBufferInCharacters) {
    std::string long_value;
    for (int i = 0; i < 3000; ++i) {
        long_value += "网";
    }
    // The literals are split after the hex escapes because a following "b", "c" or "a" is itself a
    // hex digit and would be taken into the escape.
    put("[URLS]\nNO0=" + long_value +
        "\nNO1=a\xF0\x9F\x98\x80"
        "bc\nNO2=\xFF\xFE"
        "abc\n");

    const std::string full = profile_get_string("URLS", "NO0", "", 2047, file_);
    EXPECT_EQ(utf8_length(full), 2046u);
    EXPECT_EQ(full.size(), 2046u * 3);
    EXPECT_TRUE(utf8_valid(full));

    const struct {
        const char* key;
        std::size_t buffer;
        std::string value;
    } cases[] = {
        {"NO1", 0, ""},
        {"NO1", 1, ""},
        {"NO1", 3, "a\xF0\x9F\x98\x80"},
        {"NO1", 100,
         "a\xF0\x9F\x98\x80"
         "bc"},
        {"NO2", 3, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"missing", 3, "默认"},
        {"missing", 0, ""},
    };
    // A buffer of 3 holds two characters: "a" and the four-byte emoji, which counts as one. In NO2
    // the two invalid bytes each become U+FFFD and fill the buffer. The default is cut by the same
    // rule, so "默认值" gives "默认", and buffers of 0 and 1 give an empty string.
    for (const auto& c : cases) {
        EXPECT_EQ(profile_get_string("URLS", c.key, "默认值", c.buffer, file_), c.value)
            << c.key << " in " << c.buffer;
    }
}

// The emoji is a surrogate pair in UTF-16 and must come back as one four-byte UTF-8 sequence. A
// write converts the whole file, not just the new line: the old lines return as UTF-8, without a
// mark in front and with their CRLF breaks kept.
TEST_F(ProfileTest, Utf16FileWithBomIsReadAndRewrittenAsUtf8) {
    put(to_utf16le("[URLS]\r\nCOUNT=2\r\nNO0=网址\r\nNO1=\xF0\x9F\x98\x80\r\n", true));
    EXPECT_EQ(profile_get_int("urls", "count", 0, file_), 2);
    EXPECT_EQ(get("URLS", "NO0"), "网址");
    EXPECT_EQ(get("URLS", "NO1"), "\xF0\x9F\x98\x80");

    EXPECT_TRUE(profile_write_string("URLS", "NO2", "新", file_));
    EXPECT_EQ(contents(), "[URLS]\r\nCOUNT=2\r\nNO0=网址\r\nNO1=\xF0\x9F\x98\x80\r\nNO2=新\r\n");
}

// A mark doubled after the UTF-16 one hid the first section until a write
// turned the file into UTF-8, whose reader took the second mark off.
TEST_F(ProfileTest, Utf16FileWithADoubledMarkMeansTheSameAfterAWrite) {
    // The text begins with a mark of its own, so the encoded file has two in a row. If the second
    // stayed in front of "[Set]", that line would no longer begin with a bracket and k would
    // belong to no section.
    put(to_utf16le("\xEF\xBB\xBF[Set]\r\nk=1\r\n", true));
    EXPECT_EQ(get("Set", "k"), "1");
    EXPECT_TRUE(profile_write_string("Other", "x", "2", file_));
    EXPECT_EQ(get("Set", "k"), "1");
    // One mark survives the conversion, now in its UTF-8 form, and reading skips it.
    EXPECT_EQ(contents(), "\xEF\xBB\xBF[Set]\r\nk=1\r\n[Other]\r\nx=2\r\n");
}

// Reading and writing treat bad bytes differently. A read stops at the NUL in "ab\0cd" and turns
// each invalid byte into U+FFFD; a write copies the untouched lines byte for byte. "\x80\x81=\xFE"
// still counts as a key line, so the new w goes after it. The s suffix keeps the NULs in the
// literal.
TEST_F(ProfileTest, BinaryDamageIsReadSafelyAndKeptOnWrite) {
    const std::string damaged =
        "\x01\x02\x03\n[A]\nx=ab\0cd\ny=\xFF\xC0ok\n\x80\x81=\xFE\n[\xFF]\nz=1\n\0\0\0"s;
    put(damaged);
    EXPECT_EQ(get("A", "x"), "ab");
    EXPECT_EQ(get("A", "y"), "\xEF\xBF\xBD\xEF\xBF\xBDok");
    EXPECT_EQ(get("\xFF", "z"), "1");
    EXPECT_TRUE(profile_write_string("A", "w", "new", file_));
    EXPECT_EQ(
        contents(),
        "\x01\x02\x03\n[A]\nx=ab\0cd\ny=\xFF\xC0ok\n\x80\x81=\xFE\nw=new\n[\xFF]\nz=1\n\0\0\0"s);
}

TEST_F(ProfileTest, RandomJunkNeverBreaksReadingOrWriting) {
    // The pieces include both halves of a split "网" (\xE7 and \xBD\x91), so random joins can give
    // whole characters, torn ones, marks in odd places and broken headers. The NUL needs the s
    // suffix, or it would be an empty piece.
    const std::string pieces[] = {"[A]", "[",    "]", "x",    "=",           "\n",   "\r",
                                  "\0"s, ";",    " ", "\"",   "\xFF",        "\xE7", "\xBD\x91",
                                  "网",  "\xD8", "A", "\xFE", "\xEF\xBB\xBF"};
    // The seed is fixed, so a failing round comes up again with the same bytes on the next run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        // One round in five starts with the UTF-16 mark, which sends the junk through the other
        // decoder. A count of 0 is possible too and leaves the file empty or with the mark alone.
        std::string raw = round % 5 == 0 ? "\xFF\xFE" : "";
        const int count = static_cast<int>(rng() % 60);
        for (int i = 0; i < count; ++i) {
            raw += pieces[rng() % std::size(pieces)];
        }
        SCOPED_TRACE(testing::PrintToString(raw));
        put(raw);
        EXPECT_TRUE(utf8_valid(profile_get_string("A", "x", "", 2047, file_)));
        profile_get_int("A", "x", 0, file_);
        ASSERT_TRUE(profile_write_string("Fuzz", "key", "value", file_));
        EXPECT_EQ(get("Fuzz", "key"), "value");
        // "Fuzz" is a new section and goes at the end, so the original bytes must still stand in
        // front, unchanged. Text that starts with the UTF-16 mark is converted by the write and
        // has no such byte-for-byte prefix.
        if (!raw.starts_with("\xFF\xFE")) {
            EXPECT_TRUE(contents().starts_with(raw));
        }
    }
}

// A write reads the file, changes the text and replaces the file. If two threads overlapped in
// that sequence, the later replacement would drop the earlier one's key. The 6 * 30 = 180 keys all
// differ, so a single lost write shows up as a missing key.
TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
    put("; shared by every thread\n[URLS]\n");
    constexpr int kThreads = 6;
    constexpr int kWrites = 30;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            // Odd threads share [URLS] and even ones use T0, T2 and T4, so the writers contend
            // both inside one section and across sections.
            const std::string section = t % 2 ? "URLS" : "T" + format_int(t);
            for (int i = 0; i < kWrites; ++i) {
                profile_write_string(section, "K" + format_int(t) + "_" + format_int(i),
                                     format_int(i), file_);
                profile_get_int(section, "K0_0", 0, file_);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        const std::string section = t % 2 ? "URLS" : "T" + format_int(t);
        for (int i = 0; i < kWrites; ++i) {
            // Values run from 0 to 29, so the default of -1 can never pass for a stored one.
            EXPECT_EQ(
                profile_get_int(section, "K" + format_int(t) + "_" + format_int(i), -1, file_), i);
        }
    }
    EXPECT_TRUE(contents().starts_with("; shared by every thread\n[URLS]\n"));
    EXPECT_EQ(entries(), std::vector<std::string>{"config.ini"});
}

}  // namespace

TEST_F(ProfileTest, SeveralKeysAreWrittenAndRemovedInOneReplacement) {
    put("[URLS]\nCOUNT=4\nNO0=a\nNO1=b\nNO2=c\nNO3=d\n[Other]\nX=1\n");
    // The first list sets keys and the second removes them, all within the section found by
    // ignoring case. The new COUNT of 2 matches the two NO keys that remain.
    ASSERT_TRUE(profile_write_keys("urls", {{"COUNT", "2"}, {"NO0", "new"}, {"NO1", "a"}},
                                   {"NO2", "NO3"}, file_));
    EXPECT_EQ(contents(), "[URLS]\nCOUNT=2\nNO0=new\nNO1=a\n[Other]\nX=1\n");
    // One unusable key refuses the whole write.
    EXPECT_FALSE(profile_write_keys("URLS", {{"COUNT", "9"}, {"bad=key", "x"}}, {}, file_));
    EXPECT_EQ(get("URLS", "COUNT"), "2");
    // The folder is never created.
    EXPECT_FALSE(profile_write_keys("URLS", {{"COUNT", "1"}}, {}, dir_ + "/missing/f.ini"));
}

namespace {

// "index:value|…" (fields joined with ",") for comparing a list at a glance.
std::string listed(const std::vector<NumberedEntry>& entries) {
    std::string out;
    for (const NumberedEntry& e : entries) {
        // The separator depends on earlier output, so a list with one empty value prints "0:" and
        // stays distinct from an empty list, which prints nothing.
        out += out.empty() ? "" : "|";
        out += format_int(e.index);
        out += ':';
        for (std::size_t f = 0; f < e.values.size(); ++f) {
            out += f ? "," : "";
            out += e.values[f];
        }
    }
    return out;
}

// The one field has an empty suffix, so the keys are plain NO0, NO1 and so on.
const NumberedKeys kTyped{"URLS", "COUNT", "NO", {""}};
// Each entry takes two keys, such as NO0URL and NO0Title. Both layouts share the section and the
// COUNT key, which the tests below use to mix them in one file.
const NumberedKeys kBookmarks{"URLS", "COUNT", "NO", {"URL", "Title"}};

}  // namespace

// The list comes from the keys present and not from counting up to COUNT, so a count of 2000000000
// with two keys gives two entries. The number must be in plain form: NO01, NO+1 and NO-1 match no
// index. With two fields, one present key is enough for an entry and the other field stays empty:
// NO1Title alone gives "1:,t1".
TEST_F(ProfileTest, NumberedListsReadTheKeysPresentBelowTheCount) {
    const struct {
        const char* what;
        const NumberedKeys& list;
        std::string file;
        std::string entries;
    } cases[] = {
        {"index order, names ignoring case", kTyped,
         "[URLS]\nNO2=c\ncount=3\nno0=a\n NO1 = \"b\" \n", "0:a|1:b|2:c"},
        {"a missing key is left out", kTyped, "[URLS]\nCOUNT=4\nNO0=a\nNO2=c\n", "0:a|2:c"},
        {"an empty value is an entry", kTyped, "[URLS]\nCOUNT=2\nNO0=\nNO1=b\n", "0:|1:b"},
        {"keys at or past the count", kTyped, "[URLS]\nCOUNT=2\nNO0=a\nNO1=b\nNO2=c\n", "0:a|1:b"},
        {"a count far above the keys", kTyped,
         "[URLS]\nCOUNT=2000000000\nNO0=a\nNO1=b\nNO99999999999=x\n", "0:a|1:b"},
        {"the first of two copies", kTyped, "[URLS]\nCOUNT=2\nNO1=first\nNO0=a\nno1=second\n",
         "0:a|1:first"},
        {"other forms are other keys", kTyped,
         "[URLS]\nCOUNT=9\nNO01=x\nNO=x\nNO-1=x\nNO+1=x\nNO1URL=x\nN1=x\nNO3=c\n", "3:c"},
        {"no count, no list", kTyped, "[URLS]\nNO0=a\n", ""},
        {"a count of junk", kTyped, "[URLS]\nCOUNT=many\nNO0=a\n", ""},
        {"a negative count", kTyped, "[URLS]\nCOUNT=-5\nNO0=a\n", ""},
        {"only the first section", kTyped, "[URLS]\nCOUNT=1\n[Other]\nNO0=x\n[URLS]\nNO0=late\n",
         ""},
        {"two fields", kBookmarks,
         "[URLS]\nCOUNT=3\nNO0URL=u0\nNO0Title=t0\nNO1Title=t1\nno2title=t2\nNO2URL=u2\nNO2=x\n",
         "0:u0,t0|1:,t1|2:u2,t2"},
    };
    for (const auto& c : cases) {
        put(c.file);
        EXPECT_EQ(listed(profile_read_list(c.list, 2047, file_)), c.entries) << c.what;
    }
    // Values come as profile_get_string gives them, cut to the buffer.
    put("[URLS]\nCOUNT=1\nNO0=  \"网址网址\"  \n");
    // Blanks and quotes come off before the cut, so all of the two characters that a buffer of 3
    // allows are used for the value itself.
    EXPECT_EQ(listed(profile_read_list(kTyped, 3, file_)), "0:网址");
    EXPECT_EQ(listed(profile_read_list(kTyped, 2047, dir_ + "/missing.ini")), "");
}

TEST_F(ProfileTest, NumberedListIsWrittenWholeWithItsStaleKeysGone) {
    // The stale keys past the new end go, wherever the old count stood;
    // keys of other forms and other sections stay.
    put("; typed\n[URLS]\nCOUNT=2000000000\nNO0=a\nNO01=kept\nNO1=b\nNO2=c\nno7=d\nNO2=copy\n"
        "NO99999999999=e\n[Other]\nNO5=x\n");
    // Two rows set COUNT to 2 and rewrite NO0 and NO1. Both copies of NO2, then no7 and
    // NO99999999999, are past the end and go, the last one although its number does not fit an
    // int. NO01 is no list key and stays.
    ASSERT_TRUE(profile_write_list(kTyped, {{"new"}, {"a"}}, file_));
    EXPECT_EQ(contents(), "; typed\n[URLS]\nCOUNT=2\nNO0=new\nNO01=kept\nNO1=a\n[Other]\nNO5=x\n");

    // The break inside the address becomes a blank; stored as it is, it would split the entry over
    // two lines. The empty title is written and reads back as an empty field.
    ASSERT_TRUE(profile_write_list(kBookmarks, {{"u0", "t0"}, {"u1\nsplit", ""}}, file_));
    EXPECT_EQ(listed(profile_read_list(kBookmarks, 2047, file_)), "0:u0,t0|1:u1 split,");
    // The typed keys are not of the two-field form and stay.
    EXPECT_EQ(get("URLS", "NO1"), "a");

    // An empty list must also remove NO0 and NO1. The two-field keys carry a suffix that this
    // layout does not have, so they are left alone.
    EXPECT_TRUE(profile_write_list(kTyped, {}, file_));
    EXPECT_EQ(listed(profile_read_list(kTyped, 2047, file_)), "");
    EXPECT_EQ(get("URLS", "NO0URL"), "u0");
    EXPECT_FALSE(profile_write_list(kTyped, {{"x"}}, dir_ + "/missing/f.ini"));
}

TEST_F(ProfileTest, TenThousandEntriesAreReadInOnePass) {
    constexpr int kEntries = 10000;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < kEntries; ++i) {
        rows.push_back({"http://site" + format_int(i) + ".example/"});
    }
    ASSERT_TRUE(profile_write_list(kTyped, rows, file_));
    const long long size = static_cast<long long>(std::filesystem::file_size(file_));
    // Taken after the list is written, so that the reading done by the write is not counted.
    const long long before = test_support::bytes_read_so_far();
    if (before < 0) {
        GTEST_SKIP() << "the system does not count the bytes read";
    }
    const std::vector<NumberedEntry> read = profile_read_list(kTyped, 2047, file_);
    // Staying under twice the file's size leaves room for one full read. Looking up each of the
    // 10000 keys with a read of its own would go far past it.
    EXPECT_LT(test_support::bytes_read_so_far() - before, 2 * size);
    ASSERT_EQ(read.size(), rows.size());
    for (int i : {0, 1, 9999}) {
        EXPECT_EQ(read[i].index, i);
        EXPECT_EQ(read[i].values, rows[i]);
    }
}

// Settings are read at every paint and for every value; the file is read
// again only when it has changed.
TEST_F(ProfileTest, AnUnchangedFileIsNotReadAgain) {
    // The comment of 1048576 bytes makes a full read easy to see: twenty of them would come to
    // over 20 MiB, while the limit below is 2 MiB, enough for one read and some unrelated ones.
    put("[SERACH]\nENGINE=1\n; " + std::string(1 << 20, 'x') + "\n");
    // A file written a moment ago could change again within the same tick of the file clock and
    // keep its times, so it may have to be read again. The wait removes that case before counting
    // starts.
    ASSERT_TRUE(test_support::wait_until_file_settled(file_));
    const long long before = test_support::bytes_read_so_far();
    if (before < 0) {
        GTEST_SKIP() << "the system does not count the bytes read";
    }
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(profile_get_int("SERACH", "ENGINE", 0, file_), 1);
    }
    EXPECT_LT(test_support::bytes_read_so_far() - before, 2 << 20);
}

TEST_F(ProfileTest, EveryChangeShowsAtTheNextRead) {
    // An ASSERT inside a lambda leaves only the lambda, so the test itself continues after a
    // failed wait.
    auto settle = [&] { ASSERT_TRUE(test_support::wait_until_file_settled(file_)); };
    auto rename_in = [&](const std::string& text) {
        const std::string other = dir_ + "/other";
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes it before the rename below puts the complete file in place.
        std::ofstream(other, std::ios::binary) << text;
        std::filesystem::rename(other, file_);
    };
    // The times are taken before the overwrite and put back after it. utimensat can set the access
    // and modification times but not the change time, which is then the only one left to show the
    // edit.
    auto same_times = [&](const std::string& text) {
        struct stat st {};
        ASSERT_EQ(::stat(file_.c_str(), &st), 0);
        put(text);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
    };
    put("[A]\nx=1\n");
    EXPECT_EQ(get("A", "x"), "1");
    // In place, the same size, at once: within one tick of the file clock.
    put("[A]\nx=2\n");
    EXPECT_EQ(get("A", "x"), "2");
    settle();
    EXPECT_EQ(get("A", "x"), "2");
    put("[A]\nx=3\n");
    EXPECT_EQ(get("A", "x"), "3");
    settle();
    EXPECT_EQ(get("A", "x"), "3");
    // The same size and modification time: the change time still moves.
    same_times("[A]\nx=4\n");
    EXPECT_EQ(get("A", "x"), "4");
    settle();
    // The new text has the same length as the old one but arrives as a different file under the
    // same name.
    rename_in("[A]\nx=5\n");
    EXPECT_EQ(get("A", "x"), "5");
    settle();
    EXPECT_TRUE(profile_write_string("A", "x", "6", file_));
    EXPECT_EQ(get("A", "x"), "6");
    settle();
    // Text remembered from earlier reads must not outlive the file: once it is gone, the default
    // comes back.
    std::filesystem::remove(file_);
    EXPECT_EQ(get("A", "x"), "<def>");
}

// Worker threads read settings while the interface thread writes them: no
// reader ever goes back to an older value, and all see the last one.
TEST_F(ProfileTest, ReadersOnOtherThreadsFollowTheWrites) {
    constexpr int kWrites = 40;
    put("[A]\nn=0\n");
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    // Each reader adds only to its own slot, so the counts need no lock; they are looked at after
    // the join.
    std::vector<int> went_back(3, 0);
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            int last = 0;
            while (!done) {
                const int n = profile_get_int("A", "n", -1, file_);
                // The written numbers only grow, so a smaller one means an older text was
                // returned. A read that briefly found no file would give -1 and be counted in the
                // same way.
                went_back[r] += n < last;
                last = std::max(last, n);
            }
            // `done` is set after the last write has returned, so this read has to give 40 and
            // nothing earlier.
            went_back[r] += profile_get_int("A", "n", -1, file_) != kWrites;
        });
    }
    for (int i = 1; i <= kWrites; ++i) {
        // Checks inside this loop must not be fatal: leaving the test here would destroy threads
        // that are still joinable, which ends the whole process.
        EXPECT_TRUE(profile_write_string("A", "n", format_int(i), file_));
        EXPECT_EQ(profile_get_int("A", "n", -1, file_), i);
    }
    done = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(went_back, std::vector<int>(3, 0));
}

// A file made read-only is meant to stay as it is; the superuser, whom the
// system lets write anything, is refused as well.
TEST_F(ProfileTest, AReadOnlyFileIsNotReplaced) {
    const std::string before = "[URLS]\nCOUNT=1\nNO0=a\n";
    put(before);
    // Without an option this call sets the whole mode, which leaves 0444. Renaming a new file over
    // this one needs write permission on the folder alone, so the file's mode would not by itself
    // stop a replacement.
    std::filesystem::permissions(file_, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    EXPECT_FALSE(profile_write_string("URLS", "NO0", "b", file_));
    EXPECT_FALSE(profile_write_keys("URLS", {{"NO1", "b"}}, {"NO0"}, file_));
    EXPECT_FALSE(profile_delete_key("URLS", "NO0", file_));
    EXPECT_FALSE(profile_write_list(kTyped, {{"b"}, {"c"}}, file_));
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(entries(), std::vector<std::string>{"config.ini"});
    EXPECT_EQ(get("URLS", "NO0"), "a");

    // `add` puts owner write back and leaves the read bits as they are; the same write that was
    // refused above now has to succeed.
    std::filesystem::permissions(file_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_TRUE(profile_write_string("URLS", "NO0", "b", file_));
    EXPECT_EQ(get("URLS", "NO0"), "b");
}
