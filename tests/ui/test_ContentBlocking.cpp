// Blocking of ads and trackers with the real engine's content filters, on a
// loopback page whose requests match a small list of the tests' own: what
// is blocked never reaches the server, the page still works, and an
// exception or the switch lets it through.
#include "platform/engine/ContentBlocking.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/core/FilterListConverter.h"
#include "platform/core/RegistryStore.h"
#include "platform/engine/EngineSettings.h"
#include "platform/window/Ui.h"
#include "tests/support/Pages.h"
#include "tests/support/WebBrowserTest.h"
#include "tests/support/core/TestFiles.h"

using platform::ContentBlocking;
using test_support::data_file;
using test_support::test_root;
using test_support::wait_script;
using test_support::write_bytes;

namespace {

// A page with an ad script, a tracking pixel, an ad box the list hides on
// this site, a box only a generic rule would hide, a script the list excepts
// and a script of its own that says the page works.
constexpr const char* kPage =
    "<!DOCTYPE html><html><head><title>…</title>"
    "<script src='/ads/banner.js'></script>"
    "<script src='/ads/allowed.js'></script></head><body>"
    "<img src='/track/pixel.gif'><div class='ad-box' id='box'>AD</div>"
    "<div class='generic-box' id='generic'>X</div>"
    "<script src='/app.js'></script></body></html>";

class ContentBlockingTest : public test_support::WebBrowserTest {
  protected:
    void SetUp() override {
        lists_ = test_root() + "/lists";
        ::mkdir(lists_.c_str(), 0700);
        ASSERT_TRUE(write_bytes(lists_ + "/easylist.txt", list()));
        ContentBlocking::use_lists_from(lists_);
        prepare();
        WebBrowserTest::SetUp();
        if (wait_for_lists()) {
            ASSERT_TRUE(platform::run_until([] { return ContentBlocking::settled(); }, 60000));
        }
        server_.set_html("/page.html", kPage);
        server_.set("/ads/banner.js", js("window.ad = 1;"));
        server_.set("/ads/allowed.js", js("window.allowed = 1;"));
        server_.set("/app.js", js("document.title = 'works';"));
        server_.set("/track/pixel.gif", js(""));
    }

    virtual std::string list() { return data_file("filters/easylist.txt"); }
    virtual void prepare() {}
    virtual bool wait_for_lists() { return true; }

    static test_support::HttpReply js(std::string body) {
        test_support::HttpReply r;
        r.headers = {{"Content-Type", "text/javascript"}};
        r.body = std::move(body);
        return r;
    }

    void open_page() {
        browser().navigate(server_.url("/page.html"));
        ASSERT_TRUE(wait_title(browser(), "works")) << browser().title();
    }

    std::string box_height(const char* id = "box") {
        return test_support::eval(browser(), std::string("String(document.getElementById('") + id +
                                                 "').offsetHeight)")
            .value_or("?");
    }

    std::string lists_;
};

TEST_F(ContentBlockingTest, AdsAndTrackersNeverReachTheServerAndThePageWorks) {
    EXPECT_EQ(ContentBlocking::lists_in_use(), 1u);
    open_page();
    EXPECT_EQ(server_.count("/app.js"), 1u);
    EXPECT_EQ(server_.count("/ads/allowed.js"), 1u);
    EXPECT_EQ(server_.count("/ads/banner.js"), 0u);
    EXPECT_EQ(server_.count("/track/pixel.gif"), 0u);
    EXPECT_EQ(test_support::eval(browser(), "String(window.ad)"), "undefined");
    EXPECT_EQ(box_height(), "0");
    // Hiding on every site is not kept: it would cost every page process.
    EXPECT_NE(box_height("generic"), "0");
}

TEST_F(ContentBlockingTest, AnExceptionForTheSiteLetsThemThroughUntilItIsLifted) {
    ASSERT_TRUE(ContentBlocking::set_exception("127.0.0.1", true));
    EXPECT_TRUE(ContentBlocking::excepted("127.0.0.1"));
    open_page();
    EXPECT_EQ(server_.count("/ads/banner.js"), 1u);
    EXPECT_GE(server_.count("/track/pixel.gif"), 1u);
    EXPECT_NE(box_height(), "0");
    // Kept for later starts.
    EXPECT_EQ(platform::RegistryStore::user().get_value(platform::kContentBlockingExceptionsKey,
                                                        "127.0.0.1"),
              "1");

    ASSERT_TRUE(ContentBlocking::set_exception("127.0.0.1", false));
    browser().navigate("about:blank");
    ASSERT_TRUE(wait_loaded("about:blank"));
    open_page();
    EXPECT_EQ(server_.count("/ads/banner.js"), 1u);
    EXPECT_EQ(box_height(), "0");
}

TEST_F(ContentBlockingTest, TheSwitchInTheSettingsTurnsBlockingOffAndOn) {
    platform::EngineSettings off;
    off.set(platform::EngineSetting::ContentBlocking, 0);
    platform::change_engine_settings(off);
    open_page();
    EXPECT_EQ(server_.count("/ads/banner.js"), 1u);

    platform::change_engine_settings(platform::EngineSettings());
    browser().navigate("about:blank");
    ASSERT_TRUE(wait_loaded("about:blank"));
    open_page();
    EXPECT_EQ(server_.count("/ads/banner.js"), 1u);
    EXPECT_EQ(box_height(), "0");
}

// A browser started with the switch off loads no list, so it spends no
// memory on them, until the switch is turned on.
class SwitchedOffAtStart : public ContentBlockingTest {
    void prepare() override {
        ASSERT_TRUE(platform::RegistryStore::user().set_value(
            platform::kInternetOptionsKey,
            platform::EngineSettings::value_name(platform::EngineSetting::ContentBlocking), "0"));
    }
};

TEST_F(SwitchedOffAtStart, LoadsTheListsOnlyOnceTurnedOn) {
    EXPECT_EQ(ContentBlocking::lists_in_use(), 0u);
    struct stat st {};
    EXPECT_NE(::stat(ContentBlocking::store_folder().c_str(), &st), 0);
    open_page();
    EXPECT_EQ(server_.count("/ads/banner.js"), 1u);

    platform::change_engine_settings(platform::EngineSettings());
    ASSERT_TRUE(platform::run_until(
        [] { return ContentBlocking::settled() && ContentBlocking::lists_in_use() == 1; }, 60000));
    browser().navigate("about:blank");
    ASSERT_TRUE(wait_loaded("about:blank"));
    open_page();
    EXPECT_EQ(server_.count("/ads/banner.js"), 1u);
    EXPECT_EQ(box_height(), "0");
}

// A page opened at start-up, while the lists are read, waits for them; the
// pages of its origin opened beside it still find its page process.
class ListsBeingRead : public ContentBlockingTest {
    bool wait_for_lists() override { return false; }
};

TEST_F(ListsBeingRead, AWaitingPageTellsTheOriginItGoesTo) {
    ASSERT_FALSE(ContentBlocking::settled());
    const std::string url = server_.url("/page.html");
    browser().navigate(url);
    EXPECT_EQ(browser().process_origin(), platform::WebBrowser::origin_of(url));
    ASSERT_TRUE(wait_title(browser(), "works"));
    EXPECT_EQ(browser().process_origin(), platform::WebBrowser::origin_of(url));
}

// A compiled list the engine cannot read (damaged here; one of another
// engine version is refused the same way) is compiled again.
class DamagedCompiledList : public ContentBlockingTest {
    void prepare() override {
        struct stat st {};
        ASSERT_EQ(::stat((lists_ + "/easylist.txt").c_str(), &st), 0);
        const std::string identifier =
            "easylist-" + std::to_string(platform::FilterListConverter::kVersion) + "-" +
            std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec);
        const std::string store = ContentBlocking::store_folder();
        ASSERT_EQ(std::system(("mkdir -p '" + store + "'").c_str()), 0);
        ASSERT_TRUE(write_bytes(store + "/ContentRuleList-" + identifier,
                                std::string(4096, '\x5a') + "not a compiled list"));
    }
};

TEST_F(DamagedCompiledList, IsCompiledAgainAndBlocks) {
    EXPECT_EQ(ContentBlocking::lists_in_use(), 1u);
    open_page();
    EXPECT_EQ(server_.count("/ads/banner.js"), 0u);
}

// A list of nothing but rules the engine cannot express, or of bytes that
// are no list, leaves the pages unblocked and the browser running.
class UselessList : public ContentBlockingTest {
    std::string list() override {
        return "/only|regex/\nx.com##div:has-text(Ad)\n||x.com^$csp=default-src\n" +
               std::string("\0\xff\xfe", 3);
    }
};

TEST_F(UselessList, LeavesThePagesUnblocked) {
    EXPECT_EQ(ContentBlocking::lists_in_use(), 0u);
    open_page();
    EXPECT_EQ(server_.count("/ads/banner.js"), 1u);
}

// Every form of rule the conversion writes is one the engine compiles: a
// list of odd filters of every kind is taken whole.
class OddFilters : public ContentBlockingTest {
    std::string list() override {
        return data_file("filters/easylist.txt") +
               "a.com##a[\nb.com##div > "
               "p::bogus(\n-ad|x+(1)\na\\b^\n||ads.example.com^$third-party,domain="
               "a.com|b.com\n@@||ads.example.com/ok.js\n/banner/*/img^\n|https://x.com/"
               "ad|\n$script,"
               "domain=q.com\nexample.org#@#.ok\nexample.org##.ok\n/"
               "a.js$domain=~a.com,~image,match-case\n"
               "/xhr/api$xmlhttprequest,websocket,ping,popup,font,media,other,subdocument\n"
               "||tracker.example^$important\n/Ad.js$match-case,1p\n";
    }
};

TEST_F(OddFilters, AreAllTakenByTheEngine) {
    EXPECT_EQ(ContentBlocking::lists_in_use(), 1u);
    open_page();
    EXPECT_EQ(server_.count("/ads/banner.js"), 0u);
}

}  // namespace
