/*
 * Gives the rows their hit test, the start of a sizing drag and the window border painted at their
 * ends. window_proc passes both mouse messages to helpers shared through DrawHelpers.h, and
 * DrawBarBackground paints the row's bitmap before DrawBorders adds the edges.
 */
#include "chrome/CSkinRow.h"

#include "chrome/DrawHelpers.h"
#include "common/CAppShared.h"
#include "resources/ImageTable.h"

CSkinRow::CSkinRow(const platform::DialogTemplate& t) : platform::Dialog(t) {}

int CSkinRow::OnNcHitTest(platform::Point screen) {
    return OnNcHitTestRow(this, screen);
}

void CSkinRow::DrawBorders(platform::CDC* dc, int top, int rightEdge, int rightWidth) {
    const platform::Rect r = client_rect();
    const int h = r.height();
    // The x is negative by the band's margin: a margin of 4 draws the edge from -4, left of the
    // row's own client area.
    DrawBitmapResource(dc, r.left - App().m_nBandLeftMargin, top, resources::IDB_EDGE_LEFT, true,
                       resources::kWindowBorder, h);
    // The rows are the rebar's bands, so their parent is the rebar.
    const platform::Window* rebar = parent();
    // Both rectangles are in screen coordinates. A row that ends short of the rebar's right end
    // gets no right edge.
    if (rebar && window_rect().right >= rebar->window_rect().right) {
        DrawBitmapResource(dc, r.right - rightWidth, top, rightEdge, true, rightWidth, h);
    }
}

platform::LResult CSkinRow::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    const platform::Point p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
        case WM_NCHITTEST:
            return OnNcHitTest(p);
        case WM_NCLBUTTONDOWN:
            // For this message wp holds the hit-test code that OnNcHitTest returned, which names
            // the border being dragged.
            OnNcLButtonDownRow(this, static_cast<int>(wp), p);
            return 0;
        default:
            return default_proc(msg, wp, lp);
    }
}

void CSkinRow::DrawBarBackground(platform::CDC* dc) {
    if (dc) {
        const platform::Rect r = client_rect();
        DrawBitmapResource(dc, 0, 0, resources::IDB_NAV_ROW, true, r.width(), r.height());
        DrawBorders(dc, 0, resources::IDB_EDGE_RIGHT, resources::kWindowBorder);
    }
}
