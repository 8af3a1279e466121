// The faces pages get: text marked as Japanese or Korean is drawn with a
// face of its language, not with the Chinese forms of the pages' default
// face, while a font the page chose itself still holds.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/WebBrowserTest.h"

namespace {

using test_support::eval;

class PageFontTest : public test_support::WebBrowserTest {
  protected:
    std::string family(const std::string& id) {
        return eval(browser(), "getComputedStyle(document.getElementById('" + id + "')).fontFamily")
            .value_or("?");
    }
};

TEST_F(PageFontTest, JapaneseAndKoreanTextGetsTheFaceOfItsLanguage) {
    server_.set_html("/mixed",
                     "<html><head><meta charset=utf-8><title>mixed</title></head><body>"
                     "<p id=zh lang=zh-CN>\u9aa8</p><p id=ja lang=ja>\u9aa8</p>"
                     "<p id=ko lang=ko-KR>\u9aa8</p>"
                     "<p id=own lang=ja style='font-family: monospace'>\u9aa8</p>"
                     "</body></html>");
    browser().navigate(server_.url("/mixed"));
    ASSERT_TRUE(
        platform::run_until([&] { return browser().title() == "mixed"; }, test_support::kWait));
    const struct {
        const char* id;
        const char* face;
        bool has;
    } cases[] = {
        {"ja", "Noto Sans CJK JP", true},
        {"ko", "Noto Sans CJK KR", true},
        {"zh", "Noto Sans CJK", false},
        // The page's own choice for the element wins.
        {"own", "Noto Sans CJK", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(family(c.id).find(c.face) != std::string::npos, c.has)
            << c.id << ": " << family(c.id);
    }
}

TEST_F(PageFontTest, AJapanesePageKeepsTheFontItsBodyChose) {
    server_.set_html("/ja",
                     "<html lang=ja><head><meta charset=utf-8><title>ja</title></head>"
                     "<body style='font-family: serif'><p id=p>\u9aa8</p></body></html>");
    browser().navigate(server_.url("/ja"));
    ASSERT_TRUE(
        platform::run_until([&] { return browser().title() == "ja"; }, test_support::kWait));
    EXPECT_EQ(family("p"), "serif");
}

// The faces are there, and draw the characters the languages share in
// forms of their own: 骨 differs between the Chinese and the Japanese face.
TEST_F(PageFontTest, TheLanguagesFacesDrawTheirOwnForms) {
    server_.set_html("/canvas",
                     "<html><head><meta charset=utf-8><title>canvas</title></head><body>"
                     "</body></html>");
    browser().navigate(server_.url("/canvas"));
    ASSERT_TRUE(
        platform::run_until([&] { return browser().title() == "canvas"; }, test_support::kWait));
    auto drawn = [&](const std::string& face) {
        return eval(browser(),
                    "(function () {"
                    "  var c = document.createElement('canvas'); c.width = c.height = 64;"
                    "  var x = c.getContext('2d'); x.font = '48px \"" +
                        face +
                        "\"';"
                        "  x.fillText('\\u9aa8', 8, 52);"
                        "  return Array.prototype.join.call(x.getImageData(0, 0, 64, 64).data);"
                        "})()")
            .value_or("");
    };
    const std::string chinese = drawn("WenQuanYi Micro Hei");
    ASSERT_FALSE(chinese.empty());
    EXPECT_NE(drawn("Noto Sans CJK JP"), chinese);
    EXPECT_NE(drawn("Noto Sans CJK JP"), drawn("Noto Sans CJK SC"));
}

}  // namespace
