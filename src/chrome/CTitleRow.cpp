#include "chrome/CTitleRow.h"

#include "chrome/CBKView.h"
#include "chrome/DrawHelpers.h"
#include "common/CAppShared.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/window/Dc.h"
#include "platform/window/Menu.h"
#include "resources/Dialogs.h"
#include "resources/ImageTable.h"
#include "resources/Menus.h"
#include "resources/Texts.h"

namespace {
// The row posts itself this to open the main menu for a key.
constexpr unsigned kShowMenuByKey = WM_USER + 60;
}  // namespace

CTitleRow::CTitleRow() : CSkinRow(*resources::dialog(resources::IDD_TITLE_ROW)) {
    // The flag is shared by the whole program, so creating a row resets it for all its readers.
    App().m_bMaximized = false;
}

CTitleRow::~CTitleRow() = default;

void CTitleRow::do_data_exchange() {
    bind(resources::IDC_TITLE_MENU, m_btnMenu);
    bind(resources::IDC_TITLE_MIN, m_btnMin);
    bind(resources::IDC_TITLE_MAX, m_btnMax);
    bind(resources::IDC_TITLE_CLOSE, m_btnClose);
}

bool CTitleRow::on_init_dialog() {
    using namespace resources;
    m_btnMenu.SetBitmaps(IDB_MENU, IDB_MENU_HOVER, IDB_MENU_PRESSED, "");
    m_btnMin.SetBitmaps(IDB_MIN, IDB_MIN_HOVER, IDB_MIN_PRESSED, "");
    m_btnMax.SetBitmaps(IDB_MAX, IDB_MAX_HOVER, IDB_MAX_PRESSED, "");
    m_btnClose.SetBitmaps(IDB_CLOSE, IDB_CLOSE_HOVER, IDB_CLOSE_PRESSED, "");
    return true;
}

void CTitleRow::OnSize() {
    // Sizing may come before the buttons have windows; one bound button stands for the four.
    if (!m_btnMin.has_window()) {
        return;
    }
    platform::Rect r = client_rect();
    m_btnMenu.move_window(r.left + 6, 1, 72, 21, true);
    // The three right-hand buttons keep their distance from the right edge. At a width of 1000
    // they span 957 to 988, 924 to 955 and 890 to 922, with 2 pixels between neighbours.
    m_btnClose.move_window(r.right - 43, 10, 31, 17, true);
    m_btnMax.move_window(r.right - 76, 10, 31, 17, true);
    m_btnMin.move_window(r.right - 110, 10, 32, 17, true);
}

void CTitleRow::OnEraseBkgnd(platform::CDC* dc) {
    platform::Rect r = client_rect();
    int h = r.height();
    DrawBitmapResource(dc, r.left, r.top, resources::IDB_CAPTION_ROW, true, r.width(), h);
    DrawBorders(dc, r.top + 1, resources::IDB_EDGE_CAPTION_RIGHT, resources::kCaptionRightEdge);
    // A private window says so beside the menu button, so that it is never
    // taken for the browser that keeps what it sees.
    if (dc && platform::private_browsing()) {
        dc->set_text_color(platform::RGB(255, 255, 255));
        dc->draw_text(resources::text::kPrivateCaption,
                      platform::Rect{r.left + 90, r.top, r.left + 250, r.bottom},
                      platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE);
    }
}

void CTitleRow::OnLButtonDown(platform::Point point) {
    // Posing as a press on a real caption hands the dragging to the window system. A maximised
    // frame is not dragged, since it would leave its place while the flag still said maximised.
    if (!App().m_bMaximized && App().m_pMainWnd) {
        platform::post_message(App().m_pMainWnd, WM_NCLBUTTONDOWN, HTCAPTION,
                               MAKELPARAM(point.x, point.y - 30));
    }
}

int CTitleRow::OnNcHitTest(platform::Point screen) {
    if (App().m_bMaximized) {
        return HTCLIENT;
    }
    return EdgeHitTest(window_rect(), screen, true, false);
}

// A taskbar spanning the screen's width is taken as horizontal, one spanning its height as
// vertical. On a 1920 by 1080 screen a bar from y 1040 to 1080 gives 0 to 1040; a 40-pixel bar at
// the top gives 40 to 1080. A bar that spans neither yields an empty rectangle, which
// ToggleMaximize replaces with the work area.
platform::Rect CTitleRow::MaximizedRect(const platform::Rect& screen,
                                        const platform::Rect& taskbar) {
    int sw = screen.width(), sh = screen.height();
    int tw = taskbar.width(), th = taskbar.height();
    if (tw >= sw) {
        int y = taskbar.top == screen.top ? taskbar.bottom : screen.top;
        return platform::Rect{screen.left, y, screen.left + sw, y + sh - th};
    }
    if (th >= sh) {
        int x = taskbar.left == screen.left ? taskbar.right : screen.left;
        return platform::Rect{x, screen.top, x + sw - tw, screen.top + sh};
    }
    return platform::Rect{};
}

platform::Rect CTitleRow::TaskbarFromWorkArea(const platform::Rect& s, const platform::Rect& wa) {
    // Each comparison adds 0 or 1, so the sum counts the shortened sides. A work area of 1920 by
    // 1040 on a 1920 by 1080 screen is short at the bottom only and gives the strip from y 1040 to
    // 1080. With none or several shortened, no single bar can be named.
    int sides =
        (wa.top > s.top) + (wa.bottom < s.bottom) + (wa.left > s.left) + (wa.right < s.right);
    if (sides != 1) {
        return platform::Rect{};
    }
    if (wa.top > s.top)
        return {s.left, s.top, s.right, wa.top};
    if (wa.bottom < s.bottom)
        return {s.left, wa.bottom, s.right, s.bottom};
    if (wa.left > s.left)
        return {s.left, s.top, wa.left, s.bottom};
    // Exactly one side is short and the other three are ruled out, so it is the right one.
    return {wa.right, s.top, s.right, s.bottom};
}

void CTitleRow::ToggleMaximize() {
    platform::Window* frame = App().m_pMainWnd;
    if (!frame) {
        return;
    }
    if (!App().m_bMaximized) {
        // Save the rectangle before the move, as it is the only record of where to restore the
        // frame.
        m_rcRestore = frame->window_rect();
        m_btnMax.SetBitmaps(resources::IDB_RESTORE, resources::IDB_RESTORE_HOVER,
                            resources::IDB_RESTORE_PRESSED, "");
        platform::Rect screen = platform::Window::screen_rect();
        platform::Rect work = platform::Window::work_area();
        platform::Rect target = MaximizedRect(screen, TaskbarFromWorkArea(screen, work));
        // Without a single taskbar the desktop's work area is the answer that
        // leaves every panel uncovered.
        if (target.empty()) {
            target = work.empty() ? screen : work;
        }
        if (!target.empty()) {
            frame->move_window(target, true);
        }
    } else {
        frame->move_window(m_rcRestore, true);
        m_btnMax.SetBitmaps(resources::IDB_MAX, resources::IDB_MAX_HOVER,
                            resources::IDB_MAX_PRESSED, "");
    }
    // The flag flips last because the branch above chose its direction by the old value.
    App().m_bMaximized = !App().m_bMaximized;
}

void CTitleRow::ShowMainMenuByKey() {
    platform::post_message(this, kShowMenuByKey, 0, 0);
}

void CTitleRow::ShowMainMenu(bool fromKeyboard) {
    const platform::MenuTemplate* menu = resources::menu(resources::IDR_MAIN_MENU);
    if (!menu || !App().m_pMainWnd) {
        return;
    }
    platform::Rect r = m_btnMenu.window_rect();
    platform::track_popup_menu(*menu, platform::Point{r.left, r.bottom}, App().m_pMainWnd,
                               fromKeyboard);
}

void CTitleRow::OnCommand(int id) {
    platform::Window* frame = App().m_pMainWnd;
    switch (id) {
        case resources::IDC_TITLE_CLOSE:
            // Posting lets this handler return before the frame starts to close, which would take
            // the row and its buttons with it.
            platform::post_message(frame, WM_CLOSE, 0, 0);
            break;
        case resources::IDC_TITLE_MIN:
            platform::post_message(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        case resources::IDC_TITLE_MAX:
            ToggleMaximize();
            break;
        case resources::IDC_TITLE_MENU:
            ShowMainMenu();
            break;
        default:
            break;
    }
}

platform::LResult CTitleRow::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_LBUTTONDOWN:
            OnLButtonDown({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return default_proc(msg, wp, lp);
        case WM_ERASEBKGND:
            OnEraseBkgnd(reinterpret_cast<platform::CDC*>(wp));
            return 1;
        case WM_SIZE:
            default_proc(msg, wp, lp);
            OnSize();
            return 0;
        case WM_COMMAND:
            OnCommand(static_cast<int>(LOWORD(wp)));
            return 0;
        case WM_LBUTTONDBLCLK:
            ToggleMaximize();
            return 0;
        case kShowMenuByKey:
            ShowMainMenu(true);
            return 0;
        default:
            return CSkinRow::window_proc(msg, wp, lp);
    }
}
