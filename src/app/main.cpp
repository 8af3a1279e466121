#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/CCorvaneApp.h"
#include "platform/window/Ui.h"
#include "system/DefaultBrowser.h"
#include "system/ProgramVersion.h"

namespace {

// The options the program takes; anything else that starts with "-" before
// a "--" is refused, so a mistyped option never opens as an address.
constexpr const char* kOptions[] = {"--help", "--version", "--make-default", "--desktop-entry"};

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
    if (Chinese()) {
        std::fputs(
            "用法: tarnel [选项] [网址或文件...]\n"
            "  --help                 显示本帮助\n"
            "  --version              显示版本\n"
            "  --make-default         设为默认浏览器\n"
            "  --desktop-entry 路径   打印装在该路径的程序的桌面项 (安装时使用)\n"
            "浏览器运行时再次启动, 网址会在已打开的浏览器中以新网页打开.\n",
            out);
    } else {
        std::fputs(
            "Usage: tarnel [option] [address or file...]\n"
            "  --help                 show this help\n"
            "  --version              show the version\n"
            "  --make-default         make this the desktop's default browser\n"
            "  --desktop-entry PATH   print the desktop entry of the program installed at PATH\n"
            "                         (used by the installation)\n"
            "An address given while the browser runs opens as a new page of that browser.\n",
            out);
    }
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
        std::fprintf(stderr, Chinese() ? "tarnel: 未知选项 %s\n" : "tarnel: unknown option %s\n",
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
            std::fprintf(stderr, "tarnel: --desktop-entry needs the program's absolute path\n");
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
        std::fprintf(stderr,
                     "Tarnel浏览器: 无法设为默认浏览器 (the associations could not be written).\n");
        return 1;
    }
    if (!theApp.InitInstance(argc, argv)) {
        return theApp.m_nExitCode;
    }
    return theApp.Run();
}
