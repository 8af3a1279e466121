// The history search's page of the browser's own: what its form and links
// ask for, which records a search finds, and the page it writes.
#include "records/HistorySearchPage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "tests/support/core/TestFiles.h"

namespace {

constexpr const char* kFolder = "/home/u/文档/tarnel/";

TEST(HistorySearchRequest, OnlyTheTokenInTheDataFolderAsksAndItsFieldsAreDecoded) {
    const std::string base = "file:///home/u/%E6%96%87%E6%A1%A3/tarnel/@searchHistory";
    struct Case {
        std::string url;
        std::optional<HistorySearch> expected;
    } cases[] = {
        {base, HistorySearch{"", 1}},
        {base + "?q=", HistorySearch{"", 1}},
        {base + "?q=news+today&p=3", HistorySearch{"news today", 3}},
        {base + "?p=2&q=%E6%96%B0%E9%97%BB", HistorySearch{"新闻", 2}},
        {base + "?q=a%26b%3Dc%2B", HistorySearch{"a&b=c+", 1}},
        // A broken escape stays as typed; a page that is no number is page 1.
        {base + "?q=100%&p=x", HistorySearch{"100%", 1}},
        {base + "?q=%zz&p=-4", HistorySearch{"%zz", 1}},
        {base + "?q=a&p=2#top", HistorySearch{"a", 2}},
        // Bytes that are no UTF-8 do not reach the page as they came.
        {base + "?q=%FF", HistorySearch{platform::utf8_sanitize("\xFF"), 1}},
        {"file:///elsewhere/@searchHistory?q=a", std::nullopt},
        {"file:///home/u/%E6%96%87%E6%A1%A3/tarnel/sub/@searchHistory?q=a", std::nullopt},
        {"file:///home/u/%E6%96%87%E6%A1%A3/tarnel/@searchHistoryX?q=a", std::nullopt},
        {"http://site.test/home/u/文档/tarnel/@searchHistory?q=a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(FindHistorySearch(c.url, kFolder), c.expected);
    }
    EXPECT_EQ(FindHistorySearch(base, ""), std::nullopt);
}

TEST(HistorySearchMatch, EveryWordIsInTheTitleOrTheAddressInEitherCase) {
    const CURLItem item("新闻 Today", "https://News.example.test/path?id=7", 0);
    struct Case {
        const char* query;
        bool matches;
    } cases[] = {
        {"", true},       {"   ", true},          {"today", true},      {"NEWS", true},
        {"新闻", true},   {"新闻 example", true}, {"id=7 today", true}, {"today sports", false},
        {"闻 zz", false}, {"https://news", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(MatchesHistorySearch(item, c.query), c.matches);
    }
}

// A word of letters also finds the Chinese titles it spells in pinyin; every
// word must still be found, and the order stays the history's.
TEST(HistorySearchMatch, AWordOfLettersFindsTheChineseTitlesItSpells) {
    const std::vector<CURLItem> history = {
        {"\u767e\u5ea6\u4e00\u4e0b", "https://www.baidu.test/", 0},  // 百度一下
        {"\u65b0\u6d6a\u65b0\u95fb", "https://sina.test/", 0},       // 新浪新闻
        {"bd letters only", "https://letters.test/", 0},
        {"\u65b0\u95fb Today", "https://news.test/", 0},  // 新闻 Today
    };
    struct Case {
        const char* query;
        std::vector<std::string> found;
    } cases[] = {
        {"bd", {"https://www.baidu.test/", "https://letters.test/"}},
        {"BaiDu", {"https://www.baidu.test/"}},
        {"xw", {"https://sina.test/", "https://news.test/"}},
        {"xw today", {"https://news.test/"}},
        {"xinlang xw", {"https://sina.test/"}},
        // Not letters only, so not spelled: only the text itself.
        {"bd1", {}},
        {"\u65b0\u95fb", {"https://sina.test/", "https://news.test/"}},
        {"zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<std::string> urls;
        for (const CURLItem& item : FindHistoryRecords(history, c.query)) {
            urls.push_back(item.m_strURL);
        }
        EXPECT_EQ(urls, c.found);
    }
}

class HistorySearchPageFile : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = test_support::make_test_folder("search");
        ASSERT_FALSE(folder_.empty());
        folder_ += "/";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string page_text() {
        std::string bytes;
        EXPECT_TRUE(platform::read_file(folder_ + kHistorySearchFile, bytes));
        return platform::from_utf16le(bytes);
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) {
            ++n;
        }
        return n;
    }
    std::string folder_;
};

TEST_F(HistorySearchPageFile, ResultsAreNewestFirstAHundredAPageAndEscaped) {
    CURLRecords records;
    for (int i = 0; i < 250; ++i) {
        records.m_arrHistory.emplace_back("Match " + std::to_string(249 - i),
                                          "http://m.test/" + std::to_string(249 - i), 1000 - i);
        records.m_arrHistory.emplace_back("Other", "http://o.test/" + std::to_string(i), 500);
    }
    records.m_arrHistory.insert(
        records.m_arrHistory.begin(),
        CURLItem("<b>match</b> & \"quote\"", "http://x.test/?a=1&b=2", 2000));
    // Queued visits count as the history page counts them.
    records.m_arrVisited.emplace_back("Match queued", "http://m.test/queued", 3000);

    ASSERT_EQ(ShowHistorySearch(HistorySearch{"match", 1}, records, folder_), 0);
    std::string text = page_text();
    EXPECT_EQ(count(text, "<li class=\"item\">"), 100);
    EXPECT_LT(text.find("http://m.test/queued"), text.find("http://x.test/"));
    EXPECT_NE(text.find("<a href=\"http://x.test/?a=1&amp;b=2\">&lt;b&gt;match&lt;/b&gt; &amp; "
                        "&quot;quote&quot;</a>"),
              std::string::npos);
    EXPECT_EQ(text.find("o.test"), std::string::npos);
    EXPECT_NE(text.find("value=\"match\""), std::string::npos);
    EXPECT_NE(text.find("找到的记录：252"), std::string::npos);
    EXPECT_NE(text.find("href=\"@searchHistory?q=match&amp;p=2\""), std::string::npos);
    EXPECT_EQ(text.find("上一页"), std::string::npos);

    // The last page, and a page past it, show the 52 left with only 上一页.
    for (int page : {3, 9}) {
        SCOPED_TRACE(page);
        ASSERT_EQ(ShowHistorySearch(HistorySearch{"match", page}, records, folder_), 0);
        text = page_text();
        EXPECT_EQ(count(text, "<li class=\"item\">"), 52);
        EXPECT_NE(text.find("href=\"@searchHistory?q=match&amp;p=2\""), std::string::npos);
        EXPECT_EQ(text.find("下一页"), std::string::npos);
        EXPECT_NE(text.find("http://m.test/0\""), std::string::npos);
    }

    // The query goes back into the field and the links as text, never as markup.
    ASSERT_EQ(ShowHistorySearch(HistorySearch{"\"><script>x</script> 中", 1}, records, folder_), 0);
    text = page_text();
    EXPECT_EQ(text.find("<script>"), std::string::npos);
    EXPECT_NE(text.find("value=\"&quot;&gt;&lt;script&gt;x&lt;/script&gt; 中\""),
              std::string::npos);
    EXPECT_NE(text.find("找到的记录：0"), std::string::npos);
}

}  // namespace
