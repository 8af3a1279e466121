#include "chrome/CToolsDock.h"

#include "chrome/DrawHelpers.h"

void CToolsDock::OnEraseBkgnd(platform::CDC* dc) {
    platform::Rect r = client_rect();
    DrawBitmapResource(dc, r.left, r.top, 232, true, r.width(), r.height());
    DrawBitmapResource(dc, r.left, r.top + 1, 244, true, 8, r.height());
    DrawBitmapResource(dc, r.right - 2, r.top + 1, 246, true, 2, r.height());
}

platform::LResult CToolsDock::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    if (msg == WM_ERASEBKGND) {
        OnEraseBkgnd(reinterpret_cast<platform::CDC*>(wp));
        return 1;
    }
    return default_proc(msg, wp, lp);
}
