// Memory over a session of opening and closing pages: the process tree's PSS
// after start-up, after opening 100 pages and after closing them again. Run
// under a display: bench/page_churn [pages] [rounds]
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/FrameCommands.h"
#include "common/FrameMessages.h"
#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Process.h"
#include "platform/window/Ui.h"
#include "web/CCorvaneView.h"

namespace {

// Reads the kernel's own summed figure, in KiB. A process that has ended or can't be read gives 0,
// so it drops out of a total instead of stopping the run.
long pss_of(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "Pss:") {
            in >> value;
            return value;
        }
        // Skips the rest of the line, so the next key read is the first word of the following
        // line.
        in.ignore(4096, '\n');
    }
    return 0;
}

int parent_of(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The name in parentheses may itself hold spaces or parentheses, so the last one marks its
    // end: "42 (a) b) S 7" leaves "S 7" and the parent is 7.
    auto close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid = 0;
    rest >> state >> ppid;
    return ppid;
}

// Processes whose parent is this one: the engine's helpers.
int child_processes() {
    int count = 0;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            // Names that are not numbers, such as "self", become 0 and are not counted.
            int pid = std::atoi(e->d_name);
            count += pid && parent_of(pid) == getpid();
        }
        closedir(d);
    }
    return count;
}

// Closed pages' processes end a while after their views: measure once they have.
void wait_for_children(int count) {
    // At most 300 turns, so a helper that never exits can't hang the run.
    for (int waited = 0; waited < 30000 && child_processes() > count; waited += 100) {
        platform::run_for(100);
    }
    platform::run_for(1000);
}

// KiB of PSS of this process and every process below it.
long tree_pss() {
    std::vector<int> tree{getpid()};
    bool grew = true;
    std::vector<int> all;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            if (int pid = std::atoi(e->d_name)) {
                all.push_back(pid);
            }
        }
        closedir(d);
    }
    // The list may name a child before its parent, so passes repeat until one adds nothing. With
    // 30 (child of 20) listed before 20 (child of this process), the first pass adds 20, the
    // second 30 and the third ends the loop.
    while (grew) {
        grew = false;
        for (int pid : all) {
            int ppid = parent_of(pid);
            bool in_tree = false, known = false;
            for (int t : tree) {
                in_tree = in_tree || t == ppid;
                known = known || t == pid;
            }
            // Without the check for known ones a process would be added on every pass, and the
            // loop would not end.
            if (in_tree && !known) {
                tree.push_back(pid);
                grew = true;
            }
        }
    }
    // PSS splits a shared page among the processes that map it, so adding the figures doesn't
    // count shared memory several times over.
    long total = 0;
    for (int pid : tree) {
        total += pss_of(pid);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    int pages = argc > 1 ? std::atoi(argv[1]) : 100;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    if (!platform::ui_init()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    theApp.PrepareProfiles();
    std::string dir = platform::temp_folder();
    std::string file = dir + "/churn.html";
    platform::write_file_atomic(
        file, "<!doctype html><meta charset=utf-8><title>页</title>" + std::string(2000, 'x'));
    theApp.m_strStartURL = "file://" + file;
    auto frame = std::make_unique<CMainFrame>();
    theApp.m_pMainWnd = frame.get();
    frame->LoadFrame();
    frame->show_window(true);
    platform::run_for(3000);
    platform::trim_working_set();
    long start = tree_pss();
    // The number of helpers that the wait after closing has to come back down to.
    int helpers = child_processes();
    std::printf("start: heap in use %zu KiB\n", mallinfo2().uordblks / 1024);

    // Later rounds tell memory that one-time start-up of pages keeps (caches,
    // fonts, the shared engine processes) from memory each page leaks.
    for (int round = 1; round <= rounds; ++round) {
        for (int i = 0; i < pages; ++i) {
            // The query makes every address different: with 100 pages, round 1 uses 100 to 199 and
            // round 2 uses 200 to 299.
            std::string url = "file://" + file + "?" + std::to_string(round * pages + i);
            // The message carries a pointer to a local string, valid only until this turn of the
            // loop ends.
            platform::send_message(frame.get(), WM_OPEN_ADDRESS,
                                   reinterpret_cast<platform::WParam>(&url), kOpenNewPage);
            platform::run_for(30);
        }
        platform::run_for(3000);
        long open = tree_pss();
        // One view stays open, so the figure after closing still includes it.
        while (frame->m_arrViews.size() > 1) {
            frame->window_proc(WM_COMMAND, ID_CLOSE_TAB, 0);
            platform::run_for(10);
        }
        wait_for_children(helpers);
        long closed = tree_pss();
        std::printf(
            "round %d, pages=%d PSS KiB: after start %ld, with pages open %ld, after closing %ld "
            "(difference to start %+ld); heap in use %zu KiB\n",
            round, pages, start, open, closed, closed - start, mallinfo2().uordblks / 1024);
    }
    // Flushed by hand, so the results don't depend on how the process is ended below.
    std::fflush(stdout);
    platform::terminate_process(0);
}
