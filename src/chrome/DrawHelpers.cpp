/*
 * Wraps the context's bitmap and icon calls in a null check, and lets a row's side edges size the
 * main frame: the hit test yields a border code, which the press handler turns into a system
 * command.
 */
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
    // For a row from 100 to 900, x up to 103 counts as the left border and x from 897 as the
    // right.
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
