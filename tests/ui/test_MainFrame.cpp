// The captionless frame under a real X server and window manager: its
// minimum size, the status tip's place, the program's own maximise, the
// rows' sizing borders, the main menu and the information-bar command.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "chrome/CPopWnd.h"
#include "common/FrameCommands.h"
#include "platform/core/Files.h"
#include "platform/core/Profile.h"
#include "platform/window/Menu.h"
#include "platform/window/Ui.h"
#include "resources/Dialogs.h"
#include "tests/support/FrameTest.h"
#include "tests/support/Loop.h"
#include "tests/support/XInput.h"

using platform::Point;
using platform::Rect;

namespace {

// The frame, counting its paints and the drags it has handed to the window
// manager.
struct DragFrame : CMainFrame {
    int drags = 0;
    int paints = 0;
    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override {
        paints += msg == WM_PAINT || msg == WM_ERASEBKGND ? 1 : 0;
        const platform::LResult r = CMainFrame::window_proc(msg, wp, lp);
        const unsigned command = static_cast<unsigned>(wp) & 0xFFF0;
        drags += (msg == WM_NCLBUTTONDOWN && static_cast<int>(wp) == HTCAPTION) ||
                         (msg == WM_SYSCOMMAND && (command == SC_SIZE || command == SC_MOVE))
                     ? 1
                     : 0;
        return r;
    }
};

class MainFrameTest : public test_support::FrameTest<DragFrame> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_frame());
    }

    // Whether the rows and the pane have been laid out for the frame's
    // current size: the pane reaches its right and bottom edges.
    bool laid_out() const {
        Rect f = frame_->window_rect();
        Rect pane = frame_->m_wndBKView.window_rect();
        return pane.right == f.right && pane.bottom == f.bottom;
    }

    // Moves the frame and waits until it is laid out and painted there: the
    // toolkit places its windows before it paints, so the pointer then
    // reaches what the layout put under it.
    void move_frame(const Rect& r) {
        frame_->move_window(r, true);
        ASSERT_TRUE(
            platform::run_until([&] { return frame_->window_rect() == r && laid_out(); }, 3000));
        const int paints = frame_->paints;
        frame_->invalidate(true);
        ASSERT_TRUE(platform::run_until([&] { return frame_->paints > paints; }, 3000));
    }

    // A drag with the left button from `from` to `to` (screen points) that
    // ends once the frame, as the server shows it, is `where` (give or take
    // a pixel or two). The frame hands the drag to the window manager when
    // it handles the press, from where the pointer is then; the manager
    // follows the pointer's moves from then on, so the pointer goes to `to`
    // only after that, and to and fro by a pixel there until the manager has
    // followed it. The manager tells the frame its new place on release.
    void drag(Point from, Point to, const Rect& where) {
        const std::string id = test_support::window_id(*frame_);
        ASSERT_FALSE(id.empty());
        auto near = [&](const std::optional<Rect>& r) {
            return r && std::abs(r->left - where.left) <= 4 && std::abs(r->top - where.top) <= 4 &&
                   std::abs(r->right - where.right) <= 4 && std::abs(r->bottom - where.bottom) <= 4;
        };
        const int drags = frame_->drags;
        ASSERT_TRUE(test_support::xdotool("mousemove " + test_support::at(from) + " mousedown 1"));
        const bool handed = platform::run_until([&] { return frame_->drags > drags; }, 5000);
        int step = 0;
        const bool moved =
            handed && platform::run_until(
                          [&] {
                              test_support::xdotool("mousemove " +
                                                    test_support::at({to.x + step++ % 2, to.y}));
                              return near(test_support::server_geometry(id));
                          },
                          5000);
        ASSERT_TRUE(test_support::xdotool("mousemove " + test_support::at(to) + " mouseup 1"));
        ASSERT_TRUE(handed) << "the frame never began the drag";
        ASSERT_TRUE(moved) << "the window manager never followed the pointer";
        EXPECT_TRUE(platform::run_until([&] { return near(frame_->window_rect()); }, 5000))
            << "the frame never heard where it went";
    }

    int hit(platform::Window& w, Point screen) {
        return static_cast<int>(w.window_proc(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)));
    }
};

TEST_F(MainFrameTest, CannotBeMadeSmallerThanItsMinimumTrackingSize) {
    platform::MinMaxInfo mmi{};
    frame_->window_proc(WM_GETMINMAXINFO, 0, reinterpret_cast<platform::LParam>(&mmi));
    EXPECT_EQ(mmi.min_track_size, (Point{520, 150}));

    Rect start = frame_->window_rect();
    frame_->move_window(start.left, start.top, 200, 100, true);
    ASSERT_TRUE(platform::run_until([&] { return frame_->window_rect() != start; }, 3000));
    EXPECT_GE(frame_->window_rect().width(), 520);
    EXPECT_GE(frame_->window_rect().height(), 150);
}

TEST_F(MainFrameTest, StatusTipFollowsMovesAndResizes) {
    struct Case {
        Rect frame;
    } cases[] = {{{100, 80, 1000, 680}}, {{40, 30, 640, 330}}, {{200, 100, 721, 451}}};
    for (const auto& c : cases) {
        move_frame(c.frame);
        Rect f = frame_->window_rect();
        ASSERT_EQ(f, c.frame);
        Rect expected{f.left + 8, f.bottom - 28, f.left + 8 + f.width() / 3, f.bottom - 8};
        EXPECT_EQ(CMainFrame::StatusTipRect(f), expected);
        EXPECT_EQ(frame_->m_wndStatusTip.window_rect(), expected);
    }
}

TEST_F(MainFrameTest, RowsAreBandsWithTheirMinimumHeightsAndThePaneFillsTheRest) {
    move_frame({50, 50, 950, 650});
    Rect f = frame_->window_rect();
    Rect title = frame_->m_wndTitleRow.window_rect();
    Rect tabs = frame_->m_wndTabRow.window_rect();
    Rect nav = frame_->m_wndNavRow.window_rect();
    Rect pane = frame_->m_wndBKView.window_rect();
    EXPECT_EQ(title, (Rect{f.left, f.top, f.right, f.top + 28}));
    EXPECT_EQ(tabs, (Rect{f.left, f.top + 28, f.right, f.top + 56}));
    EXPECT_EQ(nav, (Rect{f.left, f.top + 56, f.right, f.top + 91}));
    EXPECT_EQ(pane, (Rect{f.left, f.top + 91, f.right, f.bottom}));
    // The caption row's buttons sit at the right edge, the address box grows.
    EXPECT_EQ(frame_->m_wndTitleRow.m_btnClose.window_rect(),
              (Rect{f.right - 43, f.top + 10, f.right - 12, f.top + 27}));
    EXPECT_EQ(frame_->m_wndNavRow.m_editAddress.window_rect().width(), f.width() - 554);
}

TEST(MaximizeGeometry, FillsTheScreenLessTheTaskbar) {
    const Rect screen{0, 0, 1024, 768};
    struct Case {
        const char* name;
        Rect taskbar;
        Rect expected;
    } cases[] = {
        {"bottom", {0, 738, 1024, 768}, {0, 0, 1024, 738}},
        {"top", {0, 0, 1024, 30}, {0, 30, 1024, 768}},
        {"left", {0, 0, 60, 768}, {60, 0, 1024, 768}},
        {"right", {964, 0, 1024, 768}, {0, 0, 964, 768}},
        {"floating", {100, 100, 300, 140}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTitleRow::MaximizedRect(screen, c.taskbar), c.expected) << c.name;
    }
    // The desktop tells us its work area; the taskbar is what it leaves out.
    EXPECT_EQ(CTitleRow::TaskbarFromWorkArea(screen, {0, 0, 1024, 738}), (Rect{0, 738, 1024, 768}));
    EXPECT_EQ(CTitleRow::TaskbarFromWorkArea(screen, {60, 0, 1024, 768}), (Rect{0, 0, 60, 768}));
    EXPECT_TRUE(CTitleRow::TaskbarFromWorkArea(screen, screen).empty());
    EXPECT_TRUE(CTitleRow::TaskbarFromWorkArea(screen, {0, 30, 1024, 738}).empty());
}

TEST_F(MainFrameTest, MaximiseFillsTheWorkAreaAndRestoreGoesBack) {
    const Rect before{120, 90, 920, 690};
    move_frame(before);
    CTitleRow& row = frame_->m_wndTitleRow;
    EXPECT_EQ(row.m_btnMax.NormalBitmap(), resources::IDB_MAX);

    row.window_proc(WM_COMMAND, resources::IDC_TITLE_MAX, 0);
    Rect work = platform::Window::work_area();
    platform::run_until([&] { return frame_->window_rect() == work; }, 3000);
    EXPECT_TRUE(theApp.m_bMaximized);
    EXPECT_EQ(frame_->window_rect(), work);
    EXPECT_EQ(row.m_btnMax.NormalBitmap(), resources::IDB_RESTORE);

    // While maximised no row offers sizing or dragging.
    Rect title = row.window_rect();
    EXPECT_EQ(hit(row, {title.left + 1, title.top + 1}), HTCLIENT);
    Rect pane = frame_->m_wndBKView.window_rect();
    EXPECT_EQ(hit(frame_->m_wndBKView, {pane.right - 1, pane.bottom - 1}), HTCLIENT);

    // A double click on the row restores.
    row.window_proc(WM_LBUTTONDBLCLK, 0, MAKELPARAM(300, 10));
    platform::run_until([&] { return frame_->window_rect() == before; }, 3000);
    EXPECT_FALSE(theApp.m_bMaximized);
    EXPECT_EQ(frame_->window_rect(), before);
    EXPECT_EQ(row.m_btnMax.NormalBitmap(), resources::IDB_MAX);
}

TEST_F(MainFrameTest, OuterPixelsOfTheChromeAreSizingBorders) {
    move_frame({100, 100, 900, 700});
    struct Case {
        const char* name;
        platform::Window* window;
        int dx, dy;  // from the window's left/top (>= 0) or right/bottom (< 0)
        int expected;
    };
    auto& f = *frame_;
    const Case cases[] = {
        {"caption top-left", &f.m_wndTitleRow, 1, 1, HTTOPLEFT},
        {"caption top-right", &f.m_wndTitleRow, -1, 1, HTTOPRIGHT},
        {"caption top", &f.m_wndTitleRow, 300, 0, HTTOP},
        {"caption left", &f.m_wndTitleRow, 3, 15, HTLEFT},
        {"caption inside", &f.m_wndTitleRow, 300, 15, HTCLIENT},
        {"tab row left", &f.m_wndTabRow, 2, 10, HTLEFT},
        {"tab row right", &f.m_wndTabRow, -2, 10, HTRIGHT},
        {"tab row inside", &f.m_wndTabRow, 5, 10, HTCLIENT},
        {"nav row left", &f.m_wndNavRow, 0, 10, HTLEFT},
        {"nav row right", &f.m_wndNavRow, -1, 10, HTRIGHT},
        {"pane bottom-right", &f.m_wndBKView, -1, -1, HTBOTTOMRIGHT},
        {"pane bottom-left", &f.m_wndBKView, 0, -2, HTBOTTOMLEFT},
        {"pane bottom", &f.m_wndBKView, 300, -1, HTBOTTOM},
        {"pane right", &f.m_wndBKView, -3, 100, HTRIGHT},
        {"pane inside", &f.m_wndBKView, 300, 100, HTCLIENT},
    };
    for (const auto& c : cases) {
        Rect r = c.window->window_rect();
        Point p{c.dx >= 0 ? r.left + c.dx : r.right + c.dx,
                c.dy >= 0 ? r.top + c.dy : r.bottom + c.dy};
        EXPECT_EQ(hit(*c.window, p), c.expected) << c.name;
    }
}

TEST_F(MainFrameTest, DraggingThePaneCornerResizesTheFrame) {
    move_frame({100, 100, 900, 700});
    Rect pane = frame_->m_wndBKView.window_rect();
    Point corner{pane.right - 2, pane.bottom - 2};
    drag(corner, {corner.x + 60, corner.y + 40}, {100, 100, 960, 740});
    Rect after = frame_->window_rect();
    EXPECT_EQ(after.left, 100);
    EXPECT_EQ(after.top, 100);
    EXPECT_NEAR(after.width(), 860, 4);
    EXPECT_NEAR(after.height(), 640, 4);
}

TEST_F(MainFrameTest, DraggingTheCaptionRowMovesTheFrame) {
    move_frame({100, 100, 900, 700});
    Rect title = frame_->m_wndTitleRow.window_rect();
    Point grab{title.left + 300, title.top + 14};
    drag(grab, {grab.x + 80, grab.y + 50}, {180, 150, 980, 750});
    Rect after = frame_->window_rect();
    EXPECT_NEAR(after.left, 180, 4);
    EXPECT_NEAR(after.top, 150, 4);
    EXPECT_EQ(after.width(), 800);
}

// The items of the main menu as it shows, read from inside its loop; the
// menu is then closed without choosing anything.
std::vector<platform::ShownMenuItem> open_main_menu(CMainFrame& frame) {
    std::vector<platform::ShownMenuItem> items;
    test_support::Every reader(50, [&] {
        items = platform::shown_menu_items();
        if (items.empty()) {
            return false;
        }
        platform::choose_shown_menu_item(0);
        return true;
    });
    test_support::Guard guard([] { platform::choose_shown_menu_item(0); });
    frame.m_wndTitleRow.window_proc(WM_COMMAND, resources::IDC_TITLE_MENU, 0);
    EXPECT_FALSE(guard.fired());
    return items;
}

bool info_bar_checked(const std::vector<platform::ShownMenuItem>& items) {
    for (const auto& item : items) {
        if (item.command == ID_INFO_BAR) {
            return item.checked;
        }
    }
    ADD_FAILURE() << "no 信息栏 item";
    return false;
}

TEST_F(MainFrameTest, MainMenuListsEveryCommandInOrderWithTheInfoBarCheck) {
    ASSERT_TRUE(platform::profile_write_string("TOOLS", "INFORBAR", "1", theApp.m_strConfigIni));
    const std::vector<platform::ShownMenuItem> items = open_main_menu(*frame_);
    ASSERT_FALSE(items.empty());
    std::vector<std::pair<int, std::string>> seen;
    bool info_checked = false;
    std::vector<int> disabled;
    for (const auto& item : items) {
        seen.emplace_back(item.command, item.command ? item.text : "-");
        if (item.command == ID_INFO_BAR) {
            info_checked = item.checked;
        }
        if (item.command && !item.enabled) {
            disabled.push_back(item.command);
        }
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {32814, "新建标签(Ctrl+N)"},
        {0, "-"},
        {32778, "历史记录(Ctrl+H)"},
        {32780, "书签管理器(Ctrl+I)"},
        {32797, "信息栏"},
        {0, "-"},
        {32784, "检测升级"},
        {32799, "设为默认浏览器"},
        {0, "-"},
        {32804, "清除上网记录(Ctrl+Shift+Del)"},
        {0, "-"},
        {32781, "设置"},
        {32782, "关于"},
        // The page's encoding: a group of its own, a submenu whose items
        // follow it, the engine's own choice marked.
        {0, "-"},
        {0, "-"},
        {ID_CHARSET_AUTO, "自动"},
        {ID_CHARSET_FIRST, "GB18030"},
        {ID_CHARSET_FIRST + 1, "Big5"},
        {ID_CHARSET_FIRST + 2, "UTF-8"},
        {ID_CHARSET_FIRST + 3, "Shift_JIS"},
        {ID_CHARSET_FIRST + 4, "EUC-KR"},
        {ID_CHARSET_FIRST + 5, "Windows-1252"},
        {ID_CHINESE_CONVERT, "简繁转换"},
        {ID_PAGE_QR_CODE, "本页二维码"},
        // The program's own group, after the page's.
        {0, "-"},
        {ID_NEW_PRIVATE_WINDOW, "新建隐私窗口(Ctrl+Shift+N)"},
        {ID_BLOCK_ON_SITE, "拦截本站的广告和跟踪器"},
        // The records' group, after it.
        {0, "-"},
        {32950, "搜索历史记录(Ctrl+Shift+H)"},
        {32951, "下载(Ctrl+J)"},
        {32952, "导入书签和历史记录"},
        {32953, "导入书签文件"},
        {32954, "导出书签"},
    };
    EXPECT_EQ(seen, expected);
    std::vector<int> checked;
    for (const auto& item : items) {
        if (item.checked) {
            checked.push_back(item.command);
        }
    }
    // Blocking is on, and the selected page is a site's.
    EXPECT_EQ(checked, (std::vector<int>{ID_INFO_BAR, ID_CHARSET_AUTO, ID_BLOCK_ON_SITE}));
    // Every command is built, so none is shown disabled (the selected page
    // is a site's, so blocking on it can be switched).
    EXPECT_TRUE(disabled.empty());
    EXPECT_TRUE(info_checked);
    EXPECT_EQ(theApp.m_bInfoBar, 1);
}

// The check mark is what the file says each time the menu opens, whatever
// the run last wrote: a hand edit that took the key (or the file) away
// reads as the default, 0.
TEST_F(MainFrameTest, InfoBarCheckReadsTheFileEachTimeTheMenuOpens) {
    struct Case {
        const char* what;
        const char* file;  // nullptr: no file
        bool checked;
    } cases[] = {
        {"the key set", "[TOOLS]\nINFORBAR=1\n", true},
        {"the key in other letter case", "[tools]\ninforbar=2\n", true},
        {"the key cleared", "[TOOLS]\nINFORBAR=0\nSETDEFWND=1\n", false},
        {"the key removed", "[TOOLS]\nSETDEFWND=1\n", false},
        {"the section removed", "[SERACH]\nENGINE=1\n", false},
        {"the file removed", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The run turned the bar on and wrote it.
        theApp.m_bInfoBar = 0;
        frame_->window_proc(WM_COMMAND, ID_INFO_BAR, 0);
        ASSERT_EQ(theApp.m_bInfoBar, 1);
        std::remove(theApp.m_strConfigIni.c_str());
        if (c.file) {
            ASSERT_TRUE(platform::write_file_atomic(theApp.m_strConfigIni, c.file));
        }
        EXPECT_EQ(info_bar_checked(open_main_menu(*frame_)), c.checked);
        EXPECT_EQ(theApp.m_bInfoBar != 0, c.checked);
    }
}

TEST_F(MainFrameTest, InfoBarCommandTogglesAndWritesAtOnce) {
    theApp.m_bInfoBar = 0;
    frame_->window_proc(WM_COMMAND, ID_INFO_BAR, 0);
    EXPECT_EQ(theApp.m_bInfoBar, 1);
    EXPECT_EQ(platform::profile_get_int("TOOLS", "INFORBAR", 0, theApp.m_strConfigIni), 1);
    frame_->window_proc(WM_COMMAND, ID_INFO_BAR, 0);
    EXPECT_EQ(theApp.m_bInfoBar, 0);
    EXPECT_EQ(platform::profile_get_int("TOOLS", "INFORBAR", 1, theApp.m_strConfigIni), 0);
}

TEST_F(MainFrameTest, StatusTipHidesItselfWhenEmptyOrOff) {
    CPopWnd& tip = frame_->m_wndStatusTip;
    theApp.m_bInfoBar = 1;
    tip.m_strText = "http://127.0.0.1/link";
    tip.show_window(true);
    // A second tip of the same period, which counts its ticks: after two of
    // them the frame's tip has had at least one of its own.
    struct CountingTip : CPopWnd {
        int ticks = 0;
        platform::LResult window_proc(unsigned msg, platform::WParam wp,
                                      platform::LParam lp) override {
            ticks += msg == WM_TIMER && wp == kTipTimer ? 1 : 0;
            return CPopWnd::window_proc(msg, wp, lp);
        }
    } clock;
    clock.m_nStyle = CPopWnd::kTipStyle;
    ASSERT_TRUE(clock.CreatePopup());
    ASSERT_TRUE(platform::run_until([&] { return clock.ticks >= 2; }, 5000));
    EXPECT_TRUE(tip.is_visible());
    tip.m_strText.clear();
    EXPECT_TRUE(platform::run_until([&] { return !tip.is_visible(); }, 2500));

    tip.m_strText = "http://127.0.0.1/other";
    tip.show_window(true);
    theApp.m_bInfoBar = 0;
    EXPECT_TRUE(platform::run_until([&] { return !tip.is_visible(); }, 2500));
}

TEST_F(MainFrameTest, MovingOverThePaneHidesTheStatusTip) {
    CPopWnd& tip = frame_->m_wndStatusTip;
    theApp.m_bInfoBar = 1;
    tip.m_strText = "http://127.0.0.1/link";
    tip.show_window(true);
    frame_->m_wndBKView.window_proc(WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
    EXPECT_FALSE(tip.is_visible());
}

}  // namespace
