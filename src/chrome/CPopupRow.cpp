/*
 * Joins the bar to its dialog template: kCommands pairs each button's control id with the frame
 * command it stands for, and do_data_exchange binds the controls to the members.
 */
#include "chrome/CPopupRow.h"

#include "common/FrameCommands.h"
#include "resources/Dialogs.h"

namespace {

constexpr CBarRow::Command kCommands[] = {
    {resources::IDC_POPUP_ALLOW, ID_ALLOW_POPUPS},
    {resources::IDC_POPUP_CLOSE, ID_CLOSE_POPUP_BAR},
};

}  // namespace

CPopupRow::CPopupRow() : CBarRow(*resources::dialog(resources::IDD_POPUP_ROW), kCommands) {}

void CPopupRow::do_data_exchange() {
    bind(resources::IDC_POPUP_TEXT, m_stcText);
    bind(resources::IDC_POPUP_ALLOW, m_btnAllow);
    bind(resources::IDC_POPUP_CLOSE, m_btnClose);
}
