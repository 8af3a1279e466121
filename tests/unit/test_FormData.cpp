// What was typed into forms: what a file (damaged ones included) reads as,
// which values are kept and in what order, and that they outlive a restart
// and go with clearing.
#include "platform/core/FormData.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "tests/support/core/TestFiles.h"

namespace {

using platform::FormData;
using Value = FormData::Value;
using namespace std::string_literals;

// Checks FormData at two levels: parse and serialize on the text of a file, and the object that
// remembers, returns and clears values by site and field. Newer values come first throughout, in a
// parsed file as in the answer of values. The site is written with scheme, host and port, and a
// line whose site lacks the port is dropped on reading.
constexpr const char* kA = "http://a.cn:80";

TEST(FormData, AFileReadsAsItsValuesNewestFirst) {
    struct Case {
        const char* name;
        // A std::string, so that the NUL in the last row is carried along; its literal has the s
        // suffix for the same reason.
        std::string file;
        std::vector<Value> values;
    };
    // The lines left out each break one rule: a comment, no value, a fourth column, no port, an
    // empty field name, an empty value, an unknown escape, and a text one byte over kMaxText. The
    // final line ends in CR LF and still reads as `ok`.
    const Case cases[] = {
        {"written by the browser",
         FormData::serialize({{kA, "q", "tab\there"}, {kA, "city", "上海\\n"}}),
         {{kA, "q", "tab\there"}, {kA, "city", "上海\\n"}}},
        {"empty", "", {}},
        {"a value twice keeps the newer place",
         "http://a.cn:80\tq\tx\nhttp://a.cn:80\tq\tx\n",
         {{kA, "q", "x"}}},
        {"lines that are no value are left out",
         "# c\nhttp://a.cn:80\tq\nhttp://a.cn:80\tq\tx\ty\nhttp://a.cn\tq\tx\n"
         "http://a.cn:80\t\tx\nhttp://a.cn:80\tq\t\nhttp://a.cn:80\tq\tbad\\escape\n"
         "http://a.cn:80\tq\t" +
             std::string(FormData::kMaxText + 1, 'x') + "\nhttp://a.cn:80\tq\tok\r\n",
         {{kA, "q", "ok"}}},
        {"a NUL in a value", "http://a.cn:80\tq\ta\0b\nhttp://a.cn:80\tq\tc\n"s, {{kA, "q", "c"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormData::parse(c.file), c.values) << c.name;
    }
}

TEST(FormData, AFieldKeepsItsNewestValuesOnly) {
    FormData data("");
    // Goes five values past the limit, so the last one typed is v(kMaxPerField + 4) and the oldest
    // must have made room.
    for (std::size_t i = 0; i < FormData::kMaxPerField + 5; ++i) {
        ASSERT_TRUE(data.remember(kA, {{"q", "v" + std::to_string(i)}}));
    }
    const std::vector<std::string> q = data.values(kA, "q");
    ASSERT_EQ(q.size(), FormData::kMaxPerField);
    EXPECT_EQ(q.front(), "v" + std::to_string(FormData::kMaxPerField + 4));
    // A value typed again comes to the front, once.
    ASSERT_TRUE(data.remember(kA, {{"q", "v10"}}));
    EXPECT_EQ(data.values(kA, "q").front(), "v10");
    // Still exactly full: a repeat that was added without removing its older copy would show here
    // or push out another value.
    EXPECT_EQ(data.values(kA, "q").size(), FormData::kMaxPerField);
    // Another site, another field, and what is not kept.
    EXPECT_TRUE(data.values("http://b.cn:80", "q").empty());
    EXPECT_TRUE(data.values(kA, "other").empty());
    // The call succeeds although it brings values that are not kept, whereas a site that is no web
    // address makes the call itself fail.
    ASSERT_TRUE(data.remember(kA, {{"e", ""}, {"", "x"}, {"long", std::string(500, 'x')}}));
    EXPECT_TRUE(data.values(kA, "e").empty());
    EXPECT_TRUE(data.values(kA, "long").empty());
    EXPECT_FALSE(data.remember("javascript:x", {{"q", "x"}}));
}

TEST(FormData, ValuesOutliveARestartAndGoWithClearing) {
    test_support::TestFolder home("form-data");
    ASSERT_FALSE(home.path().empty());
    const std::string file = home.path() + "/data/tarnel/form-data.txt";
    // This object is gone at the end of the statement, so `next` can learn the values only from
    // the file. The tab and the line feed in the note are the characters that separate columns and
    // lines there, so they must be escaped on the way.
    ASSERT_TRUE(FormData(file).remember(kA, {{"city", "北京"}, {"note", "a\tb\nc"}}));
    FormData next(file);
    EXPECT_EQ(next.values(kA, "city"), std::vector<std::string>{"北京"});
    EXPECT_EQ(next.values(kA, "note"), std::vector<std::string>{"a\tb\nc"});
    EXPECT_TRUE(next.clear());
    EXPECT_FALSE(platform::file_exists(file));
    EXPECT_TRUE(FormData(file).entries().empty());
}

}  // namespace
