/*
 * Paints the dock's background when an erase is requested and leaves all other messages to the
 * default procedure.
 */
#include "chrome/CToolsDock.h"

#include "chrome/DrawHelpers.h"
#include "resources/ImageTable.h"

void CToolsDock::OnEraseBkgnd(platform::CDC* dc) {
    platform::Rect r = client_rect();
    using namespace resources;
    // The stretched strip goes first because both edge images are drawn over it; painted last, it
    // would cover them.
    DrawBitmapResource(dc, r.left, r.top, IDB_REBAR, true, r.width(), r.height());
    DrawBitmapResource(dc, r.left, r.top + 1, IDB_EDGE_LEFT, true, kWindowBorder, r.height());
    DrawBitmapResource(dc, r.right - kCaptionRightEdge, r.top + 1, IDB_EDGE_CAPTION_RIGHT, true,
                       kCaptionRightEdge, r.height());
}

platform::LResult CToolsDock::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    if (msg == WM_ERASEBKGND) {
        OnEraseBkgnd(reinterpret_cast<platform::CDC*>(wp));
        return 1;
    }
    return default_proc(msg, wp, lp);
}
