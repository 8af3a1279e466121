#pragma once
// The navigation row: page buttons, the address box with its typed-address
// drop-down, and the search box with its engine chooser and search button.
#include <string>
#include <vector>

#include "chrome/CPopWnd.h"
#include "chrome/CSkinButton.h"
#include "chrome/CSkinRow.h"
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

class CNavRow : public CSkinRow {
  public:
    CNavRow();
    ~CNavRow() override;

    CSkinButton m_btnBack;
    CSkinButton m_btnForward;
    CSkinButton m_btnStop;
    CSkinButton m_btnRefresh;
    CSkinButton m_btnHome;
    CSkinButton m_btnAddBookmark;
    CSkinButton m_btnEngine;
    CSkinButton m_btnSearch;
    platform::Edit m_editSearch;
    platform::Edit m_editAddress;
    CPopWnd m_wndEnginePop;
    CPopWnd m_wndAddressPop;
    CSkinButton m_btnAddressList;
    std::vector<std::string> m_arrTypedUrls;

    // Records an address typed into the address box: most recent first,
    // without exact duplicates, written whole to "Input.ini". The list is
    // loaded first when this run has not read it yet, so nothing the file
    // held is lost.
    void StoreTypedUrl(const std::string& url);
    void LoadTypedUrls();
    // Enables or disables the back and forward buttons, each with its faces.
    void ShowBackForward(bool canGoBack, bool canGoForward);
    void ShowPopupList(CPopWnd* pop, const std::vector<std::string>& items,
                       const platform::Rect& rc);
    // What the address box offers for a text typed so far: matching typed
    // addresses, then visited pages.
    std::vector<std::string> Completions(const std::string& typed);
    // Empties the typed addresses, the drop-down's copy of them included, and
    // deletes "Input.ini". Interface thread only, like every use of the list.
    void ClearTypedUrls();

    // The page buttons' actions, shared with the frame's commands.
    static void OnBack();
    static void OnForward();
    static void OnStop();
    static void OnRefresh();
    static void OnHome();
    // Button 1029: asks the frame for the add-bookmark dialog of the selected
    // page, if any.
    static void OnAddBookmark();

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;
    bool pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;

  private:
    void OnSize(int cx);
    void OnEraseBkgnd(platform::CDC* dc);
    void OnCommand(int id);
    void OnEngineList();
    void OnAddressList();
    void OnSearch();
    bool SelectOnFirstClick(platform::Edit& box, platform::Point screen);
    void WriteTypedUrls();

    bool m_bTypedLoaded = false;
};
