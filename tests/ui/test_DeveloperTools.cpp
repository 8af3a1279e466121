// The developer's tools in the running frame, with real keys: the engine's
// inspector on F12 and Ctrl+Shift+I also in a run after the first (which
// wrote the script-debugger switch), and the page's source on Ctrl+U in a
// page of its own, read in the page's character set, kept for reloading.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "platform/core/RegistryStore.h"
#include "platform/engine/EngineSettings.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Ui.h"
#include "resources/Texts.h"
#include "tests/support/FrameTest.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "web/CCorvaneView.h"

namespace {

using test_support::page;

class DeveloperToolsTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        // What the first run leaves behind: the switch set, before the engine
        // of this run is made.
        platform::RegistryStore::user().set_value(platform::kScriptDebuggerKey,
                                                  platform::kScriptDebuggerValue, "yes");
        server_.set_html("/a", page("A"));
        theApp.m_strStartURL = server_.url("/a");
        theApp.m_arrMoreURLs.clear();
    }
    void start() {
        ASSERT_NO_FATAL_FAILURE(open_frame("A"));
        ASSERT_TRUE(activate());
    }
    void key(const std::string& keys) {
        ASSERT_TRUE(activate());
        ASSERT_TRUE(test_support::press(keys)) << keys;
    }
    bool wait(const std::function<bool()>& done, int ms = 15000) {
        return platform::run_until(done, ms);
    }
    std::string url() { return view() ? view()->m_strPageURL : ""; }
    // The text the selected page shows, as the person reads it.
    std::string shown_text() { return script("document.body ? document.body.innerText : ''"); }
};

TEST_F(DeveloperToolsTest, InspectorOpensOnItsKeysInALaterRun) {
    ASSERT_NO_FATAL_FAILURE(start());
    for (const char* keys : {"F12", "ctrl+shift+i"}) {
        SCOPED_TRACE(keys);
        open_page(server_.url("/a"));
        ASSERT_TRUE(wait([&] { return title() == "A" && browser(); }));
        platform::WebBrowser* page = browser();
        EXPECT_FALSE(page->inspector_shown());
        key(keys);
        EXPECT_TRUE(wait([&] { return page->inspector_shown(); }));
        EXPECT_EQ(browser(), page) << "the page stays the one shown";
    }
}

// "中文" in the national standard's encoding.
const std::string kGbChinese = "\xD6\xD0\xCE\xC4";

TEST_F(DeveloperToolsTest, CtrlUShowsTheSourceInAPageOfItsOwn) {
    struct Case {
        const char* what;
        const char* path;
        test_support::HttpReply reply;
        std::string shown;  // the source as the page shows it
    } cases[] = {
        {"markup and script", "/m",
         test_support::HttpReply::html(
             "<title>M</title><script>document.title='M'</script><p>a &amp; b</p></pre>"),
         "<title>M</title><script>document.title='M'</script><p>a &amp; b</p></pre>"},
        {"a page in GBK named by its server",
         "/gbk",
         {200,
          {{"Content-Type", "text/html; charset=GBK"}},
          "<title>G</title><p>" + kGbChinese + "</p>"},
         "<title>G</title><p>中文</p>"},
        {"a page in GBK named by its meta tag",
         "/meta",
         {200,
          {{"Content-Type", "text/html"}},
          "<meta charset=gb2312><title>T</title>" + kGbChinese},
         "<meta charset=gb2312><title>T</title>中文"},
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.set(c.path, c.reply);
        open_page(server_.url(c.path));
        ASSERT_TRUE(wait([&] { return url() == server_.url(c.path) && !title().empty(); }));
        CCorvaneView* original = view();
        const int tabs_before = tabs().GetItemCount();
        const std::size_t requests = server_.count(c.path);
        key("ctrl+u");
        const std::string source = "view-source:" + server_.url(c.path);
        ASSERT_TRUE(wait([&] { return url() == source && shown_text() == c.shown; }))
            << url() << "\n"
            << shown_text();
        EXPECT_NE(view(), original);
        EXPECT_EQ(tabs().GetItemCount(), tabs_before + 1);
        EXPECT_TRUE(wait([&] {
            return title() == resources::text::kSourcePageTitle + server_.url(c.path);
        })) << title();
        // The source is what the page came as: it was not fetched again.
        EXPECT_EQ(server_.count(c.path), requests);
        // Reloaded, the page shows the same source.
        key("F5");
        EXPECT_TRUE(wait([&] {
            return browser()->notice() == platform::WebBrowser::PageNotice::None &&
                   shown_text() == c.shown;
        }));
    }
}

// A source page for an address whose source was never kept (typed, say)
// shows that it cannot be loaded.
TEST_F(DeveloperToolsTest, ASourceNeverKeptShowsThatItCannotBeLoaded) {
    ASSERT_NO_FATAL_FAILURE(start());
    open_page("view-source:" + server_.url("/never"));
    EXPECT_TRUE(wait([&] {
        return url() == "view-source:" + server_.url("/never") && browser() &&
               browser()->notice() == platform::WebBrowser::PageNotice::LoadError;
    })) << url();
    EXPECT_EQ(server_.count("/never"), 0u);
}

// The sources kept are pages the engine received, as its caches are:
// clearing the temporary files lets go of them too.
TEST_F(DeveloperToolsTest, ClearingTheTemporaryFilesLetsGoOfTheSourcesKept) {
    ASSERT_NO_FATAL_FAILURE(start());
    key("ctrl+u");
    const std::string source = "view-source:" + server_.url("/a");
    ASSERT_TRUE(wait([&] { return url() == source && !shown_text().empty(); }));
    ASSERT_TRUE(platform::WebBrowser::clear_website_data(platform::WebsiteCache));
    key("F5");
    EXPECT_TRUE(
        wait([&] { return browser()->notice() == platform::WebBrowser::PageNotice::LoadError; }));
    EXPECT_EQ(url(), source);
}

}  // namespace
