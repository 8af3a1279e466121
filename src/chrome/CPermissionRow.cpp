#include "chrome/CPermissionRow.h"

#include <string_view>

#include "common/FrameCommands.h"
#include "platform/core/SitePermissions.h"
#include "resources/Dialogs.h"
#include "resources/Texts.h"

namespace {

namespace text = resources::text;

struct KindText {
    unsigned kinds;
    const char* text;
};
// The first entry whose kinds the request holds all of says what it wants.
constexpr KindText kKindTexts[] = {
    {platform::PermissionCamera | platform::PermissionMicrophone, text::kAskCameraAndMicrophone},
    {platform::PermissionCamera, text::kAskCamera},
    {platform::PermissionMicrophone, text::kAskMicrophone},
    {platform::PermissionScreen, text::kAskScreen},
    {platform::PermissionLocation, text::kAskLocation},
    {platform::PermissionNotifications, text::kAskNotifications},
    {platform::PermissionClipboardRead, text::kAskClipboard},
    {platform::PermissionDeviceInfo, text::kAskDeviceInfo},
    {platform::PermissionStorageAccess, text::kAskStorageAccess},
    {platform::PermissionPointerLock, text::kAskPointerLock},
    {platform::PermissionMediaKeys, text::kAskMediaKeys},
};

constexpr CBarRow::Command kCommands[] = {
    {resources::IDC_PERMISSION_ALLOW, ID_PERMISSION_ALLOW},
    {resources::IDC_PERMISSION_DENY, ID_PERMISSION_DENY},
    {resources::IDC_PERMISSION_CLOSE, ID_PERMISSION_DISMISS},
};

}  // namespace

CPermissionRow::CPermissionRow()
    : CBarRow(*resources::dialog(resources::IDD_PERMISSION_ROW), kCommands) {}

void CPermissionRow::do_data_exchange() {
    bind(resources::IDC_PERMISSION_TEXT, m_stcText);
    bind(resources::IDC_PERMISSION_ALLOW, m_btnAllow);
    bind(resources::IDC_PERMISSION_DENY, m_btnDeny);
    bind(resources::IDC_PERMISSION_CLOSE, m_btnClose);
}

std::string CPermissionRow::PromptText(const std::string& origin, unsigned kinds) {
    std::string_view site = origin;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (site.substr(0, scheme.size()) == scheme) {
            site.remove_prefix(scheme.size());
            const std::string_view own_port = scheme == "http://" ? ":80" : ":443";
            if (site.size() > own_port.size() &&
                site.substr(site.size() - own_port.size()) == own_port) {
                site.remove_suffix(own_port.size());
            }
            break;
        }
    }
    for (const KindText& k : kKindTexts) {
        if ((kinds & k.kinds) == k.kinds) {
            return std::string(site) + " " + k.text;
        }
    }
    return std::string(site);
}

void CPermissionRow::ShowPrompt(const std::string& origin, unsigned kinds) {
    m_stcText.set_label(PromptText(origin, kinds));
}
