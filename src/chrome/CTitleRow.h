#pragma once
// The caption row: the skinned strip that stands in for the desktop's
// caption. It drags the frame, sizes it from its top edge and corners, and
// carries the main menu, minimise, maximise/restore and close buttons.
// Maximise is the program's own: the frame fills the work area.
#include "chrome/CSkinButton.h"
#include "chrome/CSkinRow.h"
#include "platform/window/Dialog.h"

class CTitleRow : public CSkinRow {
  public:
    CTitleRow();
    ~CTitleRow() override;

    // Opens the main menu under its button, for the button; ShowMainMenuByKey
    // for F10 and Alt+F, once their key's event is over, with the first item
    // selected.
    void ShowMainMenu(bool fromKeyboard = false);
    void ShowMainMenuByKey();

    // Maximises to the work area or restores the saved rectangle.
    void ToggleMaximize();

    // Where the frame goes when maximised on a screen with one taskbar (a
    // full-width one at the top or bottom, or a full-height one at the left
    // or right); nullopt-like empty rect when the frame stays where it is.
    static platform::Rect MaximizedRect(const platform::Rect& screen,
                                        const platform::Rect& taskbar);
    // The taskbar that leaves `work_area` of `screen` uncovered, when the
    // work area is short of the screen on exactly one side; else empty.
    static platform::Rect TaskbarFromWorkArea(const platform::Rect& screen,
                                              const platform::Rect& work_area);

    CSkinButton m_btnMenu;
    CSkinButton m_btnMin;
    CSkinButton m_btnMax;
    CSkinButton m_btnClose;
    platform::Rect m_rcRestore;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;
    // The row's ends and its top edge with the two top corners.
    int OnNcHitTest(platform::Point screen) override;

  private:
    void OnSize();
    void OnEraseBkgnd(platform::CDC* dc);
    void OnLButtonDown(platform::Point point);
    void OnCommand(int id);
};
