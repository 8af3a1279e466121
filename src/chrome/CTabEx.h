#pragma once
// The tab strip: equally wide skinned tabs with a site icon, a title and a
// close box on hover, followed by a new-tab button. It decides nothing about
// pages: clicks become WM_NOTIFY notifications to the main frame, which calls
// back to add, remove, select and retitle tabs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Dc.h"
#include "platform/window/Window.h"

struct CTabExItem {
    CTabExItem(std::string title, std::uintptr_t data)
        : m_strTitle(std::move(title)), m_dwData(data) {}

    std::string m_strTitle;
    std::uintptr_t m_dwData = 0;
    platform::Rect m_rcTab;
    platform::Rect m_rcText;
    platform::Rect m_rcIcon;
    platform::Rect m_rcClose;
    int m_nVisible = 0;  // 0 hidden, 1 cut at the right, 2 whole
    bool m_bSelected = false;
    bool m_bCloseHot = false;
    bool m_bHover = false;
    std::uint32_t m_hIcon = 0;  // a loaded site icon, 0 for the default page icon
    // The page loads: a turning arc stands in the icon's place.
    bool m_bLoading = false;
};

// The record every notification carries (WM_NOTIFY's lParam).
struct NMTABEX {
    platform::NotifyHeader hdr;
    int nItem = -1;
    std::uintptr_t dwData = 0;
    platform::Rect rcText;
    int x = 0;
    int y = 0;
    bool bSelected = false;
};

class CTabEx : public platform::Window {
  public:
    CTabEx();
    ~CTabEx() override;

    int InsertItem(int index, const std::string& title, std::uintptr_t data);
    int DeleteItem(int index);
    int SetCurSel(int index);
    int SelectItem(int index, const std::string& force, bool notify);
    int SetItemText(int index, const std::string& title);
    int SetItemIcon(int index, int iconIndex);
    int RefreshItem(int index, const std::string& text);
    // Gives a tab another page (0 while the last tab waits for its blank page).
    int SetItemData(int index, std::uintptr_t data);
    // Shows the tab loading, or no longer.
    int SetItemLoading(int index, bool loading);
    // Moves a tab to another place, the current tab staying current.
    int MoveItem(int from, int to);
    int FindItemByData(std::uintptr_t data, int* pIndex = nullptr) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    const CTabExItem* GetItem(int index) const;

    void LayoutTabs(int sel);
    platform::Rect PlusRect() const;
    bool PlusHitTest(platform::Point p) const { return PlusRect().contains(p); }
    int TabAt(platform::Point p) const;
    int CloseBoxAt(platform::Point p) const;

    // A press on a tab moved this far sideways drags the tab.
    static constexpr int kDragDistance = 6;
    // The loading arc turns one step each tick.
    static constexpr unsigned kSpinTimer = 1;
    static constexpr unsigned kSpinMs = 60;
    static constexpr int kSpinSteps = 12;

    static constexpr int kMaxTabWidth = 170;
    // Tabs shrink no further than the close box (18 pixels, 5 from the right
    // edge) needs to lie inside its tab; past that the strip scrolls.
    static constexpr int kMinTabWidth = 23;
    static constexpr int kTabHeight = 28;

    bool m_bPlusHover = false;
    bool m_bPlusPressed = false;
    int m_nPressedClose = -1;
    int m_nTabWidth = kMaxTabWidth;
    platform::Font m_font;
    platform::Font m_fontSel;
    int m_nCurSel = -1;
    int m_nFirstVisible = 0;
    int m_nHoverTab = -1;
    int m_nHotClose = -1;
    bool m_bTracking = false;
    std::vector<std::unique_ptr<CTabExItem>> m_items;
    // Who receives the notifications; the main frame unless set (a strip
    // standing alone in a test).
    platform::Window* m_pNotifyTarget = nullptr;
    // The tab held down by a press, and whether it is being dragged: where
    // the press was, and how far from its tab's left edge.
    int m_nPressedTab = -1;
    bool m_bDragging = false;
    platform::Point m_ptPress;
    int m_nGrabOffset = 0;
    int m_nDragLeft = 0;
    int m_nSpinStep = 0;
    bool m_bSpinning = false;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;
    // The wheel over the strip scrolls through the tabs.
    bool pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) override;
    // A tab's whole title, which its width may cut short.
    bool tooltip_at(platform::Point client, std::string& text, platform::Rect& area) override;

  private:
    bool valid(int index) const { return index >= 0 && index < GetItemCount(); }
    void Layout(int width);
    void PaintTab(platform::CDC& dc, const CTabExItem& item);
    void PaintSpinner(platform::CDC& dc, const platform::Rect& icon) const;
    void OnPaint(platform::CDC& dc);
    void OnSize(int width);
    void OnWheel(int delta);
    void OnTimer(unsigned id);
    // Starts or stops the loading arcs' timer as tabs start or stop loading.
    void UpdateSpinner();
    void OnMouseMove(platform::Point p, bool buttonDown);
    // Moves the dragged tab with the pointer, into the place it is over.
    void DragTo(platform::Point p);
    void EndDrag();
    void OnMouseLeave();
    void OnLButtonDown(platform::Point p);
    void OnLButtonUp(platform::Point p);
    void OnLButtonDblClk(platform::Point p);
    void SelectAt(int index, platform::Point p);
    void NotifyFrame(int index, int code, platform::Point p);
    void SetHover(int index);
    void SetHotClose(int index);
    void RepaintNow();
};
