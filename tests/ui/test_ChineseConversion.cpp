// The page's Chinese between simplified and traditional, in a real page:
// text nodes only, text the page adds later too, undone by the same call,
// kept for the site.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/SiteChoices.h"
#include "tests/support/WebBrowserTest.h"

namespace {

using test_support::eval;

// 我们的软件 / 我們的軟體, 鼠标 / 滑鼠
constexpr const char* kSimplified = "\u6211\u4eec\u7684\u8f6f\u4ef6";
constexpr const char* kTraditional = "\u6211\u5011\u7684\u8edf\u9ad4";
constexpr const char* kMouse = "\u9f20\u6807";
constexpr const char* kMouseTw = "\u6ed1\u9f20";

class ChineseConversionTest : public test_support::WebBrowserTest {
  protected:
    std::string js(const std::string& expression) {
        return eval(browser(), expression).value_or("?");
    }
    bool wait_js(const std::string& expression, const std::string& expected) {
        return platform::run_until([&] { return js(expression) == expected; }, test_support::kWait);
    }
    // The parts of the page that must never change, joined.
    std::string untouched() {
        return js(
            "[document.getElementById('s').text, document.getElementById('i').value,"
            " document.getElementById('ta').value, document.getElementById('st').textContent,"
            " document.getElementById('a').getAttribute('data-x')].join('|')");
    }
};

TEST_F(ChineseConversionTest, SimplifiedGoesTraditionalAndBackTextNodesOnly) {
    const std::string s = kSimplified;
    const std::string body = "<p id=a data-x='" + s + "' title='" + s + "'>" + s + "</p>" +
                             "<img id=img alt='" + s + "'><script id=s>var t = '" + s +
                             "';</script><style id=st>/* " + s + " */</style><input id=i value='" +
                             s + "'><textarea id=ta>" + s + "</textarea>";
    load("/page", "t", body);
    const std::string before = untouched();
    ASSERT_TRUE(browser().can_convert_chinese());
    browser().toggle_chinese();
    EXPECT_TRUE(browser().chinese_converted());
    EXPECT_TRUE(wait_js("document.getElementById('a').textContent", kTraditional))
        << js("document.getElementById('a').textContent");
    EXPECT_EQ(js("document.getElementById('a').title"), kTraditional);
    EXPECT_EQ(js("document.getElementById('img').alt"), kTraditional);
    EXPECT_EQ(untouched(), before);
    // A text with a lone surrogate could not come back whole and is left as
    // it is; mixed scripts are converted around what is not Chinese.
    js(R"(var odd = document.createElement('p'); odd.id = 'odd';
           odd.textContent = '\u8f6f\u4ef6\ud800'; document.body.appendChild(odd);
           var mix = document.createElement('p'); mix.id = 'mix';
           mix.textContent = 'Linux \u8f6f\u4ef6 \u30bd\u30d5\u30c8 \ud55c\uad6d 42';
           document.body.appendChild(mix); 1)");
    EXPECT_TRUE(wait_js("document.getElementById('mix').textContent",
                        "Linux \u8edf\u9ad4 \u30bd\u30d5\u30c8 \ud55c\uad6d 42"))
        << js("document.getElementById('mix').textContent");
    EXPECT_EQ(js("escape(document.getElementById('odd').textContent)"), "%u8F6F%u4EF6%uD800");
    // Text the page adds later is converted as well.
    js("var p = document.createElement('p'); p.id = 'late'; p.textContent = '" +
       std::string(kMouse) + "'; document.body.appendChild(p); 1");
    EXPECT_TRUE(wait_js("document.getElementById('late').textContent", kMouseTw))
        << js("document.getElementById('late').textContent");
    // The same call puts the page's own text back, the later text included.
    browser().toggle_chinese();
    EXPECT_FALSE(browser().chinese_converted());
    EXPECT_TRUE(wait_js("document.getElementById('a').textContent", kSimplified));
    EXPECT_EQ(js("document.getElementById('late').textContent"), kMouse);
    EXPECT_EQ(js("document.getElementById('a').title"), kSimplified);
    EXPECT_EQ(untouched(), before);
    EXPECT_FALSE(platform::SiteChoices::user().chinese("127.0.0.1"));
}

TEST_F(ChineseConversionTest, TraditionalGoesSimplifiedAndTheSiteKeepsTheChoice) {
    load("/trad", "t", std::string("<p id=a>") + kTraditional + "</p>");
    browser().toggle_chinese();
    EXPECT_TRUE(wait_js("document.getElementById('a').textContent", kSimplified));
    EXPECT_TRUE(platform::SiteChoices::user().chinese("127.0.0.1"));
    // The site's next page comes converted.
    load("/next", "n", std::string("<p id=a>") + kSimplified + "</p>");
    EXPECT_TRUE(wait_js("document.getElementById('a').textContent", kTraditional));
    EXPECT_TRUE(browser().chinese_converted());
}

// A page that rewrites itself all the time, and its process ending while
// a large page is being converted, leave a working page behind.
TEST_F(ChineseConversionTest, BusyPagesAndEndedProcessesLeaveNothingBroken) {
    load("/busy", "busy",
         std::string("<p id=a>") + kSimplified +
             "</p><p id=c></p><script>var n = 0;"
             "setInterval(function(){ document.getElementById('c').textContent = '" +
             kMouse + "' + (n++); }, 5);</script>");
    browser().toggle_chinese();
    EXPECT_TRUE(wait_js("document.getElementById('a').textContent", kTraditional));
    EXPECT_TRUE(wait_js("document.getElementById('c').textContent.slice(0, 2)", kMouseTw));

    std::string big = "<p id=a>";
    for (int i = 0; i < 200000; ++i) {
        big += kSimplified;
        big += i % 50 == 0 ? "</p><p>" : "";
    }
    load("/big", "big", big + "</p>");
    browser().terminate_page_process();
    EXPECT_TRUE(
        platform::run_until([&] { return browser().shows_crash_notice(); }, test_support::kWait));
    browser().reload();
    EXPECT_TRUE(wait_js("document.getElementById('a').textContent.slice(0, 5)", kTraditional));
}

}  // namespace
