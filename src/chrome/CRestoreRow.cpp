/*
 * Joins the bar to its dialog template: kCommands turns its two buttons into frame commands, and
 * do_data_exchange binds the text and both buttons to the members.
 */
#include "chrome/CRestoreRow.h"

#include "common/FrameCommands.h"
#include "resources/Dialogs.h"

namespace {

constexpr CBarRow::Command kCommands[] = {
    {resources::IDC_RESTORE_KEEP, ID_KEEP_RESTORED},
    {resources::IDC_RESTORE_DISCARD, ID_DISCARD_RESTORED},
};

}  // namespace

CRestoreRow::CRestoreRow() : CBarRow(*resources::dialog(resources::IDD_RESTORE_ROW), kCommands) {}

void CRestoreRow::do_data_exchange() {
    bind(resources::IDC_RESTORE_TEXT, m_stcText);
    bind(resources::IDC_RESTORE_KEEP, m_btnKeep);
    bind(resources::IDC_RESTORE_DISCARD, m_btnDiscard);
}
