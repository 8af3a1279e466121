#include <cstdio>

#include "app/CCorvaneApp.h"
#include "system/DefaultBrowser.h"
#include "system/ProgramVersion.h"

int main(int argc, char** argv) {
    // These options finish the start by themselves: they need no window and
    // are never handed to a browser already running on the profile.
    if (CCorvaneApp::HasOption(argc, argv, "--help")) {
        std::printf(
            "用法: tarnel [网址...]\n"
            "Usage: tarnel [address...]\n"
            "  --make-default  设为默认浏览器 (make this the desktop's default browser)\n"
            "  --help          显示本帮助 (show this help)\n"
            "  --version       显示版本 (show the version)\n"
            "An address given while the browser runs opens as a new page of that browser.\n");
        return 0;
    }
    if (CCorvaneApp::HasOption(argc, argv, "--version")) {
        std::printf("%s\n", ProgramVersionText().c_str());
        return 0;
    }
    // The desktop-entry script runs the registration too.
    if (CCorvaneApp::HasOption(argc, argv, "--make-default")) {
        theApp.PrepareProfiles();
        if (SetAsDefaultBrowser()) {
            return 0;
        }
        std::fprintf(stderr,
                     "Tarnel浏览器: 无法设为默认浏览器 (the associations could not be written).\n");
        return 1;
    }
    if (!theApp.InitInstance(argc, argv)) {
        return theApp.m_nExitCode;
    }
    return theApp.Run();
}
