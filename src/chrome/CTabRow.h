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
    // Removes a page's tab; the last tab stays and a blank page takes it over.
    void RemoveTab(CCorvaneView* view);
    void ShowRecycleBin();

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
