#pragma once
// The bar of a site's request: a row below the navigation row, shown for the
// selected page while one of its requests waits for the person ("127.0.0.1:8080
// 想要使用您的摄像头"), with "允许", "拒绝" and "关闭". Each button is a frame
// command (ID_PERMISSION_ALLOW, ID_PERMISSION_DENY, ID_PERMISSION_DISMISS),
// since the frame knows the page.
#include <string>

#include "chrome/CBarRow.h"
#include "platform/window/Controls.h"

class CPermissionRow : public CBarRow {
  public:
    CPermissionRow();

    // What the bar says of a site's request: the site as the address box
    // would show it, without its scheme or its scheme's own port, and what
    // it wants (SitePermission bits).
    static std::string PromptText(const std::string& origin, unsigned kinds);
    void ShowPrompt(const std::string& origin, unsigned kinds);

    platform::Static m_stcText;
    platform::Button m_btnAllow;
    platform::Button m_btnDeny;
    platform::Button m_btnClose;

  protected:
    void do_data_exchange() override;
};
