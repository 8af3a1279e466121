// Titles found by their pinyin, with the readings of the pinyin library's
// own dictionary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/PinyinIndex.h"
#include "platform/core/PinyinReadings.h"

namespace {

using platform::PinyinIndex;

TEST(PinyinReadings, TheDictionaryKnowsEveryReadingOfACharacter) {
    platform::PinyinReadings& r = platform::PinyinReadings::shared();
    ASSERT_TRUE(r.available());
    EXPECT_EQ(r.of(U'\u767e'), std::vector<std::string>{"bai"});  // 百
    const auto xing = r.of(U'\u884c');                            // 行
    EXPECT_NE(std::find(xing.begin(), xing.end(), "hang"), xing.end());
    EXPECT_NE(std::find(xing.begin(), xing.end(), "xing"), xing.end());
    EXPECT_TRUE(r.of(U'a').empty());
    EXPECT_TRUE(r.of(0xD800).empty());  // a lone surrogate
    EXPECT_TRUE(r.of(0x110000).empty());
}

TEST(PinyinIndex, TypedLettersFindTheTitlesTheySpell) {
    PinyinIndex index(
        {
            {"http://baidu.test/", "\u767e\u5ea6\u4e00\u4e0b\uff0c\u4f60\u5c31\u77e5\u9053"},
            {"http://sina.test/", "\u65b0\u6d6a\u7f51"},
            {"http://bank.test/", "\u4e2d\u56fd\u94f6\u884c"},
            {"http://mixed.test/", "QQ\u90ae\u7bb1 - Mail"},
            {"http://english.test/", "bd xl only letters"},
            {"http://broken.test/", std::string("\xff\xfe\u767e\xed\xa0\x80\u5ea6")},
        },
        platform::PinyinReadings::shared());
    struct Case {
        const char* typed;
        std::vector<std::string> found;
    } cases[] = {
        {"bd", {"http://baidu.test/", "http://broken.test/"}},
        {"baidu", {"http://baidu.test/", "http://broken.test/"}},
        {"BaiDu", {"http://baidu.test/", "http://broken.test/"}},
        {"baid", {"http://baidu.test/", "http://broken.test/"}},
        {"bdu", {"http://baidu.test/", "http://broken.test/"}},
        {"xl", {"http://sina.test/"}},
        {"xinlang", {"http://sina.test/"}},
        {"xlw", {"http://sina.test/"}},
        // From any character on, punctuation between characters left out.
        {"nijiu", {"http://baidu.test/"}},
        {"yxnj", {"http://baidu.test/"}},
        {"du", {"http://baidu.test/", "http://broken.test/"}},
        // Every reading of a character counts.
        {"yh", {"http://bank.test/"}},
        {"yinhang", {"http://bank.test/"}},
        {"zgyh", {"http://bank.test/"}},
        // Letters in a title stand for themselves.
        {"qqyx", {"http://mixed.test/"}},
        {"qqyxmail", {"http://mixed.test/"}},
        // Nothing for what spells no title, too little, or no letters.
        {"bx", {}},
        {"b", {}},
        {"", {}},
        {"b d", {}},
        {"b1", {}},
        {"\u767e\u5ea6", {}},
        {"xinlangwangzhan", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(index.find(c.typed, 10), c.found) << c.typed;
    }
    EXPECT_EQ(index.find("bd", 1), std::vector<std::string>{"http://baidu.test/"});
    // The title of letters only has no Chinese to spell and is left out.
    EXPECT_EQ(index.size(), 5u);
}

TEST(PinyinIndex, ALongTitleOfPolyphonesIsAnsweredAtOnce) {
    // 行 has three readings; a naive search would try 3^n spellings.
    std::string title;
    for (int i = 0; i < 1000; ++i) {
        title += "\u884c";
    }
    PinyinIndex index({{"http://long.test/", title}}, platform::PinyinReadings::shared());
    EXPECT_TRUE(index.find("hangxingheng", 10).size() == 1);
    EXPECT_TRUE(index.find(std::string(300, 'h') + "z", 10).empty());
}

}  // namespace
