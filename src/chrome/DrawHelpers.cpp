#include "chrome/DrawHelpers.h"

#include "common/CAppShared.h"

void DrawBitmapResource(platform::CDC* dc, int x, int y, int id, bool stretch, int cx, int cy) {
    if (!dc) {
        return;
    }
    if (stretch) {
        dc->stretch_bitmap(id, x, y, cx, cy);
    } else {
        dc->draw_bitmap(id, x, y);
    }
}

void DrawIconResource(platform::CDC* dc, int id, int x, int y) {
    if (dc) {
        dc->draw_icon(id, x, y, 16);
    }
}

int OnNcHitTestRow(platform::Window* row, platform::Point screen) {
    if (App().m_bMaximized || !row) {
        return HTCLIENT;
    }
    platform::Rect r = row->window_rect();
    if (screen.x <= r.left + 3) {
        return HTLEFT;
    }
    if (screen.x >= r.right - 3) {
        return HTRIGHT;
    }
    return HTCLIENT;
}

void OnNcLButtonDownRow(platform::Window*, int hit, platform::Point screen) {
    if (App().m_bMaximized || !App().m_pMainWnd) {
        return;
    }
    if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
        // SC_SIZE + 1 is the left edge, + 2 the right one, and so on.
        platform::send_message(App().m_pMainWnd, WM_SYSCOMMAND,
                               SC_SIZE + static_cast<unsigned>(hit - HTLEFT + 1),
                               MAKELPARAM(screen.x, screen.y));
    }
}

bool OnNcMessageRow(platform::Window* row, unsigned msg, platform::WParam wp, platform::LParam lp,
                    platform::LResult& result) {
    platform::Point p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (msg == WM_NCHITTEST) {
        result = OnNcHitTestRow(row, p);
        return true;
    }
    if (msg == WM_NCLBUTTONDOWN) {
        OnNcLButtonDownRow(row, static_cast<int>(wp), p);
        result = 0;
        return true;
    }
    return false;
}

bool RowReachesRebarRight(const platform::Window* row) {
    // The rows are the rebar's bands, so their parent is the rebar.
    const platform::Window* rebar = row->parent();
    return rebar && row->window_rect().right >= rebar->window_rect().right;
}
