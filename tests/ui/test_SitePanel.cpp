// The panel of a page's site, opened by a real click on the address box's
// mark: it tells the connection, shows and changes what the site was
// allowed, counts what the engine keeps of the site, and clears that site's
// data alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/FrameCommands.h"
#include "platform/core/SitePermissions.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Ui.h"
#include "resources/Dialogs.h"
#include "resources/Texts.h"
#include "tests/support/FrameTest.h"
#include "tests/support/Loop.h"
#include "tests/support/TestWindows.h"
#include "tests/support/TlsServer.h"
#include "web/CCorvaneView.h"
#include "web/CSitePanel.h"

namespace {

using platform::PermissionAnswer;
using platform::SitePermissions;
using platform::WebBrowser;
using test_support::page;

// The zero cases differ on purpose: a count of 0 gives the plain "no data" text only when the flag
// is false as well. With {0, true} the count is still spelled out, so the other data is not hidden
// behind it.
TEST(SitePanelTexts, SayWhatTheyShow) {
    EXPECT_EQ(CSitePanel::DataText({0, false}), resources::text::kSiteNoData);
    EXPECT_EQ(CSitePanel::DataText({3, false}), "Cookie：3 个");
    EXPECT_EQ(CSitePanel::DataText({0, true}), "Cookie：0 个，另有其他网站数据");
    // A first value of 0 is enough for an empty text, though the second is 100.
    EXPECT_EQ(CSitePanel::DatesText(0, 100), "");
    // Every kind has its row, once.
    unsigned kinds = 0;
    for (int i = 0; i < resources::kSitePanelRows; ++i) {
        // A kind already gathered in `kinds` makes the AND nonzero, so a repeated row fails here
        // with its index. A kind without a row shows only in the comparison after the loop.
        EXPECT_FALSE(kinds & CSitePanel::RowKind(i)) << i;
        kinds |= CSitePanel::RowKind(i);
    }
    EXPECT_EQ(kinds, platform::kEveryPermission);
    // A click goes round the three answers.
    PermissionAnswer a = PermissionAnswer::Ask;
    for (PermissionAnswer next :
         {PermissionAnswer::Allow, PermissionAnswer::Deny, PermissionAnswer::Ask}) {
        // The result is fed back in, so the third step (Deny to Ask) proves that the round closes
        // where it began.
        a = CSitePanel::NextAnswer(a);
        EXPECT_EQ(a, next);
    }
}

class SitePanelTest : public test_support::FrameTest<> {
  protected:
    // Prepares the pages and the start address but opens no frame; each test calls open_frame
    // itself. The user's answers store outlives a single test, so it is emptied here and again in
    // TearDown.
    void SetUp() override {
        FrameTest::SetUp();
        SitePermissions::user().clear();
        // The title is set last, so a wait for "Kept" also waits until the cookie and the local
        // storage have been written. The max-age makes it a cookie with a lifetime of an hour
        // instead of a session cookie.
        const std::string keep =
            "<script>document.cookie = 'k=1; max-age=3600'; localStorage.k = '1';"
            "document.title = 'Kept';</script>";
        server_.set_html("/kept", page("", keep));
        server_.set_html("/other", page("Other"));
        theApp.m_strStartURL = server_.url("/kept");
        theApp.m_arrMoreURLs.clear();
    }
    void TearDown() override {
        SitePermissions::user().clear();
        FrameTest::TearDown();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
    std::string localhost(const std::string& path) const {
        return "http://localhost:" + std::to_string(server_.port()) + path;
    }
    // Screen position of the middle of the first element that matches. The script rounds to whole
    // numbers because sscanf reads them with %d: left 10 and width 25 give 22.5, sent as 23. The
    // selector is put between single quotes, so it must not contain one, and the element must
    // already be in the page.
    platform::Point element_point(const std::string& selector) {
        const std::string xy =
            script("(function(){var r=document.querySelector('" + selector +
                   "').getBoundingClientRect();return Math.round(r.left+r.width/2)+','+"
                   "Math.round(r.top+r.height/2);})()");
        platform::Point p{};
        std::sscanf(xy.c_str(), "%d,%d", &p.x, &p.y);
        return view()->client_to_screen(p);
    }
    // Runs the loop until the label no longer says that counting is under way. After a timeout the
    // label is returned all the same, so the caller's comparison fails and prints the counting
    // text.
    static std::string counted(CSitePanel& panel) {
        platform::run_until(
            [&] { return panel.m_stcData.label() != resources::text::kSiteDataCounting; },
            test_support::kPageWait);
        return panel.m_stcData.label();
    }
};

TEST_F(SitePanelTest, AClickOnTheMarkShowsTheSiteAndItsAnswersAndClearsItsDataAlone) {
    ASSERT_NO_FATAL_FAILURE(open_frame("Kept"));
    // Another site keeps a cookie too: it must outlive this site's clearing.
    browser()->navigate(localhost("/kept"));
    // Both sites serve the same page with the same title, so the title alone could not tell which
    // of them is showing; the address has to match too.
    ASSERT_TRUE(platform::run_until(
        [&] { return browser()->location_url() == localhost("/kept") && title() == "Kept"; },
        test_support::kPageWait));
    browser()->navigate(server_.url("/kept"));
    ASSERT_TRUE(platform::run_until(
        [&] { return browser()->location_url() == server_.url("/kept") && title() == "Kept"; },
        test_support::kPageWait));
    // The click further down needs a mark to hit, so wait until the address box has one.
    ASSERT_TRUE(platform::run_until([&] { return frame_->m_wndNavRow.m_editAddress.mark() != 0; },
                                    test_support::kPageWait));
    ASSERT_TRUE(
        SitePermissions::user().set(origin(), platform::PermissionCamera, PermissionAnswer::Allow));
    ASSERT_TRUE(activate());

    bool seen = false;
    // Polls every 50 ms while the panel is open and keeps returning false until there is one. The
    // checks have to run from here, inside the panel's lifetime, and end_dialog at their end
    // closes it.
    test_support::Every inside(50, [&] {
        auto* panel =
            dynamic_cast<CSitePanel*>(test_support::showing_dialog(resources::IDD_SITE_PANEL));
        if (!panel) {
            return false;
        }
        seen = true;
        EXPECT_EQ(panel->m_stcHost.label(), origin());
        EXPECT_EQ(panel->m_stcConnection.label(), resources::text::kPlainConnection);
        EXPECT_EQ(panel->m_stcSubject.label(), "");
        int camera = -1;
        // The camera's row is looked up by kind, so its position in the panel is not assumed.
        for (int i = 0; i < resources::kSitePanelRows; ++i) {
            if (CSitePanel::RowKind(i) == platform::PermissionCamera) {
                camera = i;
            }
        }
        EXPECT_EQ(panel->m_stcKinds[camera].label(), resources::text::kKindCamera);
        EXPECT_EQ(panel->m_btnAnswers[camera].text(), resources::text::kAnswerAllow);
        // Only the camera was given an answer after SetUp emptied the store, so another row must
        // read Ask. This relies on the camera not being row 0.
        EXPECT_EQ(panel->m_btnAnswers[0].text(), resources::text::kAnswerAsk);
        // The answer buttons have consecutive ids, the first one plus the row: row 2 would be
        // IDC_SITE_ANSWER_FIRST + 2. One press moves Allow on to Deny.
        panel->window_proc(WM_COMMAND, resources::IDC_SITE_ANSWER_FIRST + camera, 0);
        EXPECT_EQ(panel->m_btnAnswers[camera].text(), resources::text::kAnswerDeny);
        // A second object built on the same file, so the new answer must have been written out
        // already, with the panel still open.
        EXPECT_EQ(SitePermissions(SitePermissions::user().file())
                      .answer(origin(), platform::PermissionCamera),
                  PermissionAnswer::Deny);

        // One cookie is this site's k=1, and the other data is its localStorage entry. The cookie
        // kept for localhost must not be counted, or the text would say 2.
        EXPECT_EQ(counted(*panel), "Cookie：1 个，另有其他网站数据");
        panel->window_proc(WM_COMMAND, resources::IDC_SITE_CLEAR, 0);
        // The button being enabled again is the sign that clearing has ended. The result of the
        // wait is not checked here; the count that follows is what decides.
        platform::run_until([&] { return panel->m_btnClear.is_enabled(); },
                            test_support::kPageWait);
        EXPECT_EQ(counted(*panel), resources::text::kSiteNoData);
        panel->end_dialog(IDOK);
        return true;
    });
    test_support::ModalGuard guard;
    platform::Edit& box = frame_->m_wndNavRow.m_editAddress;
    const platform::Rect r = box.window_rect();
    // A point 10 pixels in from the left edge at half height, in screen coordinates: a box with
    // top 40 and height 30 is clicked at y = 55.
    const platform::Point mark{r.left + 10, r.top + r.height() / 2};
    ASSERT_TRUE(platform::run_until(
        [&] { return click(mark) && platform::run_until([&] { return seen; }, 1000); },
        test_support::kPageWait));
    ASSERT_TRUE(platform::run_until([&] { return inside.done(); }, test_support::kPageWait));
    EXPECT_FALSE(guard.fired());

    // The other site's cookie is still there.
    auto alive = std::make_shared<int>(0);
    std::optional<WebBrowser::SiteData> other;
    // The answer comes through the callback while the loop runs; `other` stays empty until then,
    // which the wait below uses.
    WebBrowser::fetch_site_data(localhost("/"), alive, [&](WebBrowser::SiteData d) { other = d; });
    ASSERT_TRUE(platform::run_until([&] { return other.has_value(); }, test_support::kPageWait));
    EXPECT_EQ(other->cookies, 1u);
}

TEST_F(SitePanelTest, AnHttpsPageShowsItsCertificate) {
    test_support::TlsServer tls(std::string(TARNEL_TEST_DATA) + "/tls/self-signed.crt",
                                std::string(TARNEL_TEST_DATA) + "/tls/self-signed.key",
                                page("Secure Page"));
    ASSERT_NE(tls.port(), 0);
    ASSERT_NO_FATAL_FAILURE(open_frame("Kept"));
    ASSERT_TRUE(activate());
    browser()->navigate(tls.url("/"));
    // The notice and its link are both waited for, since the click needs the link's position and
    // element_point cannot work without the element.
    ASSERT_TRUE(platform::run_until(
        [&] {
            return browser()->notice() == WebBrowser::PageNotice::Certificate &&
                   script("String(document.querySelector('a') !== null)") == "true";
        },
        test_support::kPageWait));
    ASSERT_TRUE(click(element_point("a")));
    ASSERT_TRUE(
        platform::run_until([&] { return title() == "Secure Page"; }, test_support::kPageWait));

    bool seen = false;
    test_support::Every inside(50, [&] {
        auto* panel =
            dynamic_cast<CSitePanel*>(test_support::showing_dialog(resources::IDD_SITE_PANEL));
        if (!panel) {
            return false;
        }
        seen = true;
        EXPECT_EQ(panel->m_stcHost.label(), "https://127.0.0.1:" + std::to_string(tls.port()));
        EXPECT_EQ(panel->m_stcConnection.label(), resources::text::kCertificatePassed);
        // The certificate is self-signed, so subject and issuer carry the same name.
        EXPECT_EQ(panel->m_stcSubject.label(),
                  std::string(resources::text::kCertSubject) + "CN=127.0.0.1");
        EXPECT_EQ(panel->m_stcIssuer.label(),
                  std::string(resources::text::kCertIssuer) + "CN=127.0.0.1");
        // The test certificate holds from 2026 to 2126.
        const std::string dates = panel->m_stcDates.label();
        // rfind with position 0 tries only the start of the string, so this checks that the text
        // begins with the label. After it only the years are compared, which leaves the rest of
        // the date format open.
        EXPECT_EQ(dates.rfind(resources::text::kCertValid, 0), 0u) << dates;
        EXPECT_NE(dates.find("2026-"), std::string::npos) << dates;
        EXPECT_NE(dates.find(std::string(resources::text::kCertValidTo) + "2126-"),
                  std::string::npos)
            << dates;
        panel->end_dialog(IDOK);
        return true;
    });
    test_support::ModalGuard guard;
    // Posted, not sent: the call returns at once and the wait below runs the loop in which the
    // panel opens and `inside` does its checks.
    platform::post_message(frame_.get(), WM_COMMAND, ID_SITE_PANEL, 0);
    ASSERT_TRUE(platform::run_until([&] { return inside.done(); }, test_support::kPageWait));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(guard.fired());
}

}  // namespace
