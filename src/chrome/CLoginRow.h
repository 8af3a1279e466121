#pragma once
// The bar that offers to save a login: a row below the navigation row,
// shown for the selected page after one of its login forms was sent
// ("是否保存此网站的密码？"), with "保存", "一律不" and "以后再说". Each button is a
// frame command (ID_LOGIN_SAVE, ID_LOGIN_NEVER, ID_LOGIN_LATER), since the
// frame knows the page.
#include "chrome/CBarRow.h"
#include "platform/window/Controls.h"

class CLoginRow : public CBarRow {
  public:
    CLoginRow();

    platform::Static m_stcText;
    platform::Button m_btnSave;
    platform::Button m_btnNever;
    platform::Button m_btnLater;

  protected:
    void do_data_exchange() override;
};
