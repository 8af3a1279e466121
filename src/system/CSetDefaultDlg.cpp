/*
 * Asks at start-up whether to make the browser the default one, unless the settings forbid asking
 * or it already is. The check and the dialog share one settings key: the check box writes it, and
 * the next start reads it before anything else.
 */
#include "system/CSetDefaultDlg.h"

#include "common/ProfileKeys.h"
#include "platform/core/Profile.h"
#include "platform/core/Text.h"
#include "resources/Dialogs.h"
#include "system/DefaultBrowser.h"

CSetDefaultDlg::CSetDefaultDlg(std::string configIni)
    : platform::Dialog(*resources::dialog(resources::IDD_SET_DEFAULT)),
      m_strConfigIni(std::move(configIni)) {}

bool CSetDefaultDlg::ShouldPrompt(const std::string& configIni, const std::string& programName) {
    // A missing key reads as 0, so a fresh settings file allows the prompt; any other value ends
    // the check before the system is asked.
    return platform::profile_get_int(profile::kToolsSection, profile::kSetDefaultKey, 0,
                                     configIni) == 0 &&
           !IsDefaultBrowser(programName);
}

void CSetDefaultDlg::Prompt(platform::Window* owner, const std::string& configIni,
                            const std::string& programName) {
    if (!ShouldPrompt(configIni, programName)) {
        return;
    }
    CSetDefaultDlg dlg(configIni);
    if (dlg.do_modal(owner) == IDOK) {
        // A registration that fails leaves the associations as they were, so
        // the prompt comes back at the next start.
        SetAsDefaultBrowser();
    }
}

void CSetDefaultDlg::do_data_exchange() {
    bind(resources::IDC_SETDEF_NO_PROMPT, m_chkNoPrompt);
}

void CSetDefaultDlg::OnNoPromptClicked() {
    // Unticking writes 0 again, so the last state of the box counts.
    platform::profile_write_string(profile::kToolsSection, profile::kSetDefaultKey,
                                   platform::format_int(m_chkNoPrompt.get_check() ? 1 : 0),
                                   m_strConfigIni);
}

platform::LResult CSetDefaultDlg::window_proc(unsigned msg, platform::WParam wp,
                                              platform::LParam lp) {
    // WM_COMMAND carries the control in the low word and the notification in the high word; both
    // must fit, and the answer buttons go on to default_proc().
    if (msg == WM_COMMAND && static_cast<int>(LOWORD(wp)) == resources::IDC_SETDEF_NO_PROMPT &&
        HIWORD(wp) == BN_CLICKED) {
        OnNoPromptClicked();
        return 0;
    }
    return default_proc(msg, wp, lp);
}
