// The bar of a site's request in the running frame: it shows for the page
// whose site asks, only while that page is shown, says who asks for what,
// and its buttons answer the page.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "chrome/CPermissionRow.h"
#include "platform/core/SitePermissions.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Ui.h"
#include "tests/support/FrameTest.h"
#include "web/CCorvaneView.h"

namespace {

using platform::PermissionAnswer;
using platform::SitePermissions;
using test_support::page;

// Both tests of the frame read the outcome from a page's title, since the page's script writes
// what it was told there. The server serves a plain start page and one that asks for the location
// on load.
class PermissionBarTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        // The base comes first, since the lines below use its server. The stored answers are
        // emptied here and again in TearDown, so that an Allow kept by one test cannot settle the
        // request of the next.
        FrameTest::SetUp();
        SitePermissions::user().clear();
        server_.set_html("/plain", page("Plain"));
        // The title stays "waiting" until the request is answered, then turns to "at " and the
        // latitude or "no " and the error code.
        server_.set_html("/location", page("waiting",
                                           "<script>navigator.geolocation.getCurrentPosition("
                                           "p => document.title = 'at ' + p.coords.latitude,"
                                           "e => document.title = 'no ' + e.code);</script>"));
        theApp.m_strStartURL = server_.url("/plain");
        theApp.m_arrMoreURLs.clear();
    }
    void TearDown() override {
        SitePermissions::user().clear();
        FrameTest::TearDown();
    }
    bool wait(const std::function<bool()>& done) {
        return platform::run_until(done, test_support::kPageWait);
    }
    bool click_until(const platform::Window& button, const std::function<bool()>& done) {
        // Clicks again whenever `done` has not come true within 1000 ms of a click, so a click
        // that had no effect does not fail the test. `done` must therefore stay true once reached.
        return wait([&] { return click(button) && platform::run_until(done, 1000); });
    }
    // The port is written out and no slash follows, as this is the key the stored answers are
    // looked up by.
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
    CCorvaneView* page_at(int i) { return frame_->m_wndTabRow.PageAt(i); }
};

TEST(PermissionRow, SaysWhoAsksForWhat) {
    struct Case {
        const char* origin;
        unsigned kinds;
        const char* text;
    };
    // A port is left out only where it is the scheme's own: 443 goes for https and 80 for http,
    // but https on 80 keeps ":80". An IPv6 host keeps its brackets.
    const Case cases[] = {
        {"http://127.0.0.1:8080", platform::PermissionCamera, "127.0.0.1:8080 想要使用您的摄像头"},
        {"https://example.cn:443", platform::PermissionCamera | platform::PermissionMicrophone,
         "example.cn 想要使用您的摄像头和麦克风"},
        {"http://example.cn:80", platform::PermissionLocation, "example.cn 想要知道您的位置"},
        {"https://example.cn:80", platform::PermissionNotifications,
         "example.cn:80 想要向您显示通知"},
        {"http://[::1]:8443", platform::PermissionMicrophone, "[::1]:8443 想要使用您的麦克风"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CPermissionRow::PromptText(c.origin, c.kinds), c.text) << c.origin;
    }
}

TEST_F(PermissionBarTest, ABackgroundPagesRequestWaitsUntilShownAndTheBarAnswersIt) {
    // 31.25 has an exact binary form, so the script prints it as "31.25" and the title can be
    // compared as text.
    platform::WebBrowser::use_stand_in_devices(31.25, 121.5);
    ASSERT_NO_FATAL_FAILURE(open_frame("Plain"));
    ASSERT_TRUE(activate());
    CPermissionRow& bar = frame_->m_wndPermissionRow;
    CCorvaneView* plain = view();
    frame_->OpenLinkInTab(plain, server_.url("/location"), false);
    // A page behind others asks nothing until it is shown (the engine holds
    // its request back meanwhile); nothing answers it either.
    ASSERT_TRUE(wait([&] { return page_at(1) && page_at(1)->m_strPageTitle == "waiting"; }));
    // The start page holds index 0, so the link's page is at 1.
    CCorvaneView* asking = page_at(1);
    EXPECT_EQ(view(), plain);
    EXPECT_FALSE(bar.is_visible());

    frame_->m_wndTabRow.SelectPage(asking);
    ASSERT_TRUE(wait([&] { return view() == asking && bar.is_visible(); }));
    EXPECT_EQ(bar.m_stcText.label(),
              "127.0.0.1:" + std::to_string(server_.port()) + " 想要知道您的位置");
    // The bar belongs to its page: another page shown hides it.
    frame_->m_wndTabRow.SelectPage(plain);
    ASSERT_TRUE(wait([&] { return view() == plain && !bar.is_visible(); }));
    frame_->m_wndTabRow.SelectPage(asking);
    // Hiding the bar did not answer the request: it comes back with its page, still open to the
    // click below.
    ASSERT_TRUE(wait([&] { return view() == asking && bar.is_visible(); }));

    ASSERT_TRUE(click_until(bar.m_btnAllow, [&] { return !bar.is_visible(); }));
    EXPECT_TRUE(wait([&] { return asking->m_strPageTitle == "at 31.25"; }))
        << asking->m_strPageTitle;
    // A second object made from the same file shows that the answer was written out, not just held
    // in memory by user().
    EXPECT_EQ(SitePermissions(SitePermissions::user().file())
                  .answer(origin(), platform::PermissionLocation),
              PermissionAnswer::Allow);

    // Closing the bar denies the request and keeps no answer.
    SitePermissions::user().clear();
    // Loading again runs the script again, and with the stored Allow cleared the site has to be
    // asked about anew.
    asking->Browser()->reload();
    ASSERT_TRUE(wait([&] { return bar.is_visible(); }));
    ASSERT_TRUE(click_until(bar.m_btnClose, [&] { return !bar.is_visible(); }));
    // Code 1 is the Geolocation API's "permission denied".
    EXPECT_TRUE(wait([&] { return asking->m_strPageTitle == "no 1"; })) << asking->m_strPageTitle;
    EXPECT_EQ(SitePermissions::user().answer(origin(), platform::PermissionLocation),
              PermissionAnswer::Ask);
}

}  // namespace
