// The page view in the running frame: the paging links it catches, the
// flags it posts for each browser event, the visits it queues, and pages
// that misbehave.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "app/FrameMessages.h"
#include "platform/Ui.h"
#include "records/CURLRecords.h"
#include "tests/support/LoopbackServer.h"
#include "web/CCorvaneView.h"

namespace {

std::string page(const std::string& title, const std::string& body = "") {
    return "<html><head><meta charset='utf-8'><title>" + title + "</title></head><body>" + body +
           "</body></html>";
}

// The frame, recording the page-state flags it is posted.
struct RecordingFrame : CMainFrame {
    std::vector<int> flags;
    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override {
        if (msg == WM_PAGE_CHANGED) {
            flags.push_back(static_cast<int>(lp));
        }
        return CMainFrame::window_proc(msg, wp, lp);
    }
    bool saw(int f) const {
        for (int x : flags) {
            if (x == f) {
                return true;
            }
        }
        return false;
    }
};

TEST(PagingTokens, OnlyTheFourTokensAreCaughtAndEachPagesItsOwnList) {
    using T = CCorvaneView::PagingToken;
    struct Case {
        const char* url;
        T expected;
    } cases[] = {
        {"file:///d/tarnel/@gonextBK", T::NextBookmark},
        {"file:///d/tarnel/@golastBK", T::PrevBookmark},
        {"file:///d/tarnel/@gonext", T::NextHistory},
        {"file:///d/tarnel/@golast", T::PrevHistory},
        {"http://site.example/x/@gonext?q=1", T::NextHistory},
        {"http://site.example/@gonextBKmark", T::NextBookmark},
        {"http://site.example/@golastBK/@gonext", T::PrevBookmark},
        {"http://site.example/@gonextbk", T::NextHistory},  // case-sensitive
        {"http://site.example/@GONEXT", T::None},
        {"http://site.example/gonext", T::None},
        {"about:history", T::None},
        {"", T::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCorvaneView::FindPagingToken(c.url), c.expected) << c.url;
    }
}

class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui_init());
        theApp.PrepareProfiles();
        server_.set_html("/a", page("A", "<a id='l' href='/@gonext'>next</a>"));
        server_.set_html("/b", page("B"));
        theApp.m_strStartURL = server_.url("/a");
        {
            auto lock = theRecords.Lock();
            theRecords.m_arrVisited.clear();
        }
        frame_ = std::make_unique<RecordingFrame>();
        theApp.m_pMainWnd = frame_.get();
        ASSERT_TRUE(frame_->LoadFrame());
        frame_->show_window(true);
        ASSERT_TRUE(
            platform::run_until([&] { return view() && view()->m_strPageTitle == "A"; }, 10000));
    }
    void TearDown() override {
        theApp.m_pMainWnd = nullptr;
        frame_.reset();
    }
    CCorvaneView* view() { return frame_->GetSelectedView(); }

    test_support::LoopbackServer server_;
    std::unique_ptr<RecordingFrame> frame_;
};

TEST_F(ViewTest, EventsPostTheirFlagsAndQueueVisits) {
    // The view sets its fields, then posts; the flags arrive a moment later.
    EXPECT_TRUE(platform::run_until([&] { return frame_->saw(kPageAddress | kPageTab); }, 2000));
    EXPECT_TRUE(frame_->saw(kPageTab));  // progress
    EXPECT_EQ(view()->m_strPageURL, server_.url("/a"));
    view()->Browser()->navigate(server_.url("/b"));
    ASSERT_TRUE(platform::run_until([&] { return view()->m_bCanGoBack; }, 10000));
    EXPECT_TRUE(platform::run_until([&] { return frame_->saw(kPageNavState); }, 2000));
    ASSERT_TRUE(platform::run_until([&] { return view()->m_strPageTitle == "B"; }, 10000));
    auto lock = theRecords.Lock();
    ASSERT_GE(theRecords.m_arrVisited.size(), 2u);
    EXPECT_EQ(theRecords.m_arrVisited.front().m_strURL, server_.url("/a"));
    EXPECT_EQ(theRecords.m_arrVisited.back().m_strURL, server_.url("/b"));
    EXPECT_GT(theRecords.m_arrVisited.back().m_time, 0);
}

TEST_F(ViewTest, APagingLinkIsCaughtAndNeverLoaded) {
    view()->Browser()->navigate(server_.url("/@gonext"));
    platform::run_for(1500);
    EXPECT_EQ(server_.count("/@gonext"), 0u);
    EXPECT_EQ(view()->m_strPageTitle, "A");
    EXPECT_EQ(view()->m_strPageURL, server_.url("/a"));
}

TEST_F(ViewTest, MisbehavingPagesNeverTakeTheBrowserDown) {
    server_.set_html("/errors", page("Errors",
                                     "<script>undefinedFunction(); throw 1;</script>"
                                     "<script>document.title='Still running'</script>"));
    server_.set_html("/flood", page("Flood",
                                    "<script>for (let i = 0; i < 50; ++i) "
                                    "window.open('/b');</script>"));
    view()->Browser()->navigate(server_.url("/errors"));
    EXPECT_TRUE(
        platform::run_until([&] { return view()->m_strPageTitle == "Still running"; }, 10000));
    // Windows opened without a click are refused: no tab appears.
    view()->Browser()->navigate(server_.url("/flood"));
    ASSERT_TRUE(platform::run_until([&] { return view()->m_strPageTitle == "Flood"; }, 10000));
    platform::run_for(500);
    EXPECT_EQ(frame_->m_wndTabRow.m_tab.GetItemCount(), 1);
    // Strange addresses get the engine's error page, not a crash.
    for (const char* address :
         {"has spaces in it", "中文地址", "unknown-scheme:x", "http://[bad", "    "}) {
        view()->Browser()->navigate(address);
        platform::run_for(300);
    }
    view()->Browser()->navigate(std::string(100000, 'a') + ".test");
    platform::run_for(500);
    view()->Browser()->navigate(server_.url("/b"));
    EXPECT_TRUE(platform::run_until([&] { return view()->m_strPageTitle == "B"; }, 10000));
}

}  // namespace
