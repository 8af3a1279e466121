#include <cstdio>
#include <cstring>

#include "app/CCorvaneApp.h"
#include "system/DefaultBrowser.h"
#include "system/ProgramVersion.h"

int main(int argc, char** argv) {
    // Answered before the toolkit starts, so it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", ProgramVersionText().c_str());
        return 0;
    }
    // The registration needs no window and is never handed to a running
    // browser; the desktop-entry script runs it too.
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
