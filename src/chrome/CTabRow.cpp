#include "chrome/CTabRow.h"

#include <algorithm>

#include "chrome/DrawHelpers.h"
#include "common/CAppShared.h"
#include "common/CURLRecords.h"
#include "common/FrameMessages.h"
#include "resources/Dialogs.h"
#include "resources/ImageTable.h"
#include "resources/Texts.h"

CCleanBoxTip::CCleanBoxTip() : platform::Dialog(*resources::dialog(resources::IDD_CLEAN_BOX_TIP)) {}

CTabRow::CTabRow() : CSkinRow(*resources::dialog(resources::IDD_TAB_ROW)) {}
CTabRow::~CTabRow() = default;

void CTabRow::do_data_exchange() {
    bind(resources::IDC_TAB_STRIP, m_tab);
    bind(resources::IDC_TAB_RECYCLE, m_btnRecycle);
}

bool CTabRow::on_init_dialog() {
    m_popClosed.m_nNotify = kPopupRecycleBin;
    m_popClosed.m_list.m_nIconMode = CListBoxEx::kClosedPages;
    m_popClosed.m_bTakesKeys = true;
    m_btnRecycle.SetBitmaps(resources::IDB_RECYCLE, resources::IDB_RECYCLE, resources::IDB_RECYCLE,
                            "");
    return true;
}

void CTabRow::OnSize() {
    // A size message can arrive before the controls are bound to their windows.
    if (!m_tab.has_window()) {
        return;
    }
    platform::Rect r = client_rect();
    // At a client width of 1000 the strip spans 12 to 850 and the button 855 to 875.
    m_btnRecycle.move_window(r.right - 145, 2, 20, 23, true);
    m_tab.move_window(r.left + 12, r.top, (r.right - 150) - (r.left + 12), r.height(), true);
}

void CTabRow::AddTab(CCorvaneView* view, const std::string& title, bool reuseFirst) {
    std::string text = title == "about:blank" ? resources::text::kBlankPage : title;
    auto data = reinterpret_cast<std::uintptr_t>(view);
    if (!reuseFirst) {
        int index = m_tab.InsertItem(m_tab.m_nCurSel + 1, text, data);
        m_tab.SelectItem(index, "", true);
        return;
    }
    if (m_tab.GetItemCount() > 0) {
        m_tab.SetItemData(0, data);
        m_tab.SetItemText(0, text);
        m_tab.SelectItem(0, "yes", true);
    }
}

void CTabRow::AddTabAt(CCorvaneView* view, const std::string& title, int index, bool select) {
    std::string text = title == "about:blank" ? resources::text::kBlankPage : title;
    const int at = m_tab.InsertItem(std::clamp(index, 0, m_tab.GetItemCount()), text,
                                    reinterpret_cast<std::uintptr_t>(view));
    if (select && at >= 0) {
        m_tab.SelectItem(at, "", true);
    }
}

CCorvaneView* CTabRow::PageAt(int index) const {
    const CTabExItem* item = m_tab.GetItem(index);
    return item ? reinterpret_cast<CCorvaneView*>(item->m_dwData) : nullptr;
}

int CTabRow::IndexOf(const CCorvaneView* view) const {
    return m_tab.FindItemByData(reinterpret_cast<std::uintptr_t>(view));
}

void CTabRow::SelectTabAt(int index) {
    if (index >= 0 && index < m_tab.GetItemCount()) {
        m_tab.SelectItem(index, "yes", true);
    }
}

void CTabRow::ShowLoading(const CCorvaneView* view, bool loading) {
    m_tab.SetItemLoading(IndexOf(view), loading);
}

void CTabRow::RemoveTab(CCorvaneView* view) {
    int index = m_tab.FindItemByData(reinterpret_cast<std::uintptr_t>(view));
    if (index < 0) {
        return;
    }
    if (m_tab.GetItemCount() > 1) {
        int current = m_tab.DeleteItem(index);
        m_tab.SelectItem(current, "yes", true);
        return;
    }
    // Drop the pointer to the departing view before asking for a blank page, so that the tab no
    // longer names it. The address is static, so the pointer in the message stays valid after this
    // method returns.
    m_tab.SetItemData(index, 0);
    static const std::string blank = "about:blank";
    platform::send_message(App().m_pMainWnd, WM_OPEN_ADDRESS,
                           reinterpret_cast<platform::WParam>(&blank), kOpenReuseTab);
}

CCorvaneView* CTabRow::SelectedPage() const {
    const CTabExItem* item = m_tab.GetItem(m_tab.m_nCurSel);
    return item ? reinterpret_cast<CCorvaneView*>(item->m_dwData) : nullptr;
}

bool CTabRow::ShowTitle(const CCorvaneView* view, const std::string& title) {
    int index = m_tab.FindItemByData(reinterpret_cast<std::uintptr_t>(view));
    if (index < 0) {
        return false;
    }
    if (!title.empty()) {
        m_tab.SetItemText(index, title);
        m_tab.RefreshItem(index, title);
    }
    return true;
}

void CTabRow::ShowIcon(const CCorvaneView* view, int icon) {
    // The strip ignores an index of no tab.
    m_tab.SetItemIcon(m_tab.FindItemByData(reinterpret_cast<std::uintptr_t>(view)), icon);
}

void CTabRow::SelectPage(const CCorvaneView* view) {
    int index = m_tab.FindItemByData(reinterpret_cast<std::uintptr_t>(view));
    if (index >= 0) {
        m_tab.SelectItem(index, "yes", true);
    }
}

void CTabRow::SelectTabAfter(int step) {
    const int count = m_tab.GetItemCount();
    if (count < 2) {
        return;
    }
    const int from = m_tab.m_nCurSel < 0 ? 0 : m_tab.m_nCurSel;
    m_tab.SelectItem(((from + step) % count + count) % count, "yes", true);
}

bool CTabRow::IsClosedList(const CPopWnd* pop) const {
    return pop == &m_popClosed;
}

void CTabRow::HideClosedList() {
    m_popClosed.show_window(false);
}

void CTabRow::ShowRecycleBin() {
    std::vector<CURLRecords::ClosedPageEntry> entries = theRecords.ListClosedPages();
    if (entries.empty()) {
        CCleanBoxTip tip;
        tip.do_modal(App().m_pMainWnd);
        return;
    }
    // Titles and addresses are filled in the same order, so one position names the same page in
    // both. The rectangle sets a 270-pixel width left of the button and has no height of its own.
    platform::Rect b = m_btnRecycle.window_rect();
    std::vector<std::string> titles;
    std::vector<std::string> addresses;
    for (const auto& e : entries) {
        titles.push_back(e.title);
        addresses.push_back(e.url);
    }
    // The height counts every closed page, also those past the ones listed.
    m_popClosed.ShowList(titles, platform::Rect{b.left - 270, b.bottom, b.left, b.bottom},
                         static_cast<int>(titles.size()), addresses);
}

void CTabRow::OnEraseBkgnd(platform::CDC* dc) {
    platform::Rect r = client_rect();
    int h = r.height();
    DrawBitmapResource(dc, r.left, r.top, resources::IDB_TAB_ROW, true, r.width(), h);
    DrawBorders(dc, r.top, resources::IDB_EDGE_RIGHT, resources::kWindowBorder);
}

platform::LResult CTabRow::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            OnEraseBkgnd(reinterpret_cast<platform::CDC*>(wp));
            return 1;
        case WM_SIZE:
            default_proc(msg, wp, lp);
            OnSize();
            return 0;
        case WM_COMMAND:
            if (static_cast<int>(LOWORD(wp)) == resources::IDC_TAB_RECYCLE) {
                ShowRecycleBin();
            }
            return 0;
        default:
            return CSkinRow::window_proc(msg, wp, lp);
    }
}
