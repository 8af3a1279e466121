/*
 * Paints and hit-tests the area under the rebar, so that a captionless window can still be sized
 * by its borders. WM_NCHITTEST turns a screen point into an edge code through EdgeHitTest, and
 * WM_NCLBUTTONDOWN brings that code back in wp for the shared row handler. Drawing is done in the
 * erase step alone.
 */
#include "chrome/CBKView.h"

#include "chrome/DrawHelpers.h"
#include "common/CAppShared.h"
#include "common/FrameMessages.h"
#include "resources/ImageTable.h"

int EdgeHitTest(const platform::Rect& r, platform::Point p, bool top_edge, bool bottom_edge) {
    // Left wins over right and top over bottom, so a tiny rectangle still gives one code. With
    // left 100 and right 500, x up to 103 is left and x from 497 is right.
    bool left = p.x <= r.left + 3;
    bool right = !left && p.x >= r.right - 3;
    bool top = top_edge && p.y <= r.top + 3;
    bool bottom = bottom_edge && p.y >= r.bottom - 3;
    if (top) {
        return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    }
    if (bottom) {
        return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    }
    return left ? HTLEFT : right ? HTRIGHT : HTCLIENT;
}

bool CBKView::Create(platform::Window* frame, int id) {
    return create_child(frame, platform::Rect{}, id, true);
}

int CBKView::HitTest(platform::Point screen) const {
    if (App().m_bMaximized) {
        return HTCLIENT;
    }
    // The top is left out because the rebar, not the window's edge, lies above the pane.
    return EdgeHitTest(window_rect(), screen, false, true);
}

void CBKView::OnEraseBkgnd(platform::CDC* dc) {
    platform::Rect r = client_rect();
    if (!dc) {
        return;
    }
    dc->fill_solid_rect(r, platform::RGB(255, 255, 255));
    using namespace resources;
    DrawBitmapResource(dc, r.left, r.top, IDB_EDGE_LEFT, true, kWindowBorder, r.height());
    DrawBitmapResource(dc, r.right - kWindowBorder, r.top, IDB_EDGE_RIGHT, true, kWindowBorder,
                       r.height());
    // Starts one pixel in from each side, so the side strips keep their outermost column down to
    // the corners.
    DrawBitmapResource(dc, 1, r.bottom - kWindowBorder, IDB_EDGE_BOTTOM, true, r.width() - 2,
                       kWindowBorder);
}

void CBKView::OnMouseMove() {
    platform::send_message(App().m_pMainWnd, WM_HIDE_STATUS_TIP, 0, 0);
}

platform::LResult CBKView::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_PAINT:
            return 0;
        case WM_ERASEBKGND:
            OnEraseBkgnd(reinterpret_cast<platform::CDC*>(wp));
            return 1;
        case WM_NCHITTEST:
            return HitTest({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        case WM_NCLBUTTONDOWN:
            OnNcLButtonDownRow(this, static_cast<int>(wp), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove();
            return default_proc(msg, wp, lp);
        default:
            return default_proc(msg, wp, lp);
    }
}
