/*
 * Keeps the tabs as owned items in strip order, gives them equal widths, paints them, and turns
 * the mouse into selecting, scrolling, dragging and WM_NOTIFY messages to the frame. LayoutTabs
 * works out each item's rectangles and m_nVisible from the client width and m_nFirstVisible;
 * painting and hit tests read those results, so a change of items or scroll needs a new layout
 * first. m_nCurSel, m_nPressedTab, m_nHoverTab and m_nHotClose are positions, not items, and go
 * stale when tabs are inserted, deleted or moved.
 */
#include "chrome/CTabEx.h"

#include <algorithm>
#include <cstdlib>

#include "chrome/DrawHelpers.h"
#include "common/CAppShared.h"
#include "common/FrameMessages.h"
#include "platform/window/IconHandles.h"
#include "resources/ImageTable.h"

CTabEx::CTabEx() {
    m_font = platform::Font{"Tahoma", 9, 400};
    m_fontSel = m_font;
}

CTabEx::~CTabEx() = default;

const CTabExItem* CTabEx::GetItem(int index) const {
    return valid(index) ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

// An index equal to the count appends; beyond that the result is -2. The new tab is not selected.
int CTabEx::InsertItem(int index, const std::string& title, std::uintptr_t data) {
    if (index < 0 || index > GetItemCount()) {
        return -2;
    }
    m_items.insert(m_items.begin() + index, std::make_unique<CTabExItem>(title, data));
    // The same tabs stay selected and pressed although their positions move: with tab 2 selected,
    // an insert at 1 makes it 3. A mark of -1 is below any index and stays.
    if (m_nCurSel >= index) {
        ++m_nCurSel;
    }
    if (m_nPressedTab >= index) {
        ++m_nPressedTab;
    }
    LayoutTabs(m_nCurSel);
    invalidate(false);
    return index;
}

// Returns the new selection, or -1 when the strip is now empty or the index was bad. The frame is
// not notified. With tab 2 of four selected, deleting 2 selects 1, deleting 0 also gives 1 (the
// same tab, moved), and deleting 3 leaves 2.
int CTabEx::DeleteItem(int index) {
    if (!valid(index)) {
        return -1;
    }
    int count = GetItemCount();
    int next = m_nCurSel;
    if (count == 1) {
        next = -1;
    } else if (index == m_nCurSel) {
        next = index > 0 ? index - 1 : 0;
    } else if (index < m_nCurSel) {
        next = m_nCurSel - 1;
    }
    m_items.erase(m_items.begin() + index);
    // `next` already counts without the deleted tab, so it is valid only after the erase.
    m_nCurSel = next;
    // A tab held or dragged may be the one gone; the press ends with it.
    m_nPressedTab = -1;
    m_bDragging = false;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->m_bSelected = static_cast<int>(i) == m_nCurSel;
    }
    // Hover and press marks name positions that have just moved.
    m_nHoverTab = -1;
    m_nHotClose = -1;
    for (auto& item : m_items) {
        item->m_bHover = item->m_bCloseHot = false;
    }
    // Scrolls back by one so that the remaining tabs fill the gap; LayoutTabs scrolls forward
    // again if that pushes the selected tab out.
    m_nFirstVisible = std::max(0, m_nFirstVisible - 1);
    LayoutTabs(m_nCurSel);
    // The deleted tab may have been the last one loading, and then the timer has to stop.
    UpdateSpinner();
    invalidate(false);
    return m_nCurSel;
}

// Marks and scrolls to the tab without telling the frame; SelectItem and SelectAt add the
// notification. A bad index keeps the old selection.
int CTabEx::SetCurSel(int index) {
    if (!valid(index)) {
        return -2;
    }
    if (valid(m_nCurSel)) {
        m_items[static_cast<std::size_t>(m_nCurSel)]->m_bSelected = false;
    }
    m_nCurSel = index;
    m_items[static_cast<std::size_t>(index)]->m_bSelected = true;
    LayoutTabs(m_nCurSel);
    invalidate(false);
    return 0;
}

int CTabEx::SelectItem(int index, const std::string& force, bool notify) {
    int old = m_nCurSel;
    int r = SetCurSel(index);
    if (notify) {
        // Selecting the current tab again tells the frame nothing unless `force` has text; what
        // the text says does not matter.
        if (m_nCurSel != old || !force.empty()) {
            NotifyFrame(m_nCurSel, kTabSelected, {0, 0});
            RepaintNow();
        }
    } else {
        RepaintNow();
    }
    return r;
}

int CTabEx::SetItemText(int index, const std::string& title) {
    if (!valid(index)) {
        return -2;
    }
    m_items[static_cast<std::size_t>(index)]->m_strTitle = title;
    // A new title or icon leaves the strip scrolled where it is.
    LayoutTabs(-1);
    invalidate(false);
    return 0;
}

int CTabEx::SetItemIcon(int index, int iconIndex) {
    if (!valid(index)) {
        return -2;
    }
    if (iconIndex >= App().m_arrIconHandles.GetSize()) {
        return -2;
    }
    std::uint32_t handle = 0;
    // An index of 0 or below that passes the size test stores handle 0, for which PaintTab draws
    // the page icon. A failed lookup returns before the item is touched, so the old icon stays.
    if (iconIndex > 0) {
        try {
            handle = App().m_arrIconHandles.GetAt(iconIndex);
        } catch (...) {
            return -2;
        }
    }
    m_items[static_cast<std::size_t>(index)]->m_hIcon = handle;
    LayoutTabs(-1);
    invalidate(false);
    return 0;
}

int CTabEx::RefreshItem(int index, const std::string&) {
    if (index >= GetItemCount()) {
        return -2;
    }
    LayoutTabs(-1);
    invalidate(false);
    return 0;
}

int CTabEx::SetItemData(int index, std::uintptr_t data) {
    if (!valid(index)) {
        return -2;
    }
    m_items[static_cast<std::size_t>(index)]->m_dwData = data;
    return 0;
}

int CTabEx::SetItemLoading(int index, bool loading) {
    if (!valid(index)) {
        return -2;
    }
    CTabExItem& item = *m_items[static_cast<std::size_t>(index)];
    if (item.m_bLoading != loading) {
        item.m_bLoading = loading;
        UpdateSpinner();
        invalidate(false);
    }
    return 0;
}

// `to` is the place the tab has afterwards: moving 0 to 2 in A B C D gives B C A D. m_nPressedTab
// is left to the caller; DragTo sets it beforehand.
int CTabEx::MoveItem(int from, int to) {
    if (!valid(from) || !valid(to)) {
        return -2;
    }
    if (from == to) {
        return 0;
    }
    std::unique_ptr<CTabExItem> item = std::move(m_items[static_cast<std::size_t>(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    // The selection follows the tab, not the position, so it is found again by its flag.
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_items[static_cast<std::size_t>(i)]->m_bSelected) {
            m_nCurSel = i;
        }
    }
    SetHover(-1);
    SetHotClose(-1);
    m_nPressedClose = -1;
    LayoutTabs(-1);
    invalidate(false);
    return 0;
}

// The first match wins. -1 means none and is also written to `pIndex`.
int CTabEx::FindItemByData(std::uintptr_t data, int* pIndex) const {
    int found = -1;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_items[static_cast<std::size_t>(i)]->m_dwData == data) {
            found = i;
            break;
        }
    }
    if (pIndex) {
        *pIndex = found;
    }
    return found;
}

void CTabEx::Layout(int width) {
    int n = GetItemCount();
    // 60 pixels are kept back from the tabs: a strip of 860 with 8 tabs gives 100 each, before the
    // limits apply. The test for 0 avoids a division by zero.
    m_nTabWidth = n == 0 ? kMaxTabWidth : std::clamp((width - 60) / n, kMinTabWidth, kMaxTabWidth);
    int offset = 0;
    for (int i = 0; i < n; ++i) {
        CTabExItem& item = *m_items[static_cast<std::size_t>(i)];
        int x = i * m_nTabWidth;
        int w = m_nTabWidth;
        item.m_rcTab = {x, 0, x + w, kTabHeight};
        item.m_rcIcon = {x + 6, 5, x + 22, 21};
        item.m_rcText = {x + 26, 0, x + w - 18, kTabHeight};
        item.m_rcClose = {x + w - 23, 4, x + w - 5, 22};
        // Each tab scrolled past moves the later ones left by its width: with tabs 100 wide and
        // m_nFirstVisible 2, tab 3 goes from 300 to 100. The skipped tabs keep their unshifted
        // rectangles, which is why hit tests look at m_nVisible first.
        if (i < m_nFirstVisible) {
            item.m_nVisible = 0;
            item.m_rcText = {};
            offset -= w;
            continue;
        }
        item.m_rcTab = item.m_rcTab.offset(offset, 0);
        item.m_rcIcon = item.m_rcIcon.offset(offset, 0);
        item.m_rcText = item.m_rcText.offset(offset, 0);
        item.m_rcClose = item.m_rcClose.offset(offset, 0);
        const platform::Rect& t = item.m_rcTab;
        // 2 is a tab shown whole, clear of the last 24 pixels; 1 is one that reaches into them or
        // lies wholly past them; 0 is one scrolled off to the left.
        if (t.left >= 0 && t.right <= width - 24) {
            item.m_nVisible = 2;
        } else if (t.left >= 0) {
            item.m_nVisible = 1;
        } else {
            item.m_nVisible = 0;
        }
    }
    // The dragged tab follows the pointer; its place among the others is
    // the one it is over.
    if (m_bDragging && valid(m_nPressedTab)) {
        CTabExItem& item = *m_items[static_cast<std::size_t>(m_nPressedTab)];
        if (item.m_nVisible != 0) {
            // The shift comes after m_nVisible is set, so dragging a tab towards an edge does not
            // change whether it counts as shown.
            const int dx = m_nDragLeft - item.m_rcTab.left;
            item.m_rcTab = item.m_rcTab.offset(dx, 0);
            item.m_rcIcon = item.m_rcIcon.offset(dx, 0);
            item.m_rcText = item.m_rcText.offset(dx, 0);
            item.m_rcClose = item.m_rcClose.offset(dx, 0);
        }
    }
}

// Lays out the strip and scrolls until `sel` is shown whole or is the first tab. -1 lays out
// without scrolling.
void CTabEx::LayoutTabs(int sel) {
    int width = client_rect().width();
    Layout(width);
    if (!valid(sel)) {
        return;
    }
    // Each pass either shows more of the selected tab or makes it the first;
    // the count bound keeps a strip too narrow for any tab from looping.
    for (int guard = 0; guard <= GetItemCount(); ++guard) {
        const CTabExItem& item = *m_items[static_cast<std::size_t>(sel)];
        // With tabs 100 wide in a strip of 324, a tab must end by 300 to be whole. Selecting tab 5
        // from the start thus steps m_nFirstVisible to 3, where tab 5 spans 200 to 300.
        if (item.m_nVisible == 1 && m_nFirstVisible < sel) {
            ++m_nFirstVisible;
        } else if (item.m_nVisible == 0 && m_nFirstVisible != sel) {
            m_nFirstVisible = sel;
        } else {
            break;
        }
        Layout(width);
    }
}

platform::Rect CTabEx::PlusRect() const {
    int width = client_rect().width();
    if (!m_items.empty()) {
        const CTabExItem& last = *m_items.back();
        // The button follows the last tab while there is room: a tab ending at 300 puts it at 302
        // to 336. Otherwise it stays at the right end of the strip.
        if (last.m_nVisible == 2 && last.m_rcTab.right + 34 <= width) {
            int x = last.m_rcTab.right + 2, y = last.m_rcTab.top + 2;
            return {x, y, x + 34, y + 26};
        }
    }
    return {width - 34, 2, width, 28};
}

int CTabEx::TabAt(platform::Point p) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        const CTabExItem& item = *m_items[static_cast<std::size_t>(i)];
        if (item.m_nVisible != 0 && item.m_rcTab.contains(p)) {
            return i;
        }
    }
    return -1;
}

int CTabEx::CloseBoxAt(platform::Point p) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        const CTabExItem& item = *m_items[static_cast<std::size_t>(i)];
        if (item.m_nVisible != 0 && item.m_rcClose.contains(p)) {
            return i;
        }
    }
    return -1;
}

void CTabEx::PaintTab(platform::CDC& dc, const CTabExItem& item) {
    const platform::Rect& t = item.m_rcTab;
    bool sel = item.m_bSelected;
    using namespace resources;
    DrawBitmapResource(&dc, t.left, t.top, sel ? IDB_TAB_SEL_LEFT : IDB_TAB_LEFT);
    // The left cap takes 5 pixels and the right one 6, so the middle is stretched over the rest:
    // 89 for a tab of 100.
    DrawBitmapResource(&dc, t.left + 5, t.top, sel ? IDB_TAB_SEL_MIDDLE : IDB_TAB_MIDDLE, true,
                       t.width() - 11, kTabHeight);
    DrawBitmapResource(&dc, t.right - 6, t.top, sel ? IDB_TAB_SEL_RIGHT : IDB_TAB_RIGHT);
    // The close box is drawn just for the tab under the pointer, though CloseBoxAt finds it on any
    // tab that is not scrolled off.
    if (item.m_bHover) {
        if (item.m_bCloseHot) {
            DrawBitmapResource(&dc, item.m_rcClose.left, item.m_rcClose.top + (sel ? 0 : 1),
                               IDB_TAB_CLOSE_HOT);
        } else {
            DrawBitmapResource(&dc, item.m_rcClose.left, item.m_rcClose.top,
                               sel ? IDB_TAB_CLOSE_SEL : IDB_TAB_CLOSE);
        }
    }
    // A selected tab this narrow keeps its frame and close box but gives up icon and title.
    if (t.width() < 40 && sel) {
        return;
    }
    // The spinner goes before the icon. A handle that no longer gives an image falls back to the
    // page icon, as handle 0 does.
    const platform::Image* icon = item.m_hIcon ? platform::icon_from_handle(item.m_hIcon) : nullptr;
    if (item.m_bLoading) {
        PaintSpinner(dc, item.m_rcIcon);
    } else if (icon) {
        dc.draw_image(*icon, item.m_rcIcon.left, item.m_rcIcon.top, 16, 16);
    } else {
        DrawIconResource(&dc, IDI_PAGE, item.m_rcIcon.left, item.m_rcIcon.top);
    }
    dc.select_font(sel ? m_fontSel : m_font);
    dc.set_text_color(platform::RGB(0, 0, 0));
    dc.draw_text(item.m_strTitle, item.m_rcText,
                 platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_END_ELLIPSIS);
}

void CTabEx::PaintSpinner(platform::CDC& dc, const platform::Rect& icon) const {
    // A faint ring with a turning arc on it, in the skin's accent.
    constexpr platform::Color kAccent = platform::RGB(47, 111, 219);
    const double cx = icon.left + icon.width() / 2.0;
    const double cy = icon.top + icon.height() / 2.0;
    const double from = m_nSpinStep * (360.0 / kSpinSteps) - 90.0;
    dc.arc(cx, cy, 5.5, 0, 360, 2.0, kAccent, 0.2);
    dc.arc(cx, cy, 5.5, from, from + 110.0, 2.0, kAccent);
}

void CTabEx::OnPaint(platform::CDC& dc) {
    platform::Rect r = client_rect();
    DrawBitmapResource(&dc, 0, 0, resources::IDB_TAB_ROW, true, r.width(), r.height());
    dc.line(0, r.height() - 1, r.width(), r.height() - 1, platform::RGB(108, 122, 137));
    const CTabExItem* dragged = m_bDragging ? GetItem(m_nPressedTab) : nullptr;
    for (const auto& item : m_items) {
        // Tabs scrolled past the right edge would only be clipped away.
        if (item.get() != dragged && item->m_nVisible != 0 && item->m_rcTab.left < r.width()) {
            PaintTab(dc, *item);
        }
    }
    // The dragged tab lies over its neighbours.
    if (dragged && dragged->m_nVisible != 0) {
        PaintTab(dc, *dragged);
    }
    platform::Rect plus = PlusRect();
    int face = m_bPlusPressed ? resources::IDB_NEW_TAB_PRESSED
               : m_bPlusHover ? resources::IDB_NEW_TAB_HOVER
                              : resources::IDB_NEW_TAB;
    DrawBitmapResource(&dc, plus.left, plus.top, face);
    m_bPlusHover = false;
}

void CTabEx::OnSize(int width) {
    // Lay out for the new width first: the rule below needs a tab width,
    // and a strip that was too narrow for any tab had none.
    Layout(width);
    int free = width;
    if (!m_items.empty()) {
        free = width - m_items.back()->m_rcTab.right - 34;
    }
    if (free > 0 && m_nTabWidth > 0) {
        // Room freed on the right is filled by scrolling back whole tabs: 250 free pixels with
        // tabs 100 wide bring back two.
        m_nFirstVisible = std::max(0, m_nFirstVisible - free / m_nTabWidth);
    }
    LayoutTabs(m_nCurSel);
}

void CTabEx::UpdateSpinner() {
    const bool any = std::any_of(m_items.begin(), m_items.end(),
                                 [](const auto& item) { return item->m_bLoading; });
    // One timer serves all loading tabs, so it starts with the first and stops with the last.
    // Without a window m_bSpinning stays unchanged, so that a later call can still start the
    // timer.
    if (any == m_bSpinning || !has_window()) {
        return;
    }
    m_bSpinning = any;
    if (any) {
        platform::set_timer(this, kSpinTimer, kSpinMs);
    } else {
        platform::kill_timer(this, kSpinTimer);
    }
}

void CTabEx::OnTimer(unsigned id) {
    if (id != kSpinTimer) {
        return;
    }
    m_nSpinStep = (m_nSpinStep + 1) % kSpinSteps;
    invalidate(false);
}

void CTabEx::OnWheel(int delta) {
    if (delta == 0 || m_items.empty()) {
        return;
    }
    // Towards the first tab for a turn up, one tab per notch, and never
    // further than the last tab shown whole.
    int width = client_rect().width();
    // In a strip of 424 with tabs 100 wide, 4 fit, so 10 tabs scroll no further than 6 as the
    // first. The inner max guards the division before any layout has set a width.
    int fit = std::max(1, (width - 24) / std::max(1, m_nTabWidth));
    int last_first = std::max(0, GetItemCount() - fit);
    m_nFirstVisible = std::clamp(m_nFirstVisible + (delta > 0 ? -1 : 1), 0, last_first);
    // Other tabs now lie under the pointer; the next mouse move finds the right marks again.
    SetHover(-1);
    SetHotClose(-1);
    // Passing -1 lets the selected tab scroll out of sight; passing m_nCurSel would pull it
    // straight back.
    LayoutTabs(-1);
    invalidate(false);
}

// m_nHoverTab and the item's m_bHover change together here, the old tab's flag first. -1 leaves no
// tab hovered.
void CTabEx::SetHover(int index) {
    if (valid(m_nHoverTab)) {
        m_items[static_cast<std::size_t>(m_nHoverTab)]->m_bHover = false;
    }
    m_nHoverTab = index;
    if (valid(index)) {
        m_items[static_cast<std::size_t>(index)]->m_bHover = true;
    }
}

void CTabEx::SetHotClose(int index) {
    if (valid(m_nHotClose)) {
        m_items[static_cast<std::size_t>(m_nHotClose)]->m_bCloseHot = false;
    }
    m_nHotClose = index;
    if (valid(index)) {
        m_items[static_cast<std::size_t>(index)]->m_bCloseHot = true;
    }
}

void CTabEx::OnMouseMove(platform::Point p, bool buttonDown) {
    // The leave message is asked for once per visit; OnMouseLeave clears m_bTracking so that the
    // next entry asks again.
    if (!m_bTracking) {
        track_mouse_leave();
        m_bTracking = true;
    }
    if (valid(m_nPressedTab) && buttonDown) {
        // Only sideways movement counts, so a slightly shaky click stays a click.
        if (!m_bDragging && std::abs(p.x - m_ptPress.x) >= kDragDistance) {
            // A drag is no click: its release closes nothing.
            m_bDragging = true;
            m_nPressedClose = -1;
            SetHotClose(-1);
        }
        if (m_bDragging) {
            DragTo(p);
            return;
        }
    } else if (m_nPressedTab != -1) {
        // The release went elsewhere (another window took the pointer).
        EndDrag();
    }
    m_bPlusHover = PlusHitTest(p);
    // Sliding off the button cancels its press, and the release then opens no tab.
    if (!m_bPlusHover) {
        m_bPlusPressed = false;
    }
    SetHover(TabAt(p));
    SetHotClose(CloseBoxAt(p));
    invalidate(false);
}

void CTabEx::DragTo(platform::Point p) {
    const int n = GetItemCount();
    const int w = std::max(1, m_nTabWidth);
    const int width = client_rect().width();
    // The tab stays within the places of the tabs shown.
    const int last = std::max(m_nFirstVisible, std::min(n - 1, m_nFirstVisible + width / w - 1));
    const int max_left = (last - m_nFirstVisible) * w;
    // The grab offset keeps the point that was pressed under the pointer, instead of letting the
    // tab's left edge jump to it.
    m_nDragLeft = std::clamp(p.x - m_nGrabOffset, 0, max_left);
    // A tab changes place once it is half over the next: with tabs 100 wide and no scroll, a left
    // edge at 149 means place 1 and at 150 place 2.
    const int over = std::clamp(m_nFirstVisible + (m_nDragLeft + w / 2) / w, m_nFirstVisible, last);
    if (over != m_nPressedTab) {
        const int from = m_nPressedTab;
        // Set before MoveItem, whose layout already shifts the tab at m_nPressedTab to the
        // pointer; the old index would shift a neighbour.
        m_nPressedTab = over;
        MoveItem(from, over);
    }
    LayoutTabs(-1);
    // MoveItem dropped the hover, so the dragged tab gets it back.
    SetHover(m_nPressedTab);
    invalidate(false);
}

void CTabEx::EndDrag() {
    const bool dragged = m_bDragging;
    // Cleared before the layout, so that the tab drops from the pointer into its place.
    m_bDragging = false;
    m_nPressedTab = -1;
    if (dragged) {
        LayoutTabs(m_nCurSel);
        invalidate(false);
        // The frame hears of a drag once, at its end, not at each place passed. The press had
        // selected the dragged tab, so m_nCurSel names it.
        NotifyFrame(m_nCurSel, kTabMoved, platform::Point{});
    }
}

bool CTabEx::tooltip_at(platform::Point client, std::string& text, platform::Rect& area) {
    const int index = m_bDragging ? -1 : TabAt(client);
    if (!valid(index)) {
        return false;
    }
    const CTabExItem& item = *m_items[static_cast<std::size_t>(index)];
    text = item.m_strTitle;
    area = item.m_rcTab;
    return true;
}

void CTabEx::OnMouseLeave() {
    m_bTracking = false;
    SetHover(-1);
    SetHotClose(-1);
    m_bPlusPressed = m_bPlusHover = false;
    invalidate(false);
}

void CTabEx::OnLButtonDown(platform::Point p) {
    m_bPlusPressed = PlusHitTest(p);
    if (m_bPlusPressed) {
        invalidate(false);
        return;
    }
    // The close box is tested before the tab it lies on, so pressing it does not select the tab or
    // start a drag.
    m_nPressedClose = CloseBoxAt(p);
    if (m_nPressedClose != -1) {
        if (valid(m_nHotClose)) {
            m_items[static_cast<std::size_t>(m_nHotClose)]->m_bCloseHot = false;
        }
        invalidate(false);
        return;
    }
    SelectAt(TabAt(p), p);
    // The tab pressed may be dragged to another place before the release.
    m_nPressedTab = TabAt(p);
    m_bDragging = false;
    m_ptPress = p;
    if (const CTabExItem* item = GetItem(m_nPressedTab)) {
        m_nGrabOffset = p.x - item->m_rcTab.left;
    }
}

void CTabEx::SelectAt(int index, platform::Point p) {
    bool changed = index != m_nCurSel;
    SetCurSel(index);
    if (changed) {
        NotifyFrame(m_nCurSel, kTabSelected, p);
        RepaintNow();
    } else {
        m_nPressedClose = index;
        if (valid(m_nHotClose)) {
            m_items[static_cast<std::size_t>(m_nHotClose)]->m_bCloseHot = false;
        }
    }
}

void CTabEx::OnLButtonUp(platform::Point p) {
    // First of all, so that the close box below is looked up in the settled layout. A drag has
    // reset m_nPressedClose, so its release closes nothing.
    EndDrag();
    if (m_bPlusPressed) {
        m_bPlusPressed = false;
        invalidate(false);
        NotifyFrame(0, kTabNewClicked, p);
    }
    int close = CloseBoxAt(p);
    // Press and release must hit the same tab's close box; sliding off before the release cancels
    // the close.
    if (close != -1 && close == m_nPressedClose) {
        NotifyFrame(close, kTabCloseClicked, p);
    }
}

void CTabEx::OnLButtonDblClk(platform::Point p) {
    m_bPlusPressed = PlusHitTest(p);
    if (m_bPlusPressed) {
        invalidate(false);
        NotifyFrame(0, kTabNewClicked, p);
        return;
    }
    SelectAt(TabAt(p), p);
    // A double click anywhere on a tab asks for it to be closed. The index is taken after
    // SelectAt, which may have scrolled another tab under the pointer.
    NotifyFrame(TabAt(p), kTabCloseClicked, p);
}

void CTabEx::NotifyFrame(int index, int code, platform::Point p) {
    // m_pNotifyTarget, when set, receives the messages in place of the main window.
    platform::Window* target = m_pNotifyTarget ? m_pNotifyTarget : App().m_pMainWnd;
    if (index >= GetItemCount() || !target) {
        return;
    }
    NMTABEX rec;
    rec.hdr = platform::NotifyHeader{this, control_id(), code};
    rec.nItem = index;
    // A negative index still goes out, with no item's data filled in; one past the end was dropped
    // above.
    if (index >= 0) {
        const CTabExItem& item = *m_items[static_cast<std::size_t>(index)];
        rec.dwData = item.m_dwData;
        rec.rcText = item.m_rcText;
        rec.bSelected = item.m_bSelected;
    }
    rec.x = p.x;
    rec.y = p.y;
    // Sent, not posted, since `rec` lives on this stack. The handler runs before this returns and
    // may add or delete tabs, so callers must not keep items or positions across the call.
    platform::send_message(target, WM_NOTIFY, static_cast<platform::WParam>(control_id()),
                           reinterpret_cast<platform::LParam>(&rec));
}

void CTabEx::RepaintNow() {
    invalidate(false);
    update_window();
}

bool CTabEx::pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) {
    if (msg == WM_MOUSEWHEEL) {
        // The signed wheel delta is in the high word of wp, which GET_Y_LPARAM extracts; a turn up
        // is positive.
        OnWheel(GET_Y_LPARAM(static_cast<platform::LParam>(wp)));
        return true;
    }
    return platform::Window::pre_translate_message(msg, wp, lp);
}

platform::LResult CTabEx::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    platform::Point p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
        case WM_CREATE:
            LayoutTabs(m_nCurSel);
            enable_tooltips();
            return default_proc(msg, wp, lp);
        case WM_TIMER:
            OnTimer(static_cast<unsigned>(wp));
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            OnPaint(*reinterpret_cast<platform::CDC*>(wp));
            return 0;
        case WM_SIZE:
            default_proc(msg, wp, lp);
            OnSize(GET_X_LPARAM(lp));
            return 0;
        case WM_MOUSEMOVE:
            // The button state comes with each move, which is how OnMouseMove notices a release
            // that never reached this window.
            OnMouseMove(p, (wp & MK_LBUTTON) != 0);
            return 0;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(p);
            return default_proc(msg, wp, lp);
        case WM_LBUTTONUP:
            OnLButtonUp(p);
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(p);
            return default_proc(msg, wp, lp);
        default:
            return default_proc(msg, wp, lp);
    }
}
