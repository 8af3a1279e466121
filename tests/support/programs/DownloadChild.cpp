// A run that is killed during a download: it saves what the address given
// answers to the path given, prints "downloading" once the engine has made
// its files for it, and then waits to be killed. tests/ui/
// test_WebBrowserDownloads.cpp runs it, as the browser would run, in the
// test's private home and display.
#include <cstdio>
#include <optional>
#include <string>

#include "platform/core/DownloadNames.h"
#include "platform/core/DownloadRecord.h"
#include "platform/core/Files.h"
#include "platform/window/FileDialog.h"
#include "platform/window/Ui.h"
#include "tests/support/TestWindows.h"
#include "tests/support/WebBrowserTest.h"

int main(int argc, char** argv) {
    if (argc != 3 || !platform::ui_init()) {
        return 2;
    }
    const std::string address = argv[1];
    const std::string path = argv[2];
    platform::Window frame;
    test_support::Page page;
    if (!test_support::show_frame(frame, "download-child", platform::Rect{40, 40, 840, 640}) ||
        !page.open(frame)) {
        return 3;
    }
    platform::set_save_responder(
        [&](const platform::SaveRequest&) -> std::optional<platform::SaveChoice> {
            return platform::SaveChoice{path, 0};
        });
    page.browser->navigate(address);
    const std::string partial = path + std::string(platform::kPartialDownloadSuffix);
    // Both files are there, and the record of downloads under way knows them.
    const auto& recorded = platform::DownloadRecord::user().entries();
    if (!platform::run_until(
            [&] {
                return platform::file_exists(path) && platform::file_exists(partial) &&
                       recorded.size() == 1 && recorded[0].placeholder.known() &&
                       recorded[0].partial.known();
            },
            test_support::kPageWait)) {
        return 4;
    }
    std::puts("downloading");
    std::fflush(stdout);
    platform::run_until([] { return false; }, 120000);
    return 0;
}
