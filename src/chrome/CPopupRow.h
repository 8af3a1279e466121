#pragma once
// The pop-up bar: a row below the navigation row, shown for the selected
// page while windows it opened without a click were refused. It says so and
// offers "允许此网站的弹出窗口", which lets the page's site open them from then
// on, and "关闭"; each button is a frame command (ID_ALLOW_POPUPS,
// ID_CLOSE_POPUP_BAR), since the frame knows the page.
#include "chrome/CBarRow.h"
#include "platform/window/Controls.h"

class CPopupRow : public CBarRow {
  public:
    CPopupRow();

    platform::Static m_stcText;
    platform::Button m_btnAllow;
    platform::Button m_btnClose;

  protected:
    void do_data_exchange() override;
};
