#pragma once
// The prompt that offers to make the browser the default browser (template
// IDD_SET_DEFAULT): "是(&Y)" ends it with IDOK, "否(&N)" with IDCANCEL, and the check
// box "以后不再提示该消息框" is written to the settings the moment it changes,
// whichever way the prompt then ends.
#include <string>

#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

class CSetDefaultDlg : public platform::Dialog {
  public:
    // `configIni` is the settings file that receives the check box.
    explicit CSetDefaultDlg(std::string configIni);

    // Whether the start-up check offers the prompt: the settings do not say
    // never to ask, and the program of this name is not the default browser.
    static bool ShouldPrompt(const std::string& configIni, const std::string& programName);
    // The start-up check: when it should, runs the prompt over `owner` and
    // registers the browser when the answer is "是(&Y)".
    static void Prompt(platform::Window* owner, const std::string& configIni,
                       const std::string& programName);

    platform::Button m_chkNoPrompt;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  protected:
    void do_data_exchange() override;

  private:
    void OnNoPromptClicked();

    std::string m_strConfigIni;
};
