#pragma once
// The navigation row: page buttons, the address box with its typed-address
// drop-down, and the search box with its engine chooser and search button.
#include <string>
#include <vector>

#include "chrome/CSkinButton.h"
#include "navbar/CPopWnd.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"

class CNavRow : public platform::Dialog {
public:
    static constexpr int kTemplate = 130;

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

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;
    void on_ok() override {}
    void on_cancel() override {}

private:
    void OnSize(int cx);
    void OnEraseBkgnd(platform::CDC* dc);
};
