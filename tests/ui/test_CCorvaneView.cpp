// The page view in the running frame: the paging links it catches, the
// flags it posts for each browser event, the visits it queues, and pages
// that misbehave.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/CURLRecords.h"
#include "common/FrameMessages.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Ui.h"
#include "tests/support/BoxWatcher.h"
#include "tests/support/FrameTest.h"
#include "tests/support/Loop.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/XInput.h"
#include "web/CCorvaneView.h"

using test_support::BoxWatcher;
using test_support::flush_queue;
using test_support::page;

namespace {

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

TEST(PagingTokens, OnlyTheGeneratedPagesLinksInTheDataFolderAreCaught) {
    using T = CCorvaneView::PagingToken;
    // A Chinese desktop's documents folder, as an address carries it escaped.
    const std::string folder = "/home/u/文档/tarnel/";
    const std::string at = "file:///home/u/%E6%96%87%E6%A1%A3/tarnel/";
    struct Case {
        std::string url;
        T expected;
    } cases[] = {
        {at + "@gonextBK", T::NextBookmark},
        {at + "@golastBK", T::PrevBookmark},
        {at + "@gonext", T::NextHistory},
        {at + "@golast", T::PrevHistory},
        {"file://localhost/home/u/%E6%96%87%E6%A1%A3/tarnel/@gonext", T::NextHistory},
        {"file:///home/u/文档/tarnel/@golast?x#y", T::PrevHistory},
        {at + "@gonextBKmark", T::NextBookmark},
        {at + "@golastBK@gonext", T::PrevBookmark},
        {at + "@gonextbk", T::NextHistory},  // case-sensitive
        {at + "@GONEXT", T::None},
        {at + "gonext", T::None},
        {at + "history.html", T::None},
        // Anywhere else the tokens are part of an ordinary address.
        {"https://example.org/@golastname", T::None},
        {"http://site.example/x/@gonext?q=1", T::None},
        {"file:///home/u/%E6%96%87%E6%A1%A3/@gonext", T::None},
        {at + "sub/@gonext", T::None},
        {"file://other.host/home/u/%E6%96%87%E6%A1%A3/tarnel/@gonext", T::None},
        {"file:///home/u/%E6%96%87%E6%A1%A3/tarnel/%zz@gonext", T::None},
        {"about:history", T::None},
        {"", T::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCorvaneView::FindPagingToken(c.url, folder), c.expected) << c.url;
    }
    EXPECT_EQ(CCorvaneView::FindPagingToken(at + "@gonext", ""), T::None);
}

class ViewTest : public test_support::FrameTest<RecordingFrame> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        server_.set_html("/a", page("A", "<a id='l' href='/@gonext'>next</a>"));
        server_.set_html("/b", page("B"));
        theApp.m_strStartURL = server_.url("/a");
        {
            auto lock = theRecords.Lock();
            theRecords.m_arrVisited.clear();
        }
        ASSERT_NO_FATAL_FAILURE(open_frame("A"));
    }
};

// A page view of the test's own in the running frame, beside the frame's
// pages: it also records each navigation its browser offers it and whether
// it cancelled it. It deletes itself once its window goes.
struct ProbeView : CCorvaneView {
    std::vector<std::pair<std::string, bool>> offered;
    void on_before_navigate(const std::string& url, bool& cancel) override {
        CCorvaneView::on_before_navigate(url, cancel);
        offered.emplace_back(url, cancel);
    }
    bool was_offered(const std::string& url) const {
        for (const auto& o : offered) {
            if (o.first == url) {
                return true;
            }
        }
        return false;
    }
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

TEST_F(ViewTest, APagingLinkIsCaughtInTheDataFolderAndAnOrdinaryAddressLoads) {
    auto* probe = new ProbeView;
    ASSERT_TRUE(probe->Create(frame_.get(), kFirstPaneId + 100));
    const platform::WindowId probe_id = probe->window_id();
    probe->OnInitialUpdate();

    // A site's own address with a token in it is an address like any other.
    server_.set_html("/@golastname", page("Name page"));
    probe->Browser()->navigate(server_.url("/@golastname"));
    ASSERT_TRUE(platform::run_until([&] { return probe->m_strPageTitle == "Name page"; }, 10000));
    EXPECT_EQ(server_.count("/@golastname"), 1u);
    EXPECT_EQ(probe->offered.back(), std::make_pair(server_.url("/@golastname"), false));

    // The generated page's link steps the page counter and goes nowhere: the
    // view cancels it as it is offered, so nothing replaces the page.
    int before = 0;
    {
        auto lock = theRecords.Lock();
        before = theRecords.m_nHistoryPage;
    }
    const std::size_t offered_before = probe->offered.size();
    probe->Browser()->navigate(theApp.m_strDataFolder + "@gonext");
    ASSERT_TRUE(platform::run_until(
        [&] {
            auto lock = theRecords.Lock();
            return theRecords.m_nHistoryPage == before + 1;
        },
        5000));
    ASSERT_GT(probe->offered.size(), offered_before);
    EXPECT_TRUE(probe->offered.back().second);
    EXPECT_EQ(probe->m_strPageTitle, "Name page");
    EXPECT_EQ(probe->m_strPageURL, server_.url("/@golastname"));

    platform::send_message(probe, WM_CLOSE, 0, 0);
    ASSERT_TRUE(flush_queue());
    EXPECT_EQ(platform::find_target(probe_id), nullptr);
}

TEST_F(ViewTest, MisbehavingPagesNeverTakeTheBrowserDown) {
    server_.set_html("/errors", page("Errors",
                                     "<script>undefinedFunction(); throw 1;</script>"
                                     "<script>document.title='Still running'</script>"));
    server_.set_html("/flood", page("Flood",
                                    "<script>let refused = 0; for (let i = 0; i < 50; ++i) "
                                    "refused += window.open('/b') ? 0 : 1;"
                                    "document.title = 'Flood ' + refused;</script>"));
    view()->Browser()->navigate(server_.url("/errors"));
    EXPECT_TRUE(
        platform::run_until([&] { return view()->m_strPageTitle == "Still running"; }, 10000));
    // Windows opened without a click are refused: no tab appears.
    view()->Browser()->navigate(server_.url("/flood"));
    ASSERT_TRUE(platform::run_until([&] { return view()->m_strPageTitle == "Flood 50"; }, 10000));
    ASSERT_TRUE(flush_queue());
    EXPECT_EQ(frame_->m_wndTabRow.m_tab.GetItemCount(), 1);
    EXPECT_EQ(server_.count("/b"), 0u);
    // Strange addresses get the engine's error page, not a crash; a blank
    // one starts nothing.
    for (const std::string& address :
         {std::string("has spaces in it"), std::string("中文地址"), std::string("unknown-scheme:x"),
          std::string("http://[bad"), std::string("    "), std::string(100000, 'a') + ".test"}) {
        const std::string before = view()->m_strPageURL;
        view()->Browser()->navigate(address);
        if (!platform::WebBrowser::complete_address(address).empty()) {
            EXPECT_TRUE(platform::run_until([&] { return view()->m_strPageURL != before; }, 10000))
                << address.substr(0, 40);
        }
    }
    view()->Browser()->navigate(server_.url("/b"));
    EXPECT_TRUE(platform::run_until([&] { return view()->m_strPageTitle == "B"; }, 10000));
}

// A page calling window.external in a loop, without a click, gets one box;
// the calls made while it shows are dropped, and none follows it.
TEST_F(ViewTest, ExternalCallsInALoopShowOneBox) {
    server_.set_html("/loop", page("Loop",
                                   "<script>for (let i = 0; i < 20; ++i) "
                                   "window.external.goNextPage();"
                                   "document.title = 'called';</script>"));
    BoxWatcher watcher(*frame_, [&] { return view() && view()->m_strPageTitle == "called"; });
    view()->Browser()->navigate(server_.url("/loop"));
    ASSERT_TRUE(platform::run_until(
        [&] {
            return view()->m_strPageTitle == "called" && !watcher.texts.empty() &&
                   platform::message_boxes_showing().empty();
        },
        20000));
    ASSERT_TRUE(flush_queue());
    EXPECT_EQ(watcher.texts, (std::vector<std::string>{"!!!"}));
    EXPECT_EQ(watcher.most_open, 1u);
    EXPECT_TRUE(platform::message_boxes_showing().empty());
}

// A page calling window.external on a timer gets one box; after it closes,
// the page's calls are dropped until the person acts on the page again, so
// the timer cannot keep the person behind boxes.
TEST_F(ViewTest, AfterABoxThePageNeedsThePersonForTheNext) {
    server_.set_html("/timer", page("Timer",
                                    "<script>let n = 0; setInterval(() => {"
                                    "window.external.goNextPage(); document.title = 'n' + (++n);"
                                    "}, 10);</script>"));
    BoxWatcher watcher(*frame_, [] { return true; });
    view()->Browser()->navigate(server_.url("/timer"));
    ASSERT_TRUE(platform::run_until(
        [&] { return watcher.texts.size() == 1 && platform::message_boxes_showing().empty(); },
        20000));
    // The timer goes on calling (the title counts its calls), and no box comes.
    auto calls = [&] { return std::atoi(view()->m_strPageTitle.c_str() + 1); };
    const int after_box = calls();
    ASSERT_TRUE(
        platform::run_until([&] { return calls() >= after_box + 10; }, test_support::kPageWait));
    EXPECT_EQ(watcher.texts.size(), 1u);
    EXPECT_TRUE(platform::message_boxes_showing().empty());

    // A real click on the page lets the next call show its box.
    ASSERT_TRUE(click(*view()));
    EXPECT_TRUE(
        platform::run_until([&] { return watcher.texts.size() == 2; }, test_support::kPageWait));
    EXPECT_EQ(watcher.most_open, 1u);
}

// Boxes of two pages come one after the other; a page that closes itself
// while its box waits loses the box, and the page showing a box may close
// itself under it.
TEST_F(ViewTest, BoxesOfSeveralPagesComeOneAtATimeAndGoWithTheirPage) {
    struct Case {
        const char* name;
        bool first_closes;   // while its box shows
        bool second_closes;  // while its box waits
        std::vector<std::string> expected;
    } cases[] = {
        {"both shown", false, false, {"!!!", "222"}},
        {"waiting page closes", false, true, {"!!!"}},
        {"showing page closes", true, false, {"!!!", "222"}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        const std::string first = "/first" + std::to_string(round);
        const std::string second = "/second" + std::to_string(round);
        server_.set_html(
            first, page("First", std::string("<script>window.external.goNextPage();") +
                                     (c.first_closes ? "window.close();" : "") + "</script>"));
        server_.set_html(
            second, page("Second",
                         std::string("<script>window.external.gbLastPage();") +
                             (c.second_closes ? "window.close();" : "document.title = 'called';") +
                             "</script>"));
        CCorvaneView* first_view = nullptr;
        CCorvaneView* second_view = nullptr;
        // A page that closed may leave its place in memory to the next page
        // made, so a page is known by its window's number, never reused.
        platform::WindowId first_id = 0;
        platform::WindowId second_id = 0;
        const auto open = [&](CCorvaneView* view, platform::WindowId id) {
            return frame_->IsOpenPage(view) && view->window_id() == id;
        };
        bool both_called = false;
        BoxWatcher watcher(*frame_, [&] {
            // While the first box shows, the second page opens and calls.
            if (!second_view) {
                second_view = frame_->OpenPage(server_.url(second), false);
                second_id = second_view ? second_view->window_id() : 0;
                return false;
            }
            if (!both_called) {
                const bool first_done = !c.first_closes || !open(first_view, first_id);
                const bool second_done = c.second_closes ? !open(second_view, second_id)
                                                         : second_view->m_strPageTitle == "called";
                if (first_done && second_done) {
                    flush_queue();
                    both_called = true;
                }
            }
            return both_called;
        });
        const std::size_t pages = frame_->m_arrViews.size();
        first_view = frame_->OpenPage(server_.url(first), false);
        first_id = first_view ? first_view->window_id() : 0;
        ASSERT_TRUE(platform::run_until(
            [&] {
                return both_called && watcher.texts.size() >= c.expected.size() &&
                       platform::message_boxes_showing().empty();
            },
            30000));
        ASSERT_TRUE(flush_queue());
        EXPECT_EQ(watcher.texts, c.expected);
        EXPECT_EQ(watcher.most_open, 1u);
        EXPECT_EQ(open(first_view, first_id), !c.first_closes);
        EXPECT_EQ(open(second_view, second_id), !c.second_closes);
        // The browser is still the person's: the pages left close as usual.
        while (frame_->m_arrViews.size() > pages) {
            frame_->ClosePage(frame_->m_arrViews.back());
        }
        ASSERT_TRUE(flush_queue());
    }
    view()->Browser()->navigate(server_.url("/b"));
    EXPECT_TRUE(platform::run_until([&] { return view()->m_strPageTitle == "B"; }, 10000));
}

}  // namespace
