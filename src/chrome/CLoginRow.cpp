#include "chrome/CLoginRow.h"

#include "common/FrameCommands.h"
#include "resources/Dialogs.h"

namespace {

constexpr CBarRow::Command kCommands[] = {
    {resources::IDC_LOGIN_SAVE, ID_LOGIN_SAVE},
    {resources::IDC_LOGIN_NEVER, ID_LOGIN_NEVER},
    {resources::IDC_LOGIN_LATER, ID_LOGIN_LATER},
};

}  // namespace

CLoginRow::CLoginRow() : CBarRow(*resources::dialog(resources::IDD_LOGIN_ROW), kCommands) {}

void CLoginRow::do_data_exchange() {
    bind(resources::IDC_LOGIN_TEXT, m_stcText);
    bind(resources::IDC_LOGIN_SAVE, m_btnSave);
    bind(resources::IDC_LOGIN_NEVER, m_btnNever);
    bind(resources::IDC_LOGIN_LATER, m_btnLater);
}
