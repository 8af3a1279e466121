#pragma once
// A bar under the navigation row: a text and buttons on the navigation
// row's background, each button sending the frame a command of its own.
#include <span>

#include "chrome/CSkinRow.h"

class CBarRow : public CSkinRow {
  public:
    // A button of the bar and the frame command it sends.
    struct Command {
        int control;
        int command;
    };

    CBarRow(const platform::DialogTemplate& t, std::span<const Command> commands);

    // A button's WM_COMMAND goes on to the frame; WM_ERASEBKGND draws the
    // background; the rest is the row's.
    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  private:
    std::span<const Command> m_commands;
};
