// The page set in the running frame with the real engine: pages open in
// tabs, switch and close; closed pages go to the recycle bin and come back;
// the last tab is taken over by a blank page; the chrome shows the selected
// page. Pages come from a loopback server.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/CURLRecords.h"
#include "common/FrameCommands.h"
#include "common/FrameMessages.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Dialog.h"
#include "platform/window/FileDialog.h"
#include "platform/window/Ui.h"
#include "resources/Dialogs.h"
#include "tests/support/FrameTest.h"
#include "tests/support/Loop.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/XInput.h"
#include "web/CCorvaneView.h"

using platform::Point;
using platform::Rect;
using test_support::center_of;
using test_support::flush_queue;
using test_support::page;

namespace {

class PageSetTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        for (const char* name : {"a", "b", "c"}) {
            server_.set_html(std::string("/") + name, page(std::string("Page ") + name));
        }
        theApp.m_strStartURL = server_.url("/a");
        theApp.m_arrMoreURLs.clear();
        for (const std::string& path : more_) {
            theApp.m_arrMoreURLs.push_back(server_.url(path));
        }
        {
            auto lock = theRecords.Lock();
            theRecords.m_arrClosed.clear();
        }
        ASSERT_NO_FATAL_FAILURE(open_frame());
        ASSERT_TRUE(wait_title(0, "Page a"));
    }

    bool wait_title(int i, const std::string& title) { return wait_tab_title(i, title); }
    bool wait(const std::function<bool()>& done, int ms = 10000) {
        return platform::run_until(done, ms);
    }
    // Opens pages b and c and closes them, c first: the recycle bin then
    // lists b, then c.
    void close_b_then_c() {
        open_page(server_.url("/b"));
        open_page(server_.url("/c"));
        // A page's address is known from its first title on.
        ASSERT_TRUE(wait_title(2, "Page c"));
        ASSERT_TRUE(wait_title(1, "Page b"));
        frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);  // c
        frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);  // b
    }
    Point on_tabs(Point client) { return tabs().client_to_screen(client); }

    // Further addresses of the command line, as paths of the server.
    std::vector<std::string> more_;
};

class CommandLinePagesTest : public PageSetTest {
  protected:
    CommandLinePagesTest() { more_ = {"/b", "/c"}; }
};

TEST_F(CommandLinePagesTest, FurtherAddressesOpenAsPagesInTheirOrder) {
    ASSERT_TRUE(wait_title(1, "Page b"));
    ASSERT_TRUE(wait_title(2, "Page c"));
    ASSERT_EQ(frame_->m_arrViews.size(), 3u);
    EXPECT_TRUE(theApp.m_arrMoreURLs.empty());
    EXPECT_EQ(tabs().m_nCurSel, 2);
    EXPECT_EQ(frame_->GetSelectedView()->m_strPageURL, server_.url("/c"));
}

TEST_F(PageSetTest, AddressesHandedOverOpenOnePerTurnInTheirOrder) {
    frame_->OpenHandedOver({server_.url("/b"), server_.url("/c"), server_.url("/a")});
    // The first at once, the others on later turns of the main loop.
    EXPECT_EQ(frame_->m_arrViews.size(), 2u);
    ASSERT_TRUE(wait([&] { return frame_->m_arrViews.size() == 4; }));
    EXPECT_TRUE(wait_title(1, "Page b"));
    EXPECT_TRUE(wait_title(2, "Page c"));
    EXPECT_TRUE(wait_title(3, "Page a"));
    EXPECT_TRUE(theApp.m_arrMoreURLs.empty());
}

// Pages of one origin handed over together share page processes, a few to
// one; a page of another origin, and a page opened before, keep their own.
TEST_F(PageSetTest, PagesOfOneOriginOpenedTogetherShareAProcessAFewToOne) {
    static_assert(CMainFrame::kPagesPerProcess == 4);
    for (const char* name : {"d", "e", "f"}) {
        server_.set_html(std::string("/") + name, page(std::string("Page ") + name));
    }
    const std::string elsewhere = "http://localhost:" + std::to_string(server_.port()) + "/c";
    // b, c, d and e fill one process; f, past the bound, starts another.
    frame_->OpenHandedOver({server_.url("/b"), server_.url("/c"), server_.url("/d"),
                            server_.url("/e"), elsewhere, server_.url("/f")});
    ASSERT_TRUE(wait([&] { return frame_->m_arrViews.size() == 7; }));
    auto web = [&](int i) {
        return dynamic_cast<platform::WebBrowser*>(frame_->m_arrViews[i]->Browser());
    };
    const std::string titles = "abcdecf";
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(wait([&] {
            return frame_->m_arrViews[i]->m_strPageTitle == std::string("Page ") + titles[i];
        })) << i;
    }

    // The pages sharing go on by themselves once the first of them closes.
    frame_->ClosePage(frame_->m_arrViews[1]);
    ASSERT_EQ(frame_->m_arrViews.size(), 6u);
    web(1)->navigate(server_.url("/a"));
    ASSERT_TRUE(wait([&] { return frame_->m_arrViews[1]->m_strPageTitle == "Page a"; }));

    web(1)->terminate_page_process();
    const bool shared[6] = {false, true, true, true, false, false};
    for (int i = 0; i < 6; ++i) {
        if (shared[i]) {
            EXPECT_TRUE(wait([&] { return web(i)->shows_crash_notice(); })) << i;
        }
    }
    for (int i = 0; i < 6; ++i) {
        if (!shared[i]) {
            EXPECT_FALSE(web(i)->shows_crash_notice()) << i;
        }
    }
}

TEST_F(PageSetTest, StartPageAndFurtherAddressesOpenInOrder) {
    open_page(server_.url("/b"));
    open_page(server_.url("/c"));
    ASSERT_TRUE(wait_title(2, "Page c"));
    ASSERT_TRUE(wait_title(1, "Page b"));
    EXPECT_EQ(tabs().m_nCurSel, 2);
    EXPECT_EQ(frame_->GetSelectedView()->m_strPageURL, server_.url("/c"));
    EXPECT_TRUE(
        wait([&] { return frame_->m_wndNavRow.m_editAddress.text() == server_.url("/c"); }));
    // Only the selected page is visible.
    int visible = 0;
    for (CCorvaneView* v : frame_->m_arrViews) {
        visible += v->is_visible() ? 1 : 0;
    }
    EXPECT_EQ(visible, 1);
}

TEST_F(PageSetTest, NewTabOpensRightOfTheCurrentOneAndBecomesCurrent) {
    open_page(server_.url("/b"));
    ASSERT_TRUE(wait_title(1, "Page b"));
    tabs().SelectItem(0, "", true);
    frame_->window_proc(WM_COMMAND, ID_NEW_TAB, 0);
    EXPECT_EQ(tabs().GetItemCount(), 3);
    EXPECT_EQ(tabs().m_nCurSel, 1);
    EXPECT_EQ(tab_title(1), "空白页");
    EXPECT_EQ(tab_title(2), "Page b");
}

TEST_F(PageSetTest, ClosingTheOnlyTabLeavesABlankPageAndRecordsTheClosedOne) {
    CCorvaneView* first = frame_->GetSelectedView();
    frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    EXPECT_EQ(tabs().GetItemCount(), 1);
    EXPECT_EQ(tab_title(0), "空白页");
    ASSERT_EQ(frame_->m_arrViews.size(), 1u);
    EXPECT_NE(frame_->GetSelectedView(), first);
    EXPECT_EQ(theRecords.GetClosedPageURL(0), server_.url("/a"));
    // The blank page itself is never recorded.
    frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    EXPECT_EQ(tabs().GetItemCount(), 1);
    EXPECT_EQ(theRecords.ListClosedPages().size(), 1u);
}

TEST_F(PageSetTest, ClosingTheCurrentMiddleTabSelectsItsLeftNeighbour) {
    open_page(server_.url("/b"));
    open_page(server_.url("/c"));
    ASSERT_TRUE(wait_title(2, "Page c"));
    tabs().SelectItem(1, "", true);
    CCorvaneView* left = reinterpret_cast<CCorvaneView*>(tabs().GetItem(0)->m_dwData);
    frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    EXPECT_EQ(tabs().GetItemCount(), 2);
    EXPECT_EQ(tabs().m_nCurSel, 0);
    EXPECT_EQ(frame_->GetSelectedView(), left);
    EXPECT_TRUE(left->is_visible());
}

TEST_F(PageSetTest, RecycleBinIsNewestFirstWithoutDuplicatesAndReopensPages) {
    ASSERT_NO_FATAL_FAILURE(close_b_then_c());
    EXPECT_EQ(theRecords.GetClosedPageURL(0), server_.url("/b"));
    EXPECT_EQ(theRecords.GetClosedPageURL(1), server_.url("/c"));

    // Reopening the newest entry opens it in a new tab and takes it out.
    frame_->m_wndTabRow.window_proc(WM_COMMAND, resources::IDC_TAB_RECYCLE, 0);
    CPopWnd& pop = frame_->m_wndTabRow.m_popClosed;
    ASSERT_TRUE(pop.is_visible());
    EXPECT_EQ(pop.window_rect().height(), 2 * 20 + 10);
    EXPECT_EQ(pop.m_arrItems, (std::vector<std::string>{"Page b", "Page c"}));
    pop.window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(40, 5 + 10));
    pop.window_proc(WM_LBUTTONUP, 0, MAKELPARAM(40, 5 + 12));
    EXPECT_FALSE(pop.is_visible());
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 2; }));
    ASSERT_TRUE(wait_title(1, "Page b"));
    EXPECT_EQ(theRecords.ListClosedPages().size(), 1u);
    EXPECT_EQ(theRecords.GetClosedPageURL(0), server_.url("/c"));

    // Closing it again leaves one record for it, now the newest.
    frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    EXPECT_EQ(theRecords.ListClosedPages().size(), 2u);
    EXPECT_EQ(theRecords.GetClosedPageURL(0), server_.url("/b"));
}

TEST_F(PageSetTest, PressOnOneEntryAndReleaseOnAnotherChoosesNothing) {
    open_page(server_.url("/b"));
    ASSERT_TRUE(wait_title(1, "Page b"));
    frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    open_page(server_.url("/c"));
    ASSERT_TRUE(wait_title(1, "Page c"));
    frame_->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
    frame_->m_wndTabRow.window_proc(WM_COMMAND, resources::IDC_TAB_RECYCLE, 0);
    CPopWnd& pop = frame_->m_wndTabRow.m_popClosed;
    ASSERT_TRUE(pop.is_visible());
    pop.window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(40, 5 + 10));
    pop.window_proc(WM_MOUSEMOVE, 0, MAKELPARAM(40, 5 + 30));
    EXPECT_EQ(pop.m_list.cur_sel(), 1);
    pop.window_proc(WM_LBUTTONUP, 0, MAKELPARAM(40, 5 + 30));
    ASSERT_TRUE(flush_queue());
    EXPECT_TRUE(pop.is_visible());
    EXPECT_EQ(tabs().GetItemCount(), 1);
    // A press outside closes it without a choice.
    pop.window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(-50, 5));
    EXPECT_FALSE(pop.is_visible());
    ASSERT_TRUE(flush_queue());
    EXPECT_EQ(tabs().GetItemCount(), 1);
    EXPECT_EQ(theRecords.ListClosedPages().size(), 2u);

    // A press and release on one entry is a choice, which the queue has
    // delivered by the same point.
    frame_->m_wndTabRow.window_proc(WM_COMMAND, resources::IDC_TAB_RECYCLE, 0);
    ASSERT_TRUE(pop.is_visible());
    pop.window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(40, 5 + 30));
    pop.window_proc(WM_LBUTTONUP, 0, MAKELPARAM(40, 5 + 30));
    ASSERT_TRUE(flush_queue());
    EXPECT_EQ(tabs().GetItemCount(), 2);
    EXPECT_EQ(theRecords.ListClosedPages().size(), 1u);
}

TEST_F(PageSetTest, EmptyRecycleBinShowsTheNoticeInstead) {
    {
        auto lock = theRecords.Lock();
        theRecords.m_arrClosed.clear();
    }
    // The notice runs modally, so this timer fires inside its loop: once the
    // notice has the keyboard, a real Escape ends it (pressed again should
    // one be missed).
    int shown_template = 0;
    int ticks = 0;
    platform::Dialog* notice = nullptr;
    test_support::Every closer(100, [&] {
        platform::Window* focus = platform::Window::focus_window();
        notice = focus ? dynamic_cast<platform::Dialog*>(focus->top_level()) : nullptr;
        if (notice && notice->is_modal()) {
            shown_template = notice->dialog_template().id;
            if (ticks++ % 10 == 0) {
                test_support::press("Escape");
            }
        }
        return false;
    });
    test_support::Guard guard([&] {
        if (notice && notice->is_modal()) {
            notice->end_dialog(IDCANCEL);
        }
    });
    frame_->m_wndTabRow.window_proc(WM_COMMAND, resources::IDC_TAB_RECYCLE, 0);
    EXPECT_EQ(shown_template, resources::IDD_CLEAN_BOX_TIP);
    EXPECT_FALSE(guard.fired());
    EXPECT_FALSE(frame_->m_wndTabRow.m_popClosed.is_visible());
}

TEST_F(PageSetTest, NewTabCloseBoxAndRecycleBinWorkWithRealClicks) {
    ASSERT_TRUE(wait([&] { return tabs().window_rect().width() > 0; }));
    ASSERT_TRUE(click(
        center_of(tabs().PlusRect().offset(tabs().window_rect().left, tabs().window_rect().top))));
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 2; }));
    EXPECT_EQ(tabs().m_nCurSel, 1);

    // The close box of the first tab: press and release on it.
    Rect close = tabs().GetItem(0)->m_rcClose;
    ASSERT_TRUE(click(on_tabs(center_of(close))));
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 1; }));
    EXPECT_EQ(theRecords.GetClosedPageURL(0), server_.url("/a"));

    // Right and middle clicks on a tab do nothing: by the time the next
    // click (on the recycle bin) has arrived, the tab is still there.
    Rect tab = tabs().GetItem(0)->m_rcTab;
    ASSERT_TRUE(click(on_tabs(center_of(tab)), 3));
    ASSERT_TRUE(click(on_tabs(center_of(tab)), 2));

    // The recycle bin's list, opened and chosen from with the pointer.
    CPopWnd& bin = frame_->m_wndTabRow.m_popClosed;
    ASSERT_TRUE(click(center_of(frame_->m_wndTabRow.m_btnRecycle.window_rect())));
    ASSERT_TRUE(wait([&] { return bin.is_visible(); }, 3000));
    ASSERT_TRUE(flush_queue());
    EXPECT_EQ(tabs().GetItemCount(), 1);
    Rect list = bin.window_rect();
    ASSERT_TRUE(click({list.left + 60, list.top + 5 + 10}));
    ASSERT_TRUE(wait_title(1, "Page a"));
    EXPECT_FALSE(bin.is_visible());
    EXPECT_EQ(tabs().m_nCurSel, 1);
}

TEST_F(PageSetTest, DoubleClickOnATabSelectsThenClosesIt) {
    open_page(server_.url("/b"));
    ASSERT_TRUE(wait_title(1, "Page b"));
    ASSERT_TRUE(click(on_tabs(center_of(tabs().GetItem(0)->m_rcText)), 1, 2));
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 1; }));
    EXPECT_EQ(tab_title(0), "Page b");
    EXPECT_EQ(theRecords.GetClosedPageURL(0), server_.url("/a"));
}

TEST_F(PageSetTest, BackAndForwardButtonsFollowTheSelectedPage) {
    CNavRow& row = frame_->m_wndNavRow;
    EXPECT_FALSE(row.m_btnBack.is_enabled());
    EXPECT_EQ(row.m_btnBack.NormalBitmap(), resources::IDB_BACK_DISABLED);
    frame_->GetSelectedView()->Browser()->navigate(server_.url("/b"));
    ASSERT_TRUE(wait_title(0, "Page b"));
    ASSERT_TRUE(wait([&] { return row.m_btnBack.is_enabled(); }));
    EXPECT_EQ(row.m_btnBack.NormalBitmap(), resources::IDB_BACK);

    // A new page shows its own (disabled) state at once.
    open_page(server_.url("/c"));
    ASSERT_TRUE(wait_title(1, "Page c"));
    EXPECT_FALSE(row.m_btnBack.is_enabled());
    tabs().SelectItem(0, "", true);
    EXPECT_TRUE(row.m_btnBack.is_enabled());

    platform::send_message(frame_.get(), WM_PAGE_COMMAND, kPageBack, 0);
    ASSERT_TRUE(wait_title(0, "Page a"));
    ASSERT_TRUE(wait([&] { return row.m_btnForward.is_enabled(); }));
    EXPECT_EQ(row.m_btnForward.NormalBitmap(), resources::IDB_FORWARD);
}

TEST_F(PageSetTest, PagesOpenedByAScriptBecomeTabsAndCloseThemselves) {
    server_.set_html(
        "/opener", page("Opener",
                        "<button id='b' style='position:fixed;left:0;top:0;width:100%;height:100%' "
                        "onclick=\"window.open('/c')\">open</button>"));
    server_.set_html("/closer", page("Closer",
                                     "<script>setTimeout(()=>window.close(),300)"
                                     "</script>"));
    frame_->GetSelectedView()->Browser()->navigate(server_.url("/opener"));
    ASSERT_TRUE(wait_title(0, "Opener"));
    const Point middle = center_of(frame_->m_wndBKView.window_rect());
    ASSERT_TRUE(test_support::hover_until_seen(*browser(), middle,
                                               [&](Point p) { return pointer().move_to(p); }));
    ASSERT_TRUE(click(middle));
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 2; }));
    ASSERT_TRUE(wait_title(1, "Page c"));
    EXPECT_EQ(tabs().m_nCurSel, 1);
    EXPECT_EQ(tab_title(0), "Opener");

    // A page that closes its own window loses its tab.
    frame_->GetSelectedView()->Browser()->navigate(server_.url("/closer"));
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 1; }));
    EXPECT_EQ(tab_title(0), "Opener");
}

TEST_F(PageSetTest, GeneratedPagesShowTheirNamesInTheAddressBox) {
    struct Case {
        const char* url;
        const char* shown;
    } cases[] = {
        {"file:///home/u/Documents/tarnel/history.html", "about:history"},
        {"file:///home/u/Documents/tarnel/bookmark.html", "about:bookmark"},
        {"http://example/History.html", "http://example/History.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CMainFrame::AddressForBox(c.url), c.shown);
    }
}

TEST_F(PageSetTest, TypedAddressAndSearchReachTheSelectedPage) {
    server_.set_html("/s", page("Results"));
    platform::RegistryStore::user().set_value(settings::kSettingsKey, "BaiduHost", server_.host());
    platform::profile_write_string("SERACH", "ENGINE", "1", theApp.m_strConfigIni);
    CNavRow& row = frame_->m_wndNavRow;

    row.m_editAddress.set_text(server_.url("/b"));
    platform::send_message(frame_.get(), WM_OPEN_ADDRESS, 0, kOpenAddressBox);
    ASSERT_TRUE(wait_title(0, "Page b"));
    EXPECT_EQ(platform::profile_get_string("URLS", "NO0", "", 2047, theApp.m_strInputIni),
              server_.url("/b"));

    // A word without a dot is searched for, in the same tab, and not stored.
    row.m_editAddress.set_text("天气");
    platform::send_message(frame_.get(), WM_OPEN_ADDRESS, 0, kOpenAddressBox);
    ASSERT_TRUE(wait_title(0, "Results"));
    ASSERT_GE(server_.count("/s"), 1u);
    // The page's icon may be asked for after the search, so look for it by path.
    std::string query;
    for (const auto& r : server_.requests()) {
        if (r.path == "/s") {
            query = r.target;
        }
    }
    EXPECT_EQ(query, "/s?wd=%E5%A4%A9%E6%B0%94");
    EXPECT_EQ(platform::profile_get_int("URLS", "COUNT", 0, theApp.m_strInputIni), 1);
    EXPECT_EQ(tabs().GetItemCount(), 1);
}

// The recycle-bin list remembers the addresses it showed: the page the
// person chose is reopened even when another page was closed before the
// choice was handled, and a choice whose entry is gone opens nothing.
TEST_F(PageSetTest, TheRecycleBinReopensTheAddressThatWasChosen) {
    ASSERT_NO_FATAL_FAILURE(close_b_then_c());
    open_page(server_.url("/a?later"));
    ASSERT_TRUE(wait_title(1, "Page a"));
    CPopWnd& pop = frame_->m_wndTabRow.m_popClosed;
    auto choose = [&](int row) {
        frame_->m_wndTabRow.window_proc(WM_COMMAND, resources::IDC_TAB_RECYCLE, 0);
        ASSERT_TRUE(pop.is_visible());
        pop.window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(40, 5 + 20 * row + 10));
        pop.window_proc(WM_LBUTTONUP, 0, MAKELPARAM(40, 5 + 20 * row + 10));
    };
    choose(0);  // "Page b"
    frame_->ClosePage(frame_->FindPage("/a?later", ""));
    ASSERT_TRUE(flush_queue());
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 2; }));
    EXPECT_TRUE(wait_title(1, "Page b"));
    EXPECT_EQ(theRecords.GetClosedPageURL(0), server_.url("/a?later"));
    EXPECT_EQ(theRecords.GetClosedPageURL(1), server_.url("/c"));
    EXPECT_EQ(theRecords.ListClosedPages().size(), 2u);

    choose(1);  // "Page c"
    {
        auto lock = theRecords.Lock();
        theRecords.m_arrClosed.clear();
    }
    ASSERT_TRUE(flush_queue());
    EXPECT_EQ(tabs().GetItemCount(), 2);
    EXPECT_EQ(frame_->m_arrViews.size(), 2u);
}

}  // namespace

// Ctrl+S and Ctrl+P pressed on the page reach the selected page through the
// frame: the save chooser is asked with the page's title, and the page is
// printed (into a file, in place of the print dialog).
TEST_F(PageSetTest, CtrlSAndCtrlPSaveAndPrintTheSelectedPage) {
    std::vector<platform::SaveRequest> asked;
    const std::string pdf = std::string(std::getenv("TARNEL_TEST_ROOT")) + "/keys.pdf";
    struct Seams {
        Seams(std::vector<platform::SaveRequest>& asked, const std::string& pdf) {
            platform::set_save_responder(
                [&asked](const platform::SaveRequest& r) -> std::optional<platform::SaveChoice> {
                    asked.push_back(r);
                    return std::nullopt;
                });
            platform::WebBrowser::set_print_file(pdf);
        }
        ~Seams() {
            platform::set_save_responder({});
            platform::WebBrowser::set_print_file("");
        }
    } seams(asked, pdf);

    ASSERT_EQ(std::system("xdotool search --name '^Tarnel浏览器$' windowactivate --sync %1"), 0);
    frame_->GetSelectedView()->FocusPage();
    ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+s"), 0);
    ASSERT_TRUE(wait([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0].name, "Page a.mhtml");

    ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+p"), 0);
    std::string written;
    EXPECT_TRUE(wait([&] {
        return platform::read_file(pdf, written) && written.size() > 8 &&
               written.find("%%EOF", written.size() - 8) != std::string::npos;
    }));
}

// A page that cannot be loaded keeps the address asked for in the address
// box and on its tab, in place of the page before.
TEST_F(PageSetTest, AFailedLoadKeepsItsAddressInTheBoxAndOnTheTab) {
    std::string refused;
    {
        test_support::LoopbackServer gone;
        refused = gone.url("/gone");
    }
    // A closed port refuses the connection; port 9 is one the engine itself
    // refuses, with an empty page and no failure of its own.
    for (std::string address : {refused, std::string("http://127.0.0.1:9/blocked")}) {
        SCOPED_TRACE(address);
        platform::send_message(frame_.get(), WM_OPEN_ADDRESS,
                               reinterpret_cast<platform::WParam>(&address), kOpenNavigate);
        ASSERT_TRUE(wait_title(0, address));
        EXPECT_EQ(frame_->m_wndNavRow.m_editAddress.text(), address);
        auto* browser = dynamic_cast<platform::WebBrowser*>(frame_->GetSelectedView()->Browser());
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->notice(), platform::WebBrowser::PageNotice::LoadError);
    }
}
