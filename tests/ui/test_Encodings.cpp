// The encoding pages are read in: GB18030 when they name none, UTF-8 when
// they name none and their bytes are UTF-8, and the one chosen for a site.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Files.h"
#include "platform/core/SiteChoices.h"
#include "tests/support/WebBrowserTest.h"

namespace {

using test_support::eval;
using test_support::HttpReply;

constexpr const char* kText = "\u4e2d\u6587\u7f51\u9875\u7f16\u7801";  // 中文网页编码

// kText in GB18030 and in Big5 (繁體: 中文網頁編碼), as bytes.
constexpr const char* kTextGb = "\xd6\xd0\xce\xc4\xcd\xf8\xd2\xb3\xb1\xe0\xc2\xeb";
constexpr const char* kTextBig5 = "\xa4\xa4\xa4\xe5\xba\xf4\xad\xb6\xbd\x73\xbd\x58";
constexpr const char* kTextTraditional = "\u4e2d\u6587\u7db2\u9801\u7de8\u78bc";

std::string document(const std::string& title, const std::string& text,
                     const std::string& head = "") {
    return "<html><head><title>" + title + "</title>" + head + "</head><body><p id=t>" + text +
           "</p></body></html>";
}

// A reply that names no encoding anywhere.
HttpReply undeclared(std::string body) {
    HttpReply r;
    r.headers = {{"Content-Type", "text/html"}};
    r.body = std::move(body);
    return r;
}

class EncodingTest : public test_support::WebBrowserTest {
  protected:
    std::string text() {
        return eval(browser(), "document.getElementById('t').textContent").value_or("?");
    }
    bool wait_text(const std::string& expected) {
        return platform::run_until([&] { return text() == expected; }, test_support::kWait);
    }
    void open(const std::string& path) { browser().navigate(server_.url(path)); }
    std::size_t finished_loads() {
        std::size_t n = 0;
        for (const auto& p : events().progress) {
            n += p.first == 100 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(EncodingTest, APageThatNamesNoEncodingIsReadAsGb18030OrAsTheUtf8ItIs) {
    server_.set("/gbk", undeclared(document("gbk", kTextGb)));
    server_.set("/utf8", undeclared(document("utf8", kText)));
    // Declared pages keep their encoding, whatever their bytes look like.
    server_.set("/latin", undeclared(document("latin", kText, "<meta charset=windows-1252>")));
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        {"/gbk", kText},
        {"/utf8", kText},
        {"/latin",
         "\u00e4\u00b8\u00ad\u00e6\u2013\u2021\u00e7\u00bd\u2018\u00e9\u00a1\u00b5\u00e7\u00bc"
         "\u2013\u00e7\u00a0\u0081"},
        {"/gbk", kText},
    };
    for (const auto& c : cases) {
        open(c.path);
        EXPECT_TRUE(wait_text(c.expected)) << c.path << ": " << text();
        EXPECT_EQ(browser().charset(), "") << c.path;
        // The page settles: once read in the encoding found, it is not
        // loaded again and again.
        platform::run_for(500);
        const std::size_t loads = finished_loads();
        platform::run_for(1000);
        EXPECT_EQ(finished_loads(), loads) << c.path;
        EXPECT_EQ(text(), c.expected) << c.path;
    }
}

TEST_F(EncodingTest, AnUndeclaredUtf8FileIsReadAsUtf8) {
    const std::string path = std::string(std::getenv("HOME")) + "/page.html";
    ASSERT_TRUE(platform::write_file_atomic(path, document("file", kText)));
    browser().navigate(path);
    EXPECT_TRUE(wait_text(kText)) << text();
}

TEST_F(EncodingTest, TheEncodingChosenChangesThePageAndHoldsForTheSite) {
    server_.set("/big5", undeclared(document("big5", kTextBig5)));
    server_.set("/big5-again", undeclared(document("again", kTextBig5)));
    open("/big5");
    ASSERT_TRUE(
        platform::run_until([&] { return browser().title() == "big5"; }, test_support::kWait));
    EXPECT_NE(text(), kTextTraditional);
    browser().choose_charset("Big5");
    EXPECT_TRUE(wait_text(kTextTraditional)) << text();
    EXPECT_EQ(browser().charset(), "Big5");
    EXPECT_EQ(platform::SiteChoices::user().charset("127.0.0.1"), "Big5");
    // A page elsewhere is read as its own; the site's next page in Big5 again.
    browser().navigate("about:blank");
    EXPECT_TRUE(
        platform::run_until([&] { return browser().charset().empty(); }, test_support::kWait));
    open("/big5-again");
    EXPECT_TRUE(wait_text(kTextTraditional)) << text();
    // Back to the engine's own choice, also for the site.
    browser().choose_charset("");
    EXPECT_TRUE(platform::run_until([&] { return text() != kTextTraditional && text() != "?"; },
                                    test_support::kWait))
        << text() << " " << browser().charset() << " " << browser().location_url();
    EXPECT_EQ(platform::SiteChoices::user().charset("127.0.0.1"), "");
}

// A name in the file that is none of the encodings offered (edited by hand,
// or damaged) leaves the page to the engine's own choice.
TEST_F(EncodingTest, AnEncodingNotOfferedInTheFileIsTheEnginesChoice) {
    server_.set("/gbk", undeclared(document("gbk", kTextGb)));
    ASSERT_TRUE(platform::SiteChoices::user().set_charset("127.0.0.1", "x-no-such-encoding"));
    open("/gbk");
    EXPECT_TRUE(wait_text(kText)) << text();
    EXPECT_EQ(browser().charset(), "");
}

}  // namespace
