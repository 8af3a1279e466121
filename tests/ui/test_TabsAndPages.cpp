// Links, tabs and pages in the running frame as a person meets them, with
// real clicks and keys on loopback pages: links opened behind the page, the
// new tab's address box, a page loading and stopped, the address box's mark,
// tabs hovered, dragged and chosen by number, full screen, a form sent again
// and a pop-up refused, untitled documents; and the tab strip's own rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/CURLRecords.h"
#include "platform/core/PopupSites.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Dialog.h"
#include "platform/window/Menu.h"
#include "platform/window/Ui.h"
#include "resources/Dialogs.h"
#include "resources/ImageTable.h"
#include "resources/Texts.h"
#include "system/ProgramVersion.h"
#include "tests/support/FrameTest.h"
#include "tests/support/Loop.h"
#include "tests/support/TestWindows.h"
#include "tests/support/TlsServer.h"
#include "web/CCorvaneView.h"

namespace {

using platform::Point;
using platform::Rect;
using test_support::center_of;
using test_support::page;

// A page whose links are large enough to hit.
std::string links_page() {
    return page("Links",
                "<p style='font-size:40px;line-height:60px'>"
                "<a id='a' href='/a'>to a</a><br><a id='b' href='/b'>to b</a><br>"
                "<a id='c' href='/c'>to c</a></p>");
}

// Fixture for the tests below. SetUp only prepares the loopback pages and the start address, and
// no window exists until a test calls start(). A test that needs other pages first or another
// start address sets them between the two.
class TabsAndPagesTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        // Gives /a to /d the titles "Page a" to "Page d", which the tests wait for on the tabs to
        // know that a page has loaded.
        for (const char* name : {"a", "b", "c", "d"}) {
            server_.set_html(std::string("/") + name, page(std::string("Page ") + name));
        }
        server_.set_html("/links", links_page());
        theApp.m_strStartURL = server_.url("/links");
        // theApp outlives a single test, so the further start addresses are emptied: the frame
        // then opens with one tab and the tests can count places from 0.
        theApp.m_arrMoreURLs.clear();
    }
    void TearDown() override {
        // The user's list of allowed sites is shared between tests. A site left in it would let a
        // later test's pop-up open when that test expects it refused.
        platform::PopupSites::user().clear();
        FrameTest::TearDown();
    }

    // The title is that of the start page, so a test that changes m_strStartURL passes its own.
    // Callers wrap this in ASSERT_NO_FATAL_FAILURE because a failed ASSERT in a helper returns
    // from the helper only.
    void start(const std::string& first_title = "Links") {
        ASSERT_NO_FATAL_FAILURE(open_frame(first_title));
        ASSERT_TRUE(activate());
    }
    // The condition may be asked many times before it holds, so it must bear repeating. Running
    // out of time gives false, which the callers assert on.
    bool wait(const std::function<bool()>& done, int ms = test_support::kPageWait) {
        return platform::run_until(done, ms);
    }
    // Activates the frame before each press, since the keys go to whatever holds the focus. A
    // failure here is recorded but does not end the calling test, which goes on to its next wait.
    void key(const std::string& keys) {
        ASSERT_TRUE(activate());
        ASSERT_TRUE(test_support::press(keys)) << keys;
    }
    // The index is the tab's present place in the strip. Closing or dragging a tab changes what an
    // index means, so tests that follow one page keep its pointer instead.
    CCorvaneView* page_at(int i) { return frame_->m_wndTabRow.PageAt(i); }
    platform::Edit& address() { return frame_->m_wndNavRow.m_editAddress; }
    bool focused(const platform::Window& w) { return platform::Window::focus_window() == &w; }
    // Empty while no page is selected, so it can be asked inside a wait at any moment.
    std::string url() { return view() ? view()->m_strPageURL : ""; }

    // The screen point of the middle of an element of the selected page.
    Point element_point(const std::string& selector) {
        // The script answers with whole numbers as "x,y" relative to the page's visible area. An
        // element at left 8 and top 20, 100 wide and 60 high, gives "58,50". The rounding is
        // needed because the text is read back with %d.
        const std::string xy =
            script("(function(){var r=document.querySelector('" + selector +
                   "').getBoundingClientRect();return Math.round(r.left+r.width/2)+','+"
                   "Math.round(r.top+r.height/2);})()");
        // Starts at 0,0, so an answer that cannot be read yields the top left corner of the view
        // and not an undefined point.
        Point p{};
        std::sscanf(xy.c_str(), "%d,%d", &p.x, &p.y);
        return view()->client_to_screen(p);
    }
    // The same, once the page has seen the pointer there.
    Point point_at(const std::string& selector) {
        // The element is located once and the pointer is then moved there until the page reports
        // it. The check is an EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        const Point p = element_point(selector);
        EXPECT_TRUE(test_support::hover_until_seen(*browser(), p, [&](Point at) {
            return pointer().move_to(at);
        })) << selector;
        return p;
    }
    // A real click with keys held.
    void click_with(Point p, int button, const std::string& held = "") {
        // Builds one command for the whole click. With button 1 and "ctrl+shift" it becomes
        // "keydown ctrl keydown shift click 1 keyup shift keyup ctrl". The names are looked up as
        // substrings, so their order in held does not matter.
        std::string then;
        for (const char* k : {"ctrl", "shift"}) {
            if (held.find(k) != std::string::npos) {
                then += std::string("keydown ") + k + " ";
            }
        }
        then += "click " + std::to_string(button);
        // Releases the keys in the reverse order of pressing. A key left down would change the
        // clicks and keys that follow.
        for (const char* k : {"shift", "ctrl"}) {
            if (held.find(k) != std::string::npos) {
                then += std::string(" keyup ") + k;
            }
        }
        // The move and the click go out together, so the keys are held only around this one click.
        ASSERT_TRUE(pointer().move_to(p, then)) << then;
    }
    // Clicks a button of a row just shown until the click has done its work:
    // the toolkit places the row's buttons at its next frame, and a click
    // before lands on what lay there, as a person's would.
    bool click_until(const platform::Window& button, const std::function<bool()>& done) {
        // Each try clicks and then allows a second for the result; a click that fails, or brings
        // nothing in that second, is tried again until the page wait runs out. The condition must
        // therefore be one that a repeated click cannot spoil.
        return wait([&] { return click(button) && platform::run_until(done, 1000); });
    }
    // Worked out from the tab's present text rectangle, so it has to be asked again after tabs are
    // added, closed or moved.
    Point on_tab(int i) { return tabs().client_to_screen(center_of(tabs().GetItem(i)->m_rcText)); }
    // Counts from the server's own record of requests, so it tells what was really sent and not
    // what the page shows. The path must match exactly.
    std::size_t posts_to(const std::string& path) {
        std::size_t n = 0;
        for (const auto& r : server_.requests()) {
            n += r.method == "POST" && r.path == path ? 1 : 0;
        }
        return n;
    }
};

// Links opened behind the page ------------------------------------------

TEST_F(TabsAndPagesTest, MiddleAndCtrlClicksOpenLinksNextToTheirPageInTheOrderOpened) {
    ASSERT_NO_FATAL_FAILURE(start());
    CCorvaneView* links = view();
    // Another tab right of the page, which the new tabs go in front of.
    open_page(server_.url("/d"));
    ASSERT_TRUE(wait_tab_title(1, "Page d"));
    // Goes back to the links page, as opening /d selected the new tab. From here on the strip
    // holds the links page at 0 and Page d at 1.
    key("ctrl+1");
    ASSERT_TRUE(wait([&] { return view() == links; }));

    struct Click {
        const char* link;
        int button;
        const char* held;
        bool foreground;
    };
    // The middle button and Ctrl+click leave the links page selected; Ctrl+Shift+click selects the
    // new tab. That one comes last, because the next link could not be clicked once the links page
    // is out of view.
    const Click clicks[] = {
        {"#a", 2, "", false},
        {"#b", 1, "ctrl", false},
        {"#c", 1, "ctrl+shift", true},
    };
    for (std::size_t i = 0; i < std::size(clicks); ++i) {
        const Click& c = clicks[i];
        SCOPED_TRACE(c.link);
        ASSERT_NO_FATAL_FAILURE(click_with(point_at(c.link), c.button, c.held));
        // Two tabs are there before the first click, so click i must bring the count to i + 3,
        // that is 3, 4 and 5.
        ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == static_cast<int>(i) + 3; }));
        // The tab from click i lands at place i + 1. After the third click the page at 3 must be
        // selected; after the first two it is still the links page.
        EXPECT_EQ(view(), c.foreground ? page_at(static_cast<int>(i) + 1) : links);
    }
    // In the order opened, behind the page that opened them, each loaded.
    ASSERT_TRUE(wait_tab_title(1, "Page a"));
    ASSERT_TRUE(wait_tab_title(2, "Page b"));
    ASSERT_TRUE(wait_tab_title(3, "Page c"));
    EXPECT_EQ(tab_title(0), "Links");
    // Page d was at 1 and has been pushed to 4 by the three tabs put in front of it.
    EXPECT_EQ(tab_title(4), "Page d");
    EXPECT_EQ(links->m_strPageURL, server_.url("/links"));
    // Pages opened behind are not shown meanwhile.
    EXPECT_FALSE(page_at(1)->is_visible());

    // A page closed leaves the tabs it opened as they are.
    key("ctrl+1");
    ASSERT_TRUE(wait([&] { return view() == links; }));
    key("ctrl+w");
    // Five tabs less the closed one leaves four, and Page a moves from 1 to 0. It is also the page
    // selected next.
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 4 && tab_title(0) == "Page a"; }));
    EXPECT_EQ(view(), page_at(0));
}

// A right click brings up the toolkit's own menu, in which the item is found by its label and
// clicked where it is drawn. The page that held the link must stay selected.
TEST_F(TabsAndPagesTest, TheLinkMenusNewTabItemOpensTheLinkBehindThePage) {
    ASSERT_NO_FATAL_FAILURE(start());
    CCorvaneView* links = view();
    ASSERT_NO_FATAL_FAILURE(click_with(point_at("#b"), 3));
    std::vector<platform::ToolkitMenuItem> items;
    // The list is filled from inside the wait, so when it ends, items holds the menu as it was
    // last seen.
    ASSERT_TRUE(wait([&] {
        items = platform::shown_toolkit_menu_items();
        return !items.empty();
    }));
    // Points into items, so that vector must not be refilled while this is in use.
    const platform::ToolkitMenuItem* ours = nullptr;
    for (const auto& item : items) {
        if (item.label == resources::text::kOpenLinkInNewTab) {
            ours = &item;
        }
    }
    ASSERT_NE(ours, nullptr);
    const Point at = center_of(ours->rect);
    // The second move, one pixel on after a short pause, gives the menu a motion over the item
    // before the button goes down.
    ASSERT_TRUE(test_support::xdotool("mousemove " + test_support::at(at) +
                                      " sleep 0.2 mousemove " + test_support::at({at.x + 1, at.y}) +
                                      " click 1"));
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 2; }));
    ASSERT_TRUE(wait_tab_title(1, "Page b"));
    EXPECT_EQ(view(), links);
}

// A new tab's address box -------------------------------------------------

TEST_F(TabsAndPagesTest, ANewTabsEmptyAddressBoxTakesWhatIsTypedNext) {
    ASSERT_NO_FATAL_FAILURE(start());
    struct Opening {
        const char* what;
        std::function<void()> open;
        const char* goes_to;
    };
    // Three ways to open a tab, each followed to a different page, so an address left over from
    // the round before cannot pass for the new one.
    const Opening openings[] = {
        {"Ctrl+T", [&] { key("ctrl+t"); }, "/a"},
        {"Ctrl+N", [&] { key("ctrl+n"); }, "/b"},
        {"the new-tab button",
         [&] { ASSERT_TRUE(click(tabs().client_to_screen(center_of(tabs().PlusRect())))); }, "/c"},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.what);
        // The new tab is added at the end, so the old count is also its index: with one tab
        // before, the new one is at 1.
        const int before = tabs().GetItemCount();
        o.open();
        ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == before + 1; }));
        ASSERT_TRUE(wait([&] { return focused(address()); }));
        // Either state will do, since typing replaces text that is wholly selected. Text left
        // unselected would be mixed with what is typed next.
        EXPECT_TRUE(address().text().empty() || address().whole_text_selected())
            << address().text();
        ASSERT_TRUE(test_support::type_text(server_.host() + o.goes_to));
        ASSERT_TRUE(test_support::press("Return"));
        ASSERT_TRUE(wait([&] { return url() == server_.url(o.goes_to); })) << url();
        EXPECT_EQ(tabs().m_nCurSel, before);
    }
}

// Loading and Stop --------------------------------------------------------

TEST_F(TabsAndPagesTest, ALoadingPageShowsItAndStopShowsTheAddressOfThePageShown) {
    ASSERT_NO_FATAL_FAILURE(start());
    CNavRow& row = frame_->m_wndNavRow;
    // The title can arrive before loading has ended, so the state at rest is checked only after
    // the tab says it is done.
    ASSERT_TRUE(wait([&] { return !tabs().GetItem(0)->m_bLoading; }));
    // At rest there is nothing to stop.
    EXPECT_FALSE(row.m_btnStop.is_enabled());
    EXPECT_EQ(row.m_btnStop.NormalBitmap(), resources::IDB_STOP_DISABLED);
    EXPECT_EQ(address().text(), server_.url("/links"));

    // A reply that never comes keeps the page loading for as long as the test needs, so that only
    // Stop ends it.
    test_support::HttpReply never;
    never.never = true;
    server_.set("/never", never);
    key("ctrl+l");
    ASSERT_TRUE(wait([&] { return focused(address()); }));
    ASSERT_TRUE(test_support::type_text(server_.host() + "/never"));
    ASSERT_TRUE(test_support::press("Return"));
    // Waits until the request has reached the server, so that Stop is pressed on a load that is
    // truly under way.
    ASSERT_TRUE(wait([&] { return server_.count("/never") == 1; }));
    ASSERT_TRUE(wait([&] { return tabs().GetItem(0)->m_bLoading && row.m_btnStop.is_enabled(); }));
    EXPECT_EQ(row.m_btnStop.NormalBitmap(), resources::IDB_STOP);
    EXPECT_TRUE(tabs().m_bSpinning);
    // While it loads, the box keeps what was typed.
    EXPECT_EQ(address().text(), server_.host() + "/never");

    ASSERT_TRUE(click(row.m_btnStop));
    ASSERT_TRUE(wait([&] { return !tabs().GetItem(0)->m_bLoading; }));
    // Nothing of /never ever arrived, so the links page is still the one shown, and the box gives
    // up the typed text for that page's address.
    ASSERT_TRUE(wait([&] { return address().text() == server_.url("/links"); }))
        << address().text();
    EXPECT_FALSE(row.m_btnStop.is_enabled());
    EXPECT_FALSE(tabs().m_bSpinning);
    EXPECT_EQ(tab_title(0), "Links");
}

// The address box's mark --------------------------------------------------

TEST_F(TabsAndPagesTest, TheAddressBoxMarksHowThePageShownCame) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait([&] { return address().mark() == resources::IDI_PLAIN; }));
    EXPECT_EQ(address().mark_tip(), resources::text::kPlainConnection);

    // A page whose certificate warning was clicked through.
    test_support::TlsServer tls(std::string(TARNEL_TEST_DATA) + "/tls/self-signed.crt",
                                std::string(TARNEL_TEST_DATA) + "/tls/self-signed.key",
                                page("Secure Page"));
    // A port of 0 means the TLS server did not start, and every step after this would fail less
    // clearly.
    ASSERT_NE(tls.port(), 0);
    view()->Browser()->navigate(tls.url("/"));
    // The notice alone is not enough: the link that the next click needs must also be in the
    // document. The script turns its result into a string because the answer is compared as text.
    ASSERT_TRUE(wait([&] {
        return browser()->notice() == platform::WebBrowser::PageNotice::Certificate &&
               script("String(document.querySelector('a') !== null)") == "true";
    }));
    // While the warning itself is shown the box has no mark, which is 0; the mark comes only with
    // the page behind the warning.
    EXPECT_EQ(address().mark(), 0);
    ASSERT_TRUE(click(element_point("a")));
    ASSERT_TRUE(wait([&] { return title() == "Secure Page"; }));
    ASSERT_TRUE(wait([&] { return address().mark() == resources::IDI_CERTIFICATE_PASSED; }));
    EXPECT_EQ(address().mark_tip(), resources::text::kCertificatePassed);

    // A blank page has none; switching back shows the page's own again.
    CCorvaneView* secure = view();
    key("ctrl+t");
    // Both conditions are asked together, as the mark has to be that of the new tab and not a
    // passing state of the secure page.
    ASSERT_TRUE(wait([&] { return view() != secure && address().mark() == 0; }));
    key("ctrl+1");
    ASSERT_TRUE(wait([&] { return address().mark() == resources::IDI_CERTIFICATE_PASSED; }));
}

// Many tabs ---------------------------------------------------------------

TEST_F(TabsAndPagesTest, HoveringATabShowsItsWholeTitle) {
    // The titles differ only in the number at their end, so a tip that was cut short, or that
    // belongs to another tab, cannot match.
    std::vector<std::string> titles;
    for (int i = 0; i < 14; ++i) {
        titles.push_back("一个很长的网页标题，窄窄的标签放不下它 " + std::to_string(i));
        server_.set_html("/long" + std::to_string(i), page(titles.back()));
    }
    theApp.m_strStartURL = server_.url("/long0");
    ASSERT_NO_FATAL_FAILURE(start(titles[0]));
    // Starts at 1 because the frame has already opened /long0 as its first tab.
    for (int i = 1; i < 14; ++i) {
        open_page(server_.url("/long" + std::to_string(i)));
    }
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(wait_tab_title(i, titles[static_cast<std::size_t>(i)]));
    }
    for (int i : {3, 9}) {
        SCOPED_TRACE(i);
        const Point p = on_tab(i);
        // The tip shows once the pointer rests; a pointer the toolkit did not
        // see arrive is moved by a pixel now and then.
        int nudge = 0;
        ASSERT_TRUE(wait([&] {
            if (platform::shown_tooltip() == titles[static_cast<std::size_t>(i)]) {
                return true;
            }
            if (nudge++ % 40 == 0) {
                pointer().move_to({p.x + nudge % 2, p.y});
            }
            platform::run_for(50);
            return false;
        })) << platform::shown_tooltip();
    }
}

TEST_F(TabsAndPagesTest, DraggingATabMovesItAndAPressAndReleaseStillSelects) {
    ASSERT_NO_FATAL_FAILURE(start());
    open_page(server_.url("/a"));
    open_page(server_.url("/b"));
    ASSERT_TRUE(wait_tab_title(2, "Page b"));
    // Pages are remembered by pointer before the drag, so that afterwards each place can be
    // checked for the very page it holds.
    CCorvaneView* links = page_at(0);
    CCorvaneView* a = page_at(1);
    CCorvaneView* b = page_at(2);

    // The first tab, dragged past the last: it is pressed, so selected too.
    const Point from = on_tab(0);
    // Both points are taken before the drag starts, because the tabs change places under the
    // pointer while it runs.
    const Point to = on_tab(2);
    const std::string id = test_support::window_id(*frame_);
    ASSERT_FALSE(id.empty());
    const Rect frame = frame_->window_rect();
    // With --window the coordinates count from the frame's corner, so the screen position is made
    // relative: with the frame's left at 100, a screen x of 130 becomes 30. The height stays that
    // of the first tab throughout.
    const auto on_frame = [&](int x) {
        return "mousemove --window " + id + " " + std::to_string(x - frame.left) + " " +
               std::to_string(from.y - frame.top);
    };
    std::string drag = on_frame(from.x) + " mousedown 1";
    // Many small moves, as a hand would make, in place of one jump. From 50 to a last tab centred
    // at 250, x runs 54, 62 and so on up to 262, which is past that tab's middle.
    for (int x = from.x + 4; x < to.x + 20; x += 8) {
        drag += " " + on_frame(x) + " sleep 0.02";
    }
    drag += " mouseup 1";
    // Press, moves and release go out in one run, so nothing else the test does can fall between
    // them.
    ASSERT_TRUE(test_support::xdotool(drag));
    // The page may reach its new place while the button is still down, so the end of the drag is
    // waited for as well.
    ASSERT_TRUE(wait([&] { return page_at(2) == links && !tabs().m_bDragging; }));
    EXPECT_EQ(page_at(0), a);
    EXPECT_EQ(page_at(1), b);
    EXPECT_EQ(view(), links);
    EXPECT_EQ(tabs().m_nCurSel, 2);

    // A press and release selects, and moves nothing.
    ASSERT_TRUE(click(on_tab(0)));
    ASSERT_TRUE(wait([&] { return view() == a; }));
    EXPECT_EQ(page_at(0), a);
    EXPECT_EQ(page_at(1), b);
    EXPECT_EQ(page_at(2), links);
    // The tabs' order is the order keys go through.
    key("ctrl+Tab");
    ASSERT_TRUE(wait([&] { return view() == b; }));
}

TEST_F(TabsAndPagesTest, CtrlDigitsSelectTabsByTheirPlaceAndCtrl9TheLast) {
    ASSERT_NO_FATAL_FAILURE(start());
    open_page(server_.url("/a"));
    open_page(server_.url("/b"));
    ASSERT_TRUE(wait_tab_title(2, "Page b"));
    struct Press {
        const char* keys;
        int selects;
    };
    // The order matters, since each row starts from the tab the one before selected. With three
    // tabs there is no eighth, so Ctrl+8 leaves the selection at 1, where Ctrl+2 put it.
    for (const Press& p : {Press{"ctrl+1", 0}, Press{"ctrl+3", 2}, Press{"ctrl+2", 1},
                           Press{"ctrl+8", 1}, Press{"ctrl+9", 2}, Press{"ctrl+1", 0}}) {
        SCOPED_TRACE(p.keys);
        key(p.keys);
        ASSERT_TRUE(wait([&] { return tabs().m_nCurSel == p.selects; })) << tabs().m_nCurSel;
        ASSERT_EQ(view(), page_at(p.selects));
    }
    // Eight more tabs make eleven. Now Ctrl+8 has a tab to select, at index 7, while Ctrl+9 goes
    // to index 10, the last, and not to the ninth at 8.
    for (int i = 0; i < 8; ++i) {
        open_page(server_.url("/c"));
    }
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 11; }));
    key("ctrl+8");
    ASSERT_TRUE(wait([&] { return tabs().m_nCurSel == 7; }));
    key("ctrl+9");
    ASSERT_TRUE(wait([&] { return tabs().m_nCurSel == 10; }));
}

// The strip's own rules hold: right and middle clicks on a tab do
// nothing.
TEST_F(TabsAndPagesTest, RightAndMiddleClicksOnATabDoNothing) {
    ASSERT_NO_FATAL_FAILURE(start());
    open_page(server_.url("/a"));
    ASSERT_TRUE(wait_tab_title(1, "Page a"));
    // The second tab is the selected one and the clicks go to the first, so a click that did
    // select would show at once.
    CCorvaneView* a = view();
    for (int button : {3, 2}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(click(on_tab(0), button));
        // The pointer's move over the other tab comes after the click: once
        // the strip has seen it, it has seen the click.
        ASSERT_TRUE(pointer().move_to(on_tab(1)));
        ASSERT_TRUE(wait([&] { return tabs().m_nHoverTab == 1; }));
        EXPECT_EQ(view(), a);
        EXPECT_EQ(tabs().GetItemCount(), 2);
    }
    // A left click at the same spot does select, which shows that the earlier clicks were aimed at
    // a tab.
    ASSERT_TRUE(click(on_tab(0)));
    ASSERT_TRUE(wait([&] { return view() == page_at(0); }));
    EXPECT_EQ(tabs().GetItemCount(), 2);
}

// Full screen -------------------------------------------------------------

TEST_F(TabsAndPagesTest, FullScreenHidesTheRowsAndEscOrF11BringsThemBack) {
    ASSERT_NO_FATAL_FAILURE(start());
    // All parts are asked together, since the window's size and the rows may change at different
    // moments. The page must fill the whole frame.
    const auto rows_hidden = [&] {
        return !frame_->bar_shown() && !frame_->m_wndReBar.is_visible() &&
               frame_->is_full_screen() && view()->window_rect() == frame_->window_rect();
    };
    // The page starting lower than the bar shows that the rows have taken back their space, not
    // only that they are flagged visible.
    const auto rows_back = [&] {
        return frame_->bar_shown() && frame_->m_wndReBar.is_visible() &&
               !frame_->is_full_screen() &&
               view()->window_rect().top > frame_->m_wndReBar.window_rect().top;
    };
    for (const char* back : {"Escape", "F11"}) {
        SCOPED_TRACE(back);
        key("F11");
        ASSERT_TRUE(wait(rows_hidden));
        key(back);
        ASSERT_TRUE(wait(rows_back));
    }

    // The page's own full screen, asked by a click on it.
    server_.set_html("/video", page("Video",
                                    "<button id='b' style='font-size:40px' onclick=\"document."
                                    "documentElement.requestFullscreen()\">full</button>"));
    view()->Browser()->navigate(server_.url("/video"));
    ASSERT_TRUE(wait([&] { return title() == "Video"; }));
    // A page may enter full screen only in answer to a person's action, so the button needs a real
    // click and not a script call.
    ASSERT_TRUE(click(point_at("#b")));
    ASSERT_TRUE(wait(rows_hidden));
    EXPECT_EQ(script("String(!!document.fullscreenElement)"), "true");
    key("Escape");
    ASSERT_TRUE(wait(rows_back));
    // The document learns that full screen has ended separately from the frame, so its state is
    // waited for and not read once.
    ASSERT_TRUE(wait([&] { return script("String(!!document.fullscreenElement)") == "false"; }));
}

// A form sent again ---------------------------------------------------------

TEST_F(TabsAndPagesTest, ReloadingTheAnswerOfAFormAsksFirst) {
    server_.set_html("/form", page("Form",
                                   "<form method='post' action='/result'>"
                                   "<input name='q' value='x'><button id='send' "
                                   "style='font-size:40px'>send</button></form>"));
    server_.set_html("/result", page("Result"));
    theApp.m_strStartURL = server_.url("/form");
    ASSERT_NO_FATAL_FAILURE(start("Form"));
    ASSERT_TRUE(click(point_at("#send")));
    ASSERT_TRUE(wait([&] { return title() == "Result"; }));
    // The first sending is the baseline: the counts in the answers below are totals that include
    // it.
    ASSERT_EQ(posts_to("/result"), 1u);

    test_support::ModalGuard guard;
    struct Answer {
        const char* keys;
        std::size_t posts;
    };
    // Escape refuses and leaves the total at 1, then Return agrees and brings it to 2. Refusing
    // comes first, so that its total is not hidden by a second sending.
    for (const Answer& a : {Answer{"Escape", 1}, Answer{"Return", 2}}) {
        SCOPED_TRACE(a.keys);
        // Set up before F5 so that it is already watching when the dialog opens. Its parts find
        // the dialog, say whether it is ready and give the answer.
        test_support::AnswerDialog answer(
            [] { return test_support::showing_dialog(resources::IDD_RESUBMIT); },
            [](platform::Dialog&) { return true; },
            [&](platform::Dialog&) { return test_support::press(a.keys); });
        key("F5");
        ASSERT_TRUE(wait([&] {
            return answer.done() && !test_support::showing_dialog(resources::IDD_RESUBMIT);
        }));
        // Only an agreed reload has a request to wait for. After a refusal the count is checked
        // once loading has ended.
        if (a.posts > 1) {
            ASSERT_TRUE(wait([&] { return posts_to("/result") == a.posts; }));
        }
        // Refused or sent, the page does not go on loading.
        ASSERT_TRUE(wait([&] {
            return !tabs().GetItem(0)->m_bLoading && !frame_->m_wndNavRow.m_btnStop.is_enabled();
        }));
        EXPECT_EQ(posts_to("/result"), a.posts);
        EXPECT_EQ(url(), server_.url("/result"));
    }
}

// Pop-ups -----------------------------------------------------------------

TEST_F(TabsAndPagesTest, ARefusedPopupShowsTheBarAndItsSiteIsAllowedFromThenOn) {
    // The script opens its window while the page loads, with no click behind it, which is what
    // gets it refused.
    server_.set_html("/opener", page("Opener", "<script>window.open('/a')</script>"));
    theApp.m_strStartURL = server_.url("/opener");
    ASSERT_NO_FATAL_FAILURE(start("Opener"));
    CPopupRow& bar = frame_->m_wndPopupRow;
    ASSERT_TRUE(wait([&] { return bar.is_visible(); }));
    EXPECT_EQ(tabs().GetItemCount(), 1);
    // The refused window's page was not even asked for, so the server has seen no request for /a.
    EXPECT_EQ(server_.count("/a"), 0u);
    // The bar belongs to its page: another page shown hides it.
    CCorvaneView* opener = view();
    key("ctrl+t");
    ASSERT_TRUE(wait([&] { return view() != opener && !bar.is_visible(); }));
    key("ctrl+1");
    // Coming back shows the bar again, so the page has kept its refused pop-up while another tab
    // was selected.
    ASSERT_TRUE(wait([&] { return view() == opener && bar.is_visible(); }));

    // The page and the blank tab make two, and the allowed pop-up is the third. It opens at place
    // 1, next to its page and in front of the blank tab.
    ASSERT_TRUE(click_until(bar.m_btnAllow, [&] { return tabs().GetItemCount() == 3; }));
    ASSERT_TRUE(wait_tab_title(1, "Page a"));
    EXPECT_EQ(view(), page_at(1));
    EXPECT_FALSE(bar.is_visible());
    const std::string site = platform::WebBrowser::origin_of(server_.url("/"));
    // A second list is built from the same file, so the answer comes from what was saved and not
    // from the list in memory.
    EXPECT_TRUE(platform::PopupSites(platform::PopupSites::user().file()).allowed(site));

    // Remembered: the page opens its window by itself now.
    key("ctrl+1");
    ASSERT_TRUE(wait([&] { return view() == opener; }));
    key("F5");
    // The reload opens the pop-up without a click, as the fourth tab.
    ASSERT_TRUE(wait([&] { return tabs().GetItemCount() == 4; }));
    EXPECT_FALSE(bar.is_visible());

    // Closing the bar forgets what it offered.
    platform::PopupSites::user().clear();
    key("ctrl+1");
    ASSERT_TRUE(wait([&] { return view() == opener; }));
    key("F5");
    ASSERT_TRUE(wait([&] { return bar.is_visible(); }));
    ASSERT_TRUE(click_until(bar.m_btnClose, [&] { return !bar.is_visible(); }));
    // Closing the bar drops the page's refused pop-ups, and the tab count below shows that none of
    // them was opened.
    EXPECT_TRUE(opener->m_arrBlockedPopups.empty());
    EXPECT_EQ(tabs().GetItemCount(), 4);
}

// Documents without a title ---------------------------------------------

TEST_F(TabsAndPagesTest, AnUntitledDocumentIsTitledAfterItsFileOnItsTabAndInTheHistory) {
    ASSERT_NO_FATAL_FAILURE(start());
    test_support::HttpReply text;
    text.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    text.body = "说明的内容";
    // The path holds the file's name percent-encoded as UTF-8, three bytes to each of its two
    // Chinese characters. The tab is expected to show it decoded.
    server_.set("/files/%E8%AF%B4%E6%98%8E.txt", text);
    view()->Browser()->navigate(server_.url("/files/%E8%AF%B4%E6%98%8E.txt"));
    ASSERT_TRUE(wait_tab_title(0, "说明.txt"));
    const std::string shown = server_.url("/files/%E8%AF%B4%E6%98%8E.txt");
    // Held to the end of the test, so the history cannot change while the loop below walks through
    // it.
    auto lock = theRecords.Lock();
    bool listed = false;
    // One entry must match in both parts: the address stays encoded as it was requested, and the
    // title is the decoded file name.
    for (const CURLItem& visit : theRecords.m_arrVisited) {
        listed = listed || (visit.m_strURL == shown && visit.m_strTitle == "说明.txt");
    }
    EXPECT_TRUE(listed);
}

// Identity ------------------------------------------------------------------

TEST_F(TabsAndPagesTest, EveryRequestNamesTheBrowserAndItsVersion) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::string agent;
    // Takes the header from the last request for /links. If there was none, agent stays empty and
    // both checks below fail.
    for (const auto& r : server_.requests()) {
        if (r.path == "/links") {
            agent = r.header("User-Agent");
        }
    }
    const std::string named = std::string(kProgramAgentName) + "/" + ProgramRelease();
    EXPECT_NE(agent.find(named), std::string::npos) << agent;
    EXPECT_NE(agent.find("AppleWebKit/"), std::string::npos) << agent;
}

}  // namespace
