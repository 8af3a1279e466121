#include "app/CMainFrame.h"

#include "app/CCorvaneApp.h"
#include "platform/core/Process.h"

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrame() { return create_frame("Tarnel浏览器", 1024, 720); }

int CMainFrame::OnCreate() {
    DisableScriptDebugger();
    return 0;
}

platform::LResult CMainFrame::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_CREATE:
            return OnCreate();
        case WM_CLOSE:
            // Every setting is written when it changes, so there is nothing to
            // save: the process ends at once, whatever is loading or open.
            platform::terminate_process(0);
        default:
            return default_proc(msg, wp, lp);
    }
}
