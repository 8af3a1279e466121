/*
 * Paints a button from bitmaps and follows the hover with a timer. A mouse move sets m_bHover and
 * starts the poll, OnTimer ends both once the pointer is outside, and FaceFor turns the state into
 * the bitmap that draw_item paints. SetBitmaps must run once the window has its parent, since
 * sizing depends on it.
 */
#include "chrome/CSkinButton.h"

#include "chrome/DrawHelpers.h"
#include "common/SearchEngines.h"
#include "resources/ImageTable.h"

CSkinButton::CSkinButton() = default;
CSkinButton::~CSkinButton() = default;

void CSkinButton::PreSubclassWindow() {
    m_bHandCursor = true;
    // Every button of the chrome gets an empty tip, so no tooltip is made.
}

void CSkinButton::SetBitmaps(int normal, int hover, int pressed, const std::string& tip) {
    m_nNormalBitmap = normal;
    m_nHoverBitmap = hover;
    m_nPressedBitmap = pressed;
    m_strTip = tip;
    // Fetched before SizeToBitmap, which does nothing without a parent.
    m_pParent = parent();
    SizeToBitmap();
    m_strTip.clear();
    m_bHover = false;
    invalidate(true);
}

void CSkinButton::SizeToBitmap() {
    platform::Size size;
    if (!m_pParent || !platform::bitmap_size(m_nNormalBitmap, size)) {
        return;
    }
    // window_rect is in screen coordinates, while a child is moved in its parent's; the conversion
    // keeps the top left corner where it was.
    platform::Rect r = m_pParent->screen_to_client(window_rect());
    move_window(r.left, r.top, size.cx, size.cy, true);
}

int CSkinButton::FaceFor(bool selected) const {
    // Pressed wins over hover, as the pointer is normally over a button being pressed.
    if (selected) {
        return m_nPressedBitmap;
    }
    return m_bHover ? m_nHoverBitmap : m_nNormalBitmap;
}

void CSkinButton::draw_item(const platform::DrawItemInfo& info) {
    int face = FaceFor((info.item_state & platform::ODS_SELECTED) != 0);
    platform::Size size;
    if (!info.dc || !platform::bitmap_size(face, size)) {
        return;
    }
    DrawBitmapResource(info.dc, 0, 0, face);
    // The chooser is known by its normal bitmap, not by `face`, so the icon also lies on the hover
    // and pressed faces.
    if (m_nNormalBitmap == resources::IDB_ENGINE_CHOOSER) {
        // The search-engine chooser's face carries the engine's icon.
        // Read at every paint: the engine may change from the chooser.
        if (int icon = EngineIconId(StoredEngine())) {
            DrawIconResource(info.dc, icon, 5, 5);
        }
    }
}

void CSkinButton::OnMouseMove(platform::Point point) {
    if (client_rect().contains(point)) {
        m_bHover = true;
        // m_bPollIdle keeps one poll running: further moves over the button do not restart the
        // timer.
        if (m_bPollIdle) {
            m_bPollIdle = false;
            platform::set_timer(this, kHoverTimer, kHoverPollMs);
        }
    }
    invalidate(true);
}

void CSkinButton::OnTimer() {
    platform::Point p = screen_to_client(cursor_pos());
    if (!client_rect().contains(p)) {
        platform::kill_timer(this, kHoverTimer);
        m_bHover = false;
        // Lets the next move over the button start the poll again; without it the hover would
        // never be cleared a second time.
        m_bPollIdle = true;
        invalidate(true);
    }
}

bool CSkinButton::OnSetCursor() {
    if (!m_bHandCursor) {
        return false;
    }
    platform::Point p = screen_to_client(cursor_pos());
    set_cursor(client_rect().contains(p) ? platform::Cursor::Hand : platform::Cursor::Arrow);
    return true;
}

platform::LResult CSkinButton::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_CREATE:
            PreSubclassWindow();
            return default_proc(msg, wp, lp);
        case WM_SETCURSOR:
            return OnSetCursor() ? 1 : 0;
        case WM_MOUSEMOVE:
            OnMouseMove({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return default_proc(msg, wp, lp);
        case WM_TIMER:
            OnTimer();
            return default_proc(msg, wp, lp);
        case WM_ERASEBKGND:
            return 1;
        case WM_RBUTTONDOWN:
            // The posted message comes back through window_proc as a left press at the same point,
            // and the right one ends here.
            platform::post_message(this, WM_LBUTTONDOWN, wp, lp);
            return 0;
        case WM_RBUTTONUP:
            platform::post_message(this, WM_LBUTTONUP, wp, lp);
            return 0;
        default:
            return default_proc(msg, wp, lp);
    }
}
