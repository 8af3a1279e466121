#include <cstdio>
#include <cstring>

#include "app/CCorvaneApp.h"
#include "system/ProgramVersion.h"

int main(int argc, char** argv) {
    // Answered before the toolkit starts, so it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", ProgramVersionText().c_str());
        return 0;
    }
    if (!theApp.InitInstance(argc, argv)) {
        return 1;
    }
    return theApp.Run();
}
