/*
 * Runs a disabled floating window in one of two styles: a list worked by the mouse through the
 * capture, or a one-line tip that a timer hides. m_nStyle must be set before CreatePopup, which
 * makes the list box or starts the timer by it. ShowList fills the list and takes the pointer; the
 * mouse and key handlers turn input into an entry index, and Dismiss and Notify close the window
 * and post that index to the main window. AddItem and ResetItems change m_arrItems, m_arrAddresses
 * and the list rows together, so one index fits all three.
 */
#include "chrome/CPopWnd.h"

#include <algorithm>

#include "common/CAppShared.h"
#include "common/FrameMessages.h"

CPopWnd::CPopWnd() {
    m_font.family = "Tahoma";
    m_font.point_size = 9;
}

CPopWnd::~CPopWnd() = default;

bool CPopWnd::CreatePopup() {
    if (!create_popup(platform::Rect{})) {
        return false;
    }
    // Disabled, it never becomes active; it sees the mouse only while it
    // holds the capture.
    enable_window(false);
    if (m_nStyle == kListStyle) {
        m_list.create(this, platform::Rect{}, kListId);
    } else if (m_nStyle == kTipStyle) {
        platform::set_timer(this, kTipTimer, kTipTimerMs);
    }
    return true;
}

// The arrays take the entry even without a list window, but a row appears only if the list exists
// by then; CreatePopup does not copy earlier entries into it.
void CPopWnd::AddItem(const std::string& text, const std::string& address) {
    m_arrItems.push_back(text);
    m_arrAddresses.push_back(address);
    if (m_list.has_window()) {
        m_list.add_string(text);
    }
}

void CPopWnd::ResetItems() {
    m_arrItems.clear();
    m_arrAddresses.clear();
    if (m_list.has_window()) {
        m_list.reset_content();
    }
}

void CPopWnd::ShowList(const std::vector<std::string>& items, const platform::Rect& rc, int rows,
                       const std::vector<std::string>& addresses) {
    if (!has_window()) {
        CreatePopup();
    }
    ResetItems();
    for (std::size_t i = 0; i < items.size() && i < kMaxRows; ++i) {
        // `addresses` may be shorter than `items`; the entries beyond its end get an empty
        // address, which keeps both arrays the same length.
        AddItem(items[i], i < addresses.size() ? addresses[i] : std::string());
    }
    // A second call while the list is open works as a toggle: the entries are already replaced,
    // but the list closes.
    if (is_visible()) {
        show_window(false);
        return;
    }
    // The height follows `rows`, not the number of entries. With rows of 20 pixels, 8 rows give
    // 170, of which OnSize leaves the list 164.
    move_window(rc.left, rc.top, rc.width(), CListBoxEx::kRowHeight * rows + 10, true);
    if (m_list.count() != 0) {
        show_window(true);
        if (m_bTakesKeys) {
            platform::Window::set_key_taker(this);
        }
    }
    set_capture();
}

void CPopWnd::OnSize() {
    if (m_nStyle == kListStyle && m_list.has_window()) {
        platform::Rect r = client_rect();
        // One pixel short of the bottom, so the grey border closes below
        // the rows; the spare pixels under the last row stay inside the list.
        m_list.move_window(1, 5, r.width() - 2, r.height() - 6, true);
    }
}

int CPopWnd::EntryAt(platform::Point p) const {
    if (!m_list.has_window()) {
        return -1;
    }
    // The list lies at (1, 5) inside the pop-up; asking with the list's own
    // coordinates keeps the rows where they are drawn.
    bool outside = true;
    // For example, the pop-up's (11, 30) is the list's (10, 25), which is entry 1 when rows are 20
    // high and the list is not scrolled.
    int index = m_list.item_from_point({p.x - 1, p.y - 5}, outside);
    return outside ? -1 : index;
}

bool CPopWnd::pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) {
    // Keys with Ctrl or Alt stay the frame's.
    return m_bTakesKeys && msg == WM_KEYDOWN && lp == 0 && is_visible() &&
           OnListKey(static_cast<unsigned>(wp));
}

bool CPopWnd::OnListKey(unsigned key) {
    const int count = m_list.count();
    const int sel = m_list.cur_sel();
    switch (key) {
        case VK_DOWN:
            if (count > 0) {
                // The mark stops at the ends instead of wrapping: with 5 entries, Down on 4 stays
                // on 4. With nothing marked, Down starts at 0 and Up at 4.
                m_list.set_cur_sel(sel < 0 ? 0 : std::min(count - 1, sel + 1));
            }
            return true;
        case VK_UP:
            if (count > 0) {
                m_list.set_cur_sel(sel < 0 ? count - 1 : std::max(0, sel - 1));
            }
            return true;
        case VK_RETURN:
            // Enter closes the list whatever m_bHideOnClick says. With nothing marked it chooses
            // nothing, but the key is still used up.
            if (sel >= 0 && sel < count) {
                Dismiss();
                Notify(sel);
            }
            return true;
        case VK_ESCAPE:
            Dismiss();
            return true;
        default:
            return false;
    }
}

void CPopWnd::Dismiss() {
    // The capture is given up only when it is this window's, so closing does not take the pointer
    // from another window.
    if (platform::Window::capture() == this) {
        release_capture();
    }
    show_window(false);
}

// m_nNotify picks the message, and other values post nothing. The message is posted, so it is
// handled after the mouse or key handler has returned; the pop-up's pointer goes with it and tells
// apart the two kinds that share WM_POPUP_CHOSEN.
void CPopWnd::Notify(int index) {
    unsigned msg = 0;
    if (m_nNotify == kPopupTypedAddresses || m_nNotify == kPopupRecycleBin) {
        msg = WM_POPUP_CHOSEN;
    } else if (m_nNotify == kPopupEngines) {
        msg = WM_ENGINE_CHOSEN;
    }
    if (msg && App().m_pMainWnd) {
        platform::post_message(App().m_pMainWnd, msg, reinterpret_cast<platform::WParam>(this),
                               index);
    }
}

void CPopWnd::OnMouseMove(platform::Point p) {
    set_cursor(platform::Cursor::Arrow);
    int index = EntryAt(p);
    // Off the rows the last mark stays, so Enter can still choose it.
    if (index >= 0 && index != m_list.cur_sel()) {
        m_list.set_cur_sel(index);
    }
}

void CPopWnd::OnLButtonDown(platform::Point p) {
    // Cleared first, so that a press outside or on the border cannot pair with a later release
    // over an entry pressed earlier.
    m_nPressedItem = -1;
    if (!client_rect().contains(p)) {
        Dismiss();
        return;
    }
    m_nPressedItem = EntryAt(p);
}

void CPopWnd::OnLButtonUp(platform::Point p) {
    if (!client_rect().contains(p)) {
        Dismiss();
        return;
    }
    int index = EntryAt(p);
    // A choice needs press and release on the same entry: pressing entry 2 and releasing on 3 does
    // nothing and leaves the list open.
    if (index >= 0 && index == m_nPressedItem) {
        if (m_bHideOnClick) {
            Dismiss();
        }
        Notify(index);
    }
}

void CPopWnd::OnPaint(platform::CDC& dc) {
    platform::Rect r = client_rect();
    if (m_nStyle == kListStyle) {
        platform::Color white = platform::RGB(255, 255, 255);
        dc.rectangle(r, platform::RGB(138, 138, 138), &white);
    } else if (m_nStyle == kTipStyle) {
        platform::Color grey = platform::RGB(204, 204, 204);
        dc.fill_solid_rect(r, grey);
        dc.line(r.left, r.top, r.right, r.top, grey);
        dc.line(r.right - 1, r.top, r.right - 1, r.bottom, grey);
        dc.select_font(m_font);
        dc.set_text_color(platform::RGB(51, 51, 51));
        platform::Rect text{r.left + 10, r.top, r.right - 10, r.bottom};
        dc.draw_text(m_strText, text,
                     platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_WORD_ELLIPSIS);
    }
}

void CPopWnd::OnTimer(unsigned id) {
    // The tick can only hide the tip, within about a second of its text going empty or the info
    // bar being switched off; nothing here shows it again.
    if (id == kTipTimer && (m_strText.empty() || !App().m_bInfoBar)) {
        show_window(false);
    }
}

platform::LResult CPopWnd::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            // OnPaint fills the whole client area in both styles, so erasing first would only add
            // flicker.
            return 1;
        case WM_PAINT:
            OnPaint(*reinterpret_cast<platform::CDC*>(wp));
            return 0;
        case WM_TIMER:
            OnTimer(static_cast<unsigned>(wp));
            return default_proc(msg, wp, lp);
        case WM_SIZE:
            default_proc(msg, wp, lp);
            OnSize();
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return 0;
        case WM_CAPTURECHANGED:
            // A list that lost the pointer could no longer see the click
            // that closes it, so it closes now.
            if (m_nStyle == kListStyle && is_visible()) {
                show_window(false);
            }
            return 0;
        default:
            return default_proc(msg, wp, lp);
    }
}
