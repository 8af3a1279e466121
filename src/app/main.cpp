#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/CCorvaneApp.h"
#include "platform/window/Ui.h"
#include "resources/Texts.h"
#include "system/DefaultBrowser.h"
#include "system/ProgramVersion.h"
#include "system/UpdateCheck.h"

namespace {

// The options the program takes; anything else that starts with "-" before
// a "--" is refused, so a mistyped option never opens as an address.
constexpr const char* kOptions[] = {"--help",          "--version",      "--make-default",
                                    "--desktop-entry", "--check-update", "--private"};

bool Chinese() {
    // The first of these that is set decides, as for any message catalogue.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return std::strncmp(value, "zh", 2) == 0;
        }
    }
    return false;
}

void PrintUsage(std::FILE* out) {
    std::fputs(Chinese() ? resources::text::kUsageChinese : resources::text::kUsageEnglish, out);
}

// The first option that is not one of ours, or nullptr.
const char* UnknownOption(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i] && std::strcmp(argv[i], "--") != 0; ++i) {
        const char* a = argv[i];
        if (a[0] != '-' || a[1] == '\0') {
            continue;
        }
        bool known = false;
        for (const char* option : kOptions) {
            known = known || std::strcmp(a, option) == 0;
        }
        if (!known) {
            return a;
        }
        if (std::strcmp(a, "--desktop-entry") == 0) {
            ++i;  // its path
        }
    }
    return nullptr;
}

// The argument after `option`, or nullptr when it has none.
const char* OptionValue(int argc, char** argv, const char* option) {
    for (int i = 1; i + 1 < argc && argv[i] && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], option) == 0) {
            return argv[i + 1];
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // The toolkit's own options (--display, …) are taken out first.
    platform::ui_parse_args(argc, argv);
    // These options finish the start by themselves: they need no window and
    // are never handed to a browser already running on the profile.
    if (const char* unknown = UnknownOption(argc, argv)) {
        std::fprintf(stderr, "tarnel: %s %s\n",
                     Chinese() ? resources::text::kUnknownOptionChinese
                               : resources::text::kUnknownOptionEnglish,
                     unknown);
        PrintUsage(stderr);
        return 2;
    }
    if (CCorvaneApp::HasOption(argc, argv, "--help")) {
        PrintUsage(stdout);
        return 0;
    }
    if (CCorvaneApp::HasOption(argc, argv, "--version")) {
        std::printf("%s\n", ProgramVersionText().c_str());
        return 0;
    }
    if (CCorvaneApp::HasOption(argc, argv, "--desktop-entry")) {
        const char* program = OptionValue(argc, argv, "--desktop-entry");
        const std::string text = program && program[0] == '/' ? DesktopEntryText(program) : "";
        if (text.empty()) {
            std::fprintf(stderr, "tarnel: %s\n", resources::text::kDesktopEntryNeedsPath);
            return 2;
        }
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    if (CCorvaneApp::HasOption(argc, argv, "--make-default")) {
        theApp.PrepareProfiles();
        if (SetAsDefaultBrowser()) {
            return 0;
        }
        std::fprintf(stderr, "%s: %s\n", resources::text::kProductName,
                     resources::text::kCannotSetDefault);
        return 1;
    }
    if (CCorvaneApp::HasOption(argc, argv, "--check-update")) {
        theApp.PrepareProfiles();
        return CheckForUpdateFromCommandLine();
    }
    if (!theApp.InitInstance(argc, argv)) {
        return theApp.m_nExitCode;
    }
    return theApp.Run();
}
