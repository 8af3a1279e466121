#pragma once
// The tab row: holds the tab strip and the recycle-bin button, and is the
// frame's adapter for adding and removing a page's tab.
#include <string>
#include <vector>

#include "chrome/CPopWnd.h"
#include "chrome/CSkinButton.h"
#include "chrome/CSkinRow.h"
#include "chrome/CTabEx.h"
#include "platform/window/Dialog.h"

class CCorvaneView;

// The notice shown when the recycle bin is empty.
class CCleanBoxTip : public platform::Dialog {
  public:
    CCleanBoxTip();
};

class CTabRow : public CSkinRow {
  public:
    CTabRow();
    ~CTabRow() override;

    // Gives a page a tab: a new one right of the current tab, or tab 0 when
    // the blank page replaces the last closed tab. The tab becomes current.
    void AddTab(CCorvaneView* view, const std::string& title, bool reuseFirst);
    // Gives a page a tab at `index`: made current when `select`, otherwise
    // opened behind the current tab.
    void AddTabAt(CCorvaneView* view, const std::string& title, int index, bool select);
    // Removes a page's tab; the last tab stays and a blank page takes it over.
    void RemoveTab(CCorvaneView* view);
    int TabCount() const { return m_tab.GetItemCount(); }
    // The page of the tab at `index`, left to right; none for no such tab.
    CCorvaneView* PageAt(int index) const;
    // The place of the page's tab, -1 when it has none.
    int IndexOf(const CCorvaneView* view) const;
    // Makes the tab at `index` current, as a click would; nothing for no
    // such tab.
    void SelectTabAt(int index);
    // Shows the page's tab loading, or no longer.
    void ShowLoading(const CCorvaneView* view, bool loading);
    void ShowRecycleBin();
    // The page of the current tab; none while no tab is current.
    CCorvaneView* SelectedPage() const;
    // Shows `title` on the page's tab (an empty one leaves the tab's text as
    // it is). False when the page has no tab.
    bool ShowTitle(const CCorvaneView* view, const std::string& title);
    // `icon` is an index into the icon table; the page may have no tab.
    void ShowIcon(const CCorvaneView* view, int icon);
    // Makes the page's tab current, and tells the frame as a click would;
    // nothing when the page has no tab.
    void SelectPage(const CCorvaneView* view);
    // Makes the tab `step` places from the current one current, round the
    // ends; nothing with fewer than two tabs.
    void SelectTabAfter(int step);
    // Whether `pop` is the recycle bin's list of closed pages.
    bool IsClosedList(const CPopWnd* pop) const;
    void HideClosedList();

    CTabEx m_tab;
    CSkinButton m_btnRecycle;
    CPopWnd m_popClosed;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;

  private:
    void OnSize();
    void OnEraseBkgnd(platform::CDC* dc);
};
