#pragma once
// The browser's only top-level window.
#include "platform/Window.h"

class CMainFrame : public platform::Window {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Creates the frame window (WM_CREATE runs inside). False when it failed.
    bool LoadFrame();

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

private:
    int OnCreate();
};
