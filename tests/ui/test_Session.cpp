// Sessions in the running frame with the real engine: the open pages reach
// the session file as they change; a start after a run that did not end by
// closing the window brings them back with their back and forward lists,
// loading only the page shown, under a bar that keeps or discards them; a
// page reopened from the recycle bin comes back with its history.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "app/SessionKeeper.h"
#include "common/CURLRecords.h"
#include "common/FrameCommands.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/SessionFile.h"
#include "platform/core/SessionSettings.h"
#include "platform/engine/Downloads.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/FileDialog.h"
#include "platform/window/Ui.h"
#include "tests/support/FrameTest.h"
#include "tests/support/Loop.h"
#include "tests/support/XInput.h"
#include "tests/support/core/TestFiles.h"
#include "web/CCorvaneView.h"

using test_support::center_of;
using test_support::page;

namespace {

class SessionTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        for (const char* name : {"a", "b", "c", "d", "home"}) {
            server_.set_html(std::string("/") + name, page(std::string("Page ") + name));
        }
        platform::RegistryStore::user().set_value(settings::kSettingsKey, "HomePage",
                                                  server_.url("/home"));
        theApp.m_strStartURL.clear();
        theApp.m_arrMoreURLs.clear();
        {
            auto lock = theRecords.Lock();
            theRecords.m_arrClosed.clear();
        }
        platform::delete_file(theApp.SessionFile());
        // A close that ends the run ends the test with a failure, not with
        // the exit status 0 the browser ends with.
        hook_ = platform::add_terminate_hook([] {
            std::fputs("the run ended\n", stderr);
            ::_exit(3);
        });
    }
    void TearDown() override {
        platform::remove_terminate_hook(hook_);
        FrameTest::TearDown();
    }
    int hook_ = 0;

    bool wait(const std::function<bool()>& done, int ms = test_support::kPageWait) {
        return platform::run_until(done, ms);
    }
    platform::WebBrowser* web(int tab) {
        CCorvaneView* v = frame_->m_wndTabRow.PageAt(tab);
        return v ? dynamic_cast<platform::WebBrowser*>(v->Browser()) : nullptr;
    }
    void go(int tab, const char* path) {
        web(tab)->navigate(server_.url(path));
        ASSERT_TRUE(wait_tab_title(tab, std::string("Page ") + (path + 1)));
    }
    // Waits until the keeper wrote a session that `done` accepts.
    std::optional<platform::Session> wait_file(
        const std::function<bool(const platform::Session&)>& done) {
        std::optional<platform::Session> read;
        wait([&] {
            read = platform::read_session_file(theApp.SessionFile());
            return read && done(*read);
        });
        return read;
    }
    // The run ends without the window being closed, as a kill ends it, and
    // the next start reads what it left.
    void restart() {
        close_frame();
        theApp.ReadSession();
        ASSERT_NO_FATAL_FAILURE(open_frame());
    }
    // Runs a script in the page of a tab; true when it ran.
    bool script_in(int tab, const std::string& js) {
        return test_support::eval(*web(tab), js).has_value();
    }
    bool restore_bar_shown() { return frame_->m_wndRestoreRow.is_visible(); }
    // Two pages: tab 0 went a, b, c and back to b; tab 1 shows d, selected.
    void open_two_pages_with_history() {
        theApp.m_strStartURL = server_.url("/a");
        ASSERT_NO_FATAL_FAILURE(open_frame());
        ASSERT_TRUE(wait_tab_title(0, "Page a"));
        go(0, "/b");
        go(0, "/c");
        web(0)->go_back();
        ASSERT_TRUE(wait_tab_title(0, "Page b"));
        open_page(server_.url("/d"));
        ASSERT_TRUE(wait_tab_title(1, "Page d"));
        theApp.m_strStartURL.clear();
        const auto kept = wait_file([&](const platform::Session& s) {
            return s.pages.size() == 2 && s.selected == 1 &&
                   s.pages[0].address == server_.url("/b") && !s.pages[0].state.empty();
        });
        ASSERT_TRUE(kept) << "the session file never held both pages";
        EXPECT_FALSE(kept->closed_by_person);
        EXPECT_EQ(kept->pages[1].title, "Page d");
    }
};

TEST_F(SessionTest, AfterAnUncleanEndThePagesComeBackWithTheirHistoriesLoadingOnlyTheOneShown) {
    ASSERT_NO_FATAL_FAILURE(open_two_pages_with_history());
    const std::size_t b_before = server_.count("/b");
    ASSERT_NO_FATAL_FAILURE(restart());

    ASSERT_EQ(tabs().GetItemCount(), 2);
    EXPECT_EQ(tabs().m_nCurSel, 1);
    EXPECT_EQ(tab_title(0), "Page b");
    // Loaded by the engine, from the network or its cache.
    ASSERT_TRUE(wait([&] { return web(1)->title() == "Page d"; }));
    EXPECT_TRUE(wait([&] { return restore_bar_shown(); }));
    EXPECT_EQ(server_.count("/home"), 0u);
    // The hidden page waits to be shown; its tab already has its title.
    test_support::flush_queue();
    EXPECT_EQ(server_.count("/b"), b_before);
    EXPECT_EQ(web(0)->title(), "");
    EXPECT_EQ(web(0)->location_url(), "");

    tabs().SelectItem(0, "", true);
    // Loaded by the engine, from the network or its cache.
    ASSERT_TRUE(wait([&] { return web(0)->title() == "Page b"; }));
    EXPECT_EQ(web(0)->location_url(), server_.url("/b"));
    ASSERT_TRUE(wait([&] { return web(0)->can_go_back() && web(0)->can_go_forward(); }));
    web(0)->go_back();
    ASSERT_TRUE(wait_tab_title(0, "Page a"));
    web(0)->go_forward();
    ASSERT_TRUE(wait_tab_title(0, "Page b"));
    web(0)->go_forward();
    ASSERT_TRUE(wait_tab_title(0, "Page c"));

    frame_->window_proc(WM_COMMAND, ID_KEEP_RESTORED, 0);
    EXPECT_FALSE(frame_->m_wndRestoreRow.is_visible());
    EXPECT_EQ(tabs().GetItemCount(), 2);
}

TEST_F(SessionTest, DiscardingClosesThePagesBroughtBackIntoTheRecycleBinWithoutLoadingThem) {
    ASSERT_NO_FATAL_FAILURE(open_two_pages_with_history());
    const std::size_t b_before = server_.count("/b");
    // The next start is given an address too: it opens beside them, shown.
    theApp.m_strStartURL = server_.url("/c");
    close_frame();
    theApp.ReadSession();
    ASSERT_NO_FATAL_FAILURE(open_frame());
    ASSERT_TRUE(wait_tab_title(2, "Page c"));
    EXPECT_EQ(tabs().m_nCurSel, 2);
    EXPECT_EQ(tab_title(0), "Page b");
    EXPECT_EQ(tab_title(1), "Page d");
    ASSERT_TRUE(wait([&] { return restore_bar_shown(); }));

    frame_->window_proc(WM_COMMAND, ID_DISCARD_RESTORED, 0);
    ASSERT_EQ(tabs().GetItemCount(), 1);
    EXPECT_EQ(tab_title(0), "Page c");
    EXPECT_FALSE(frame_->m_wndRestoreRow.is_visible());
    test_support::flush_queue();
    EXPECT_EQ(server_.count("/b"), b_before);
    // Nothing is lost: the bin has them, with their histories.
    EXPECT_GE(theRecords.FindClosedPage(server_.url("/b")), 0);
    frame_->window_proc(WM_COMMAND, ID_REOPEN_CLOSED, 0);
    frame_->window_proc(WM_COMMAND, ID_REOPEN_CLOSED, 0);
    ASSERT_TRUE(wait([&] { return frame_->FindPage(server_.url("/b"), "Page b") != nullptr; }));
    auto* b = dynamic_cast<platform::WebBrowser*>(
        frame_->FindPage(server_.url("/b"), "Page b")->Browser());
    ASSERT_TRUE(b);
    EXPECT_TRUE(wait([&] { return b->can_go_back() && b->can_go_forward(); }));
}

// What a start opens after a run whose window was closed: the home page, or
// the last run's pages when the person chose so; no bar either way.
TEST_F(SessionTest, AfterTheWindowWasClosedTheChoiceInTheSettingsDecides) {
    ASSERT_NO_FATAL_FAILURE(open_two_pages_with_history());
    frame_->WriteLastSession();
    const auto last = platform::read_session_file(theApp.SessionFile());
    ASSERT_TRUE(last && last->closed_by_person);
    ASSERT_EQ(last->pages.size(), 2u);

    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_TRUE(wait_tab_title(0, "Page home"));
    EXPECT_EQ(tabs().GetItemCount(), 1);
    EXPECT_FALSE(restore_bar_shown());

    ASSERT_TRUE(platform::write_session_file(theApp.SessionFile(), *last));
    platform::SessionSettings choice;
    choice.start_pages = platform::SessionSettings::StartPages::LastPages;
    ASSERT_TRUE(choice.save());
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_TRUE(wait_tab_title(1, "Page d"));
    EXPECT_EQ(tabs().GetItemCount(), 2);
    EXPECT_EQ(tab_title(0), "Page b");
    test_support::flush_queue();
    EXPECT_FALSE(frame_->m_wndRestoreRow.is_visible());
}

// A state the engine refuses loads the page's address afresh.
TEST_F(SessionTest, APageWhoseStateTheEngineRefusesLoadsItsAddress) {
    platform::Session session;
    session.pages = {{server_.url("/a"), "Page a", "not an engine state"},
                     {server_.url("/b"), "Page b", ""}};
    session.selected = 0;
    ASSERT_TRUE(platform::write_session_file(theApp.SessionFile(), session));
    theApp.ReadSession();
    ASSERT_NO_FATAL_FAILURE(open_frame());
    ASSERT_TRUE(wait([&] { return server_.count("/a") > 0; }));
    ASSERT_TRUE(wait_tab_title(0, "Page a"));
    tabs().SelectItem(1, "", true);
    ASSERT_TRUE(wait([&] { return server_.count("/b") > 0; }));
    ASSERT_TRUE(wait_tab_title(1, "Page b"));
}

TEST_F(SessionTest, APageReopenedFromTheRecycleBinComesBackWithItsHistoryAtItsPlace) {
    theApp.m_strStartURL = server_.url("/home");
    ASSERT_NO_FATAL_FAILURE(open_frame());
    ASSERT_TRUE(wait_tab_title(0, "Page home"));
    open_page(server_.url("/a"));
    ASSERT_TRUE(wait_tab_title(1, "Page a"));
    go(1, "/b");
    go(1, "/c");
    web(1)->go_back();
    ASSERT_TRUE(wait_tab_title(1, "Page b"));
    frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    ASSERT_EQ(tabs().GetItemCount(), 1);

    // Ctrl+Shift+T.
    frame_->window_proc(WM_COMMAND, ID_REOPEN_CLOSED, 0);
    ASSERT_EQ(tabs().GetItemCount(), 2);
    ASSERT_TRUE(wait_tab_title(1, "Page b"));
    EXPECT_EQ(frame_->GetSelectedView()->m_strPageURL, server_.url("/b"));
    ASSERT_TRUE(wait([&] { return web(1)->can_go_back() && web(1)->can_go_forward(); }));
    web(1)->go_back();
    ASSERT_TRUE(wait_tab_title(1, "Page a"));
    web(1)->go_forward();
    ASSERT_TRUE(wait_tab_title(1, "Page b"));
    web(1)->go_forward();
    ASSERT_TRUE(wait_tab_title(1, "Page c"));
    EXPECT_TRUE(theRecords.ListClosedPages().empty());
}

// Closing the window while a file downloads asks first; "取消" (also Esc,
// and Return, its default) keeps the window and the download.
TEST_F(SessionTest, ClosingTheWindowWhileADownloadRunsAsksFirst) {
    theApp.m_strStartURL = server_.url("/a");
    ASSERT_NO_FATAL_FAILURE(open_frame());
    ASSERT_TRUE(wait_tab_title(0, "Page a"));
    test_support::HttpReply stalled;
    stalled.headers = {{"Content-Type", "application/octet-stream"},
                       {"Content-Disposition", "attachment; filename=\"big.bin\""}};
    stalled.body = std::string(200000, 's');
    stalled.stall_after = 1000;
    server_.set("/big", stalled);
    const std::string target = test_support::test_root() + "/big.bin";
    platform::set_save_responder([&](const platform::SaveRequest&) {
        return std::optional<platform::SaveChoice>(platform::SaveChoice{target, 0});
    });
    web(0)->navigate(server_.url("/big"));
    ASSERT_TRUE(wait([&] {
        auto list = platform::downloads();
        return !list.empty() && list.back().received >= 1000;
    }));
    EXPECT_EQ(CMainFrame::RunningDownloads(), 1);

    for (const char* key : {"Escape", "Return"}) {
        std::string asked;
        test_support::Every answer(100, [&] {
            const auto boxes = platform::message_boxes_showing();
            if (boxes.empty()) {
                return false;
            }
            asked = boxes.back().text;
            test_support::press(key);
            return true;
        });
        test_support::Guard guard([] { test_support::press("Escape"); });
        EXPECT_EQ(frame_->window_proc(WM_CLOSE, 0, 0), 0);
        EXPECT_EQ(asked, "有 1 个下载正在进行，仍要关闭吗？") << key;
        EXPECT_FALSE(guard.fired());
    }
    EXPECT_TRUE(frame_->is_visible());
    EXPECT_EQ(platform::downloads().back().status, platform::DownloadStatus::Running);
    platform::set_save_responder({});
    platform::cancel_download(platform::downloads().size() - 1);
}

// Pages that ask before they are left: the handler added, set as the
// property or given as the body's attribute makes the page one to ask; a page
// without, or a handler only in a frame, does not.
TEST_F(SessionTest, APageWithABeforeunloadHandlerIsAskedBeforeItsTabCloses) {
    const std::string ask = "e.preventDefault(); e.returnValue = 'stay';";
    struct Case {
        const char* path;
        std::string body;
        bool asks;
    } cases[] = {
        {"/plain", "<p>plain</p>", false},
        {"/added", "<script>addEventListener('beforeunload', function (e) {" + ask + "});</script>",
         true},
        {"/property", "<script>window.onbeforeunload = function (e) {" + ask + "};</script>", true},
        {"/attribute", "", true},
        {"/framed", "<iframe srcdoc=\"<script>onbeforeunload = function () {};</script>\">", false},
    };
    theApp.m_strStartURL = server_.url("/a");
    ASSERT_NO_FATAL_FAILURE(open_frame());
    ASSERT_TRUE(wait_tab_title(0, "Page a"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string html =
            std::string(c.path) == "/attribute"
                ? "<html><head><title>t</title></head><body onbeforeunload=\"return 'x'\">a</body>"
                : page("t", c.body);
        server_.set_html(c.path, html);
        web(0)->navigate(server_.url(c.path));
        ASSERT_TRUE(wait([&] { return web(0)->title() == "t" && !web(0)->loading(); }));
        test_support::flush_queue();
        if (c.asks) {
            EXPECT_TRUE(wait([&] { return web(0)->asks_before_close(); }));
        } else {
            platform::run_for(300);
            EXPECT_FALSE(web(0)->asks_before_close());
        }
    }

    // The page asks, once the person did something on it (the engine asks
    // only then); the person stays, and the tab stays.
    server_.set_html("/asks", page("asks",
                                   "<button style='width:100%;height:300px' "
                                   "onclick=\"document.title='clicked'\">b</button>"
                                   "<script>addEventListener('beforeunload', "
                                   "function (e) { if (!window.letGo) {" +
                                       ask + "} });</script>"));
    open_page(server_.url("/asks"));
    ASSERT_TRUE(wait([&] { return web(1) && web(1)->title() == "asks"; }));
    ASSERT_TRUE(wait([&] { return web(1)->asks_before_close(); }));
    const platform::Point on_page = frame_->GetSelectedView()->client_to_screen({100, 100});
    ASSERT_TRUE(test_support::hover_until_seen(
        *web(1), on_page, [&](platform::Point at) { return pointer().move_to(at); }));
    ASSERT_TRUE(click(on_page));
    ASSERT_TRUE(wait([&] { return web(1)->title() == "clicked"; }));
    frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    EXPECT_EQ(tabs().GetItemCount(), 2);
    ASSERT_TRUE(wait([&] { return web(1)->close_question_shown(); }));
    // Esc answers the engine's question: stay. The page runs scripts again
    // once it is answered (an Esc before the question has the focus is
    // lost, so it is pressed until then).
    ASSERT_TRUE(wait([&] {
        test_support::press("Escape");
        return test_support::eval(*web(1), "1", 300) == std::optional<std::string>("1");
    }));
    test_support::flush_queue();
    EXPECT_EQ(tabs().GetItemCount(), 2);

    // The window's close asks the page too, shown; it stays, and so does the
    // window. Its next agreement is to what is asked next, not to the
    // window's close, which would end the run.
    tabs().SelectItem(0, "", true);
    ASSERT_TRUE(click(on_page));
    EXPECT_EQ(frame_->window_proc(WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(tabs().m_nCurSel, 1);
    ASSERT_TRUE(wait([&] { return web(1)->close_question_shown(); }));
    ASSERT_TRUE(wait([&] {
        test_support::press("Escape");
        return test_support::eval(*web(1), "1", 300) == std::optional<std::string>("1");
    }));
    EXPECT_TRUE(frame_->is_visible());

    // A handler that lets the page go: the tab goes once the page agreed.
    ASSERT_TRUE(script_in(1, "window.letGo = true; 0"));
    frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    EXPECT_TRUE(wait([&] { return tabs().GetItemCount() == 1; }));
    EXPECT_EQ(theRecords.GetClosedPageURL(0), server_.url("/asks"));
}

// The recycle bin's list answers the keys: Down and Up mark an entry,
// Enter reopens it (with its history), Esc closes the list.
TEST_F(SessionTest, TheRecycleBinsListAnswersArrowsEnterAndEsc) {
    theApp.m_strStartURL = server_.url("/home");
    ASSERT_NO_FATAL_FAILURE(open_frame());
    ASSERT_TRUE(wait_tab_title(0, "Page home"));
    for (const char* path : {"/a", "/b", "/c"}) {
        open_page(server_.url(path));
        ASSERT_TRUE(wait_tab_title(1, std::string("Page ") + (path + 1)));
        if (std::string(path) == "/b") {
            go(1, "/d");
        }
        frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    }
    // Newest first: c, d (which went from b), a.
    CPopWnd& list = frame_->m_wndTabRow.m_popClosed;
    const platform::Point bin = center_of(frame_->m_wndTabRow.m_btnRecycle.window_rect());
    ASSERT_TRUE(click(bin));
    ASSERT_TRUE(wait([&] { return list.is_visible(); }));
    ASSERT_TRUE(test_support::flush_queue());
    ASSERT_TRUE(test_support::press("Escape"));
    ASSERT_TRUE(wait([&] { return !list.is_visible(); }));
    EXPECT_EQ(tabs().GetItemCount(), 1);

    ASSERT_TRUE(click(bin));
    ASSERT_TRUE(wait([&] { return list.is_visible(); }));
    ASSERT_TRUE(test_support::flush_queue());
    ASSERT_TRUE(test_support::press("Down Down Down Up Return"));
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 2; }));
    EXPECT_FALSE(list.is_visible());
    ASSERT_TRUE(wait_tab_title(1, "Page d"));
    ASSERT_TRUE(wait([&] { return web(1)->can_go_back(); }));
    web(1)->go_back();
    ASSERT_TRUE(wait_tab_title(1, "Page b"));
    EXPECT_EQ(theRecords.ListClosedPages().size(), 2u);
}

// Hidden pages fall asleep after the idle time and wake, when shown, at
// their place with their titles, addresses, zoom and back lists; a page
// with unsent form input, a beforeunload handler or the page shown never
// sleeps.
TEST_F(SessionTest, AHiddenPageSleepsAndWakesWithItsAddressTitleAndBackList) {
    ::setenv("TARNEL_TAB_SLEEP_SECONDS", "1", 1);
    server_.set_html("/form", page("form", "<input id=f autofocus>"));
    server_.set_html("/guard", page("guard", "<script>onbeforeunload = function () {};</script>"));
    theApp.m_strStartURL = server_.url("/a");
    ASSERT_NO_FATAL_FAILURE(open_frame());
    ::unsetenv("TARNEL_TAB_SLEEP_SECONDS");
    ASSERT_TRUE(wait_tab_title(0, "Page a"));
    go(0, "/b");
    web(0)->set_zoom(1.5);
    open_page(server_.url("/form"));
    ASSERT_TRUE(wait([&] { return web(1) && web(1)->title() == "form"; }));
    // Typed by the person: real keys into the focused box.
    ASSERT_TRUE(activate());
    ASSERT_TRUE(wait([&] {
        return test_support::type_text("x") &&
               platform::run_until([&] { return web(1)->has_form_input(); }, 500);
    }));
    open_page(server_.url("/guard"));
    ASSERT_TRUE(wait([&] { return web(2) && web(2)->asks_before_close(); }));
    open_page(server_.url("/c"));
    ASSERT_TRUE(wait_tab_title(3, "Page c"));

    CCorvaneView* first = frame_->m_wndTabRow.PageAt(0);
    ASSERT_TRUE(wait([&] { return first->IsAsleep(); }));
    EXPECT_EQ(first->Browser(), nullptr);
    EXPECT_EQ(tab_title(0), "Page b");
    // Asleep, it is still kept in the session as it was.
    const auto kept = wait_file([&](const platform::Session& s) {
        return s.pages.size() == 4 && s.pages[0].address == server_.url("/b") &&
               !s.pages[0].state.empty();
    });
    EXPECT_TRUE(kept);
    platform::run_for(1500);
    EXPECT_FALSE(frame_->m_wndTabRow.PageAt(1)->IsAsleep());
    EXPECT_FALSE(frame_->m_wndTabRow.PageAt(2)->IsAsleep());
    EXPECT_FALSE(frame_->m_wndTabRow.PageAt(3)->IsAsleep());

    tabs().SelectItem(0, "", true);
    ASSERT_TRUE(web(0));
    ASSERT_TRUE(wait([&] { return web(0)->title() == "Page b"; }));
    EXPECT_EQ(web(0)->location_url(), server_.url("/b"));
    EXPECT_DOUBLE_EQ(web(0)->zoom(), 1.5);
    ASSERT_TRUE(wait([&] { return web(0)->can_go_back(); }));
    web(0)->go_back();
    ASSERT_TRUE(wait_tab_title(0, "Page a"));
    // The page shown never sleeps.
    platform::run_for(2500);
    EXPECT_FALSE(first->IsAsleep());
}

// A page that never answers (its script loops) cannot hold its tab: asked
// again, it closes at once.
TEST_F(SessionTest, APageThatNeverAnswersClosesWhenAskedAgain) {
    server_.set_html("/hangs", page("hangs",
                                    "<button style='width:100%;height:300px' "
                                    "onclick='for (;;) {}'>b</button><script>"
                                    "onbeforeunload = function (e) { e.preventDefault(); "
                                    "};</script>"));
    theApp.m_strStartURL = server_.url("/hangs");
    ASSERT_NO_FATAL_FAILURE(open_frame());
    ASSERT_TRUE(wait_tab_title(0, "hangs"));
    open_page(server_.url("/hangs"));
    ASSERT_TRUE(wait([&] { return web(1) && web(1)->title() == "hangs"; }));
    ASSERT_TRUE(wait([&] { return web(1)->asks_before_close(); }));
    const platform::Point on_page = frame_->GetSelectedView()->client_to_screen({100, 100});
    ASSERT_TRUE(test_support::hover_until_seen(
        *web(1), on_page, [&](platform::Point at) { return pointer().move_to(at); }));
    ASSERT_TRUE(click(on_page));
    frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    EXPECT_EQ(tabs().GetItemCount(), 2);
    EXPECT_FALSE(web(1)->close_question_shown());
    frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    EXPECT_EQ(tabs().GetItemCount(), 1);
}

}  // namespace
