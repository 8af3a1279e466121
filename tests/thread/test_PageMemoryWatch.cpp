// The page memory watch against real child processes that allocate: named
// as page processes or as something else, started directly or behind two
// launchers as the sandbox starts them, each measured by the peak the kernel
// reports when it is waited for.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/core/PageMemoryWatch.h"
#include "tests/support/core/Wait.h"

using platform::PageMemoryWatch;

namespace {

constexpr char kPageName[] = "tarnel-page";
constexpr char kLauncherName[] = "tarnel-launch";
constexpr char kOtherName[] = "tarnel-other";
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kLimit = 128 * kMiB;
// What a process allocates when nothing ends it.
constexpr std::uint64_t kUnbounded = 1024 * kMiB;

// Resident memory made at once, as a page's buffers are when written.
void allocate(std::uint64_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) {
        ::_exit(3);
    }
}

// Allocates up to `total` in steps of 8 MiB every 4 ms (2 GiB a second).
void allocate_paced(std::uint64_t total) {
    const timespec pause{0, 4'000'000};
    for (std::uint64_t done = 0; done < total; done += 8 * kMiB) {
        allocate(8 * kMiB);
        ::nanosleep(&pause, nullptr);
    }
}

// A child process under `name`; it runs `body` and ends with what it returns.
pid_t start(const char* name, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_NAME, name);
        ::_exit(body());
    }
    return pid;
}

// Waits for a child; its peak resident size in KiB covers the descendants it
// waited for.
struct Ended {
    int status = 0;
    long peak_kib = 0;
};

Ended wait_for(pid_t pid) {
    Ended e;
    rusage ru{};
    if (::wait4(pid, &e.status, 0, &ru) == pid) {
        e.peak_kib = ru.ru_maxrss;
    }
    return e;
}

bool ended_by_kill(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs `body` as the last of two launchers, as the sandbox's launcher
// starts a program in two steps; each launcher ends with 9 when the one
// below it was killed.
int behind_launchers(const char* name, const std::function<int()>& body, int depth = 2) {
    const pid_t child =
        depth > 1 ? start(kLauncherName, [&] { return behind_launchers(name, body, depth - 1); })
                  : start(name, body);
    const Ended e = wait_for(child);
    if (ended_by_kill(e.status)) {
        return 9;
    }
    return WIFEXITED(e.status) ? WEXITSTATUS(e.status) : 1;
}

// A pipe that passes one byte for each process to go on. A waiting
// process gives up after a while, so that none is left behind by a test
// that failed.
struct Signal {
    int fds[2] = {-1, -1};
    Signal() { EXPECT_EQ(::pipe(fds), 0); }
    ~Signal() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    void give(int count = 1) const {
        for (int i = 0; i < count; ++i) {
            [[maybe_unused]] ssize_t n = ::write(fds[1], "x", 1);
        }
    }
    bool take() const {
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        return ::poll(&p, 1, 30'000) == 1 && ::read(fds[0], &c, 1) == 1;
    }
};

struct Watch {
    std::mutex mutex;
    std::vector<pid_t> ended;
    PageMemoryWatch watch{PageMemoryWatch::Options{
        kPageName, {kLauncherName}, kLimit, [this](pid_t pid, std::uint64_t) {
            std::lock_guard<std::mutex> lock(mutex);
            ended.push_back(pid);
        }}};

    std::size_t ends() {
        std::lock_guard<std::mutex> lock(mutex);
        return ended.size();
    }
};

}  // namespace

TEST(PageMemoryWatch, APageProcessPastItsLimitIsEndedCloseToIt) {
    struct Case {
        const char* what;
        bool behind_launchers;
    };
    for (const Case& c : {Case{"started directly", false}, Case{"behind launchers", true}}) {
        SCOPED_TRACE(c.what);
        Watch w;
        const auto hog = [] {
            allocate_paced(kUnbounded);
            return 0;
        };
        const pid_t pid =
            c.behind_launchers
                ? start(kLauncherName, [&] { return behind_launchers(kPageName, hog); })
                : start(kPageName, hog);
        w.watch.expect_page_process();
        const Ended e = wait_for(pid);
        if (c.behind_launchers) {
            ASSERT_TRUE(WIFEXITED(e.status));
            EXPECT_EQ(WEXITSTATUS(e.status), 9) << "the page process behind them was not killed";
        } else {
            EXPECT_TRUE(ended_by_kill(e.status));
        }
        EXPECT_EQ(w.ends(), 1u);
        // It allocates 2 GiB a second: this margin allows the watch to be
        // kept from the CPU for over 100 ms, and is still far below what the
        // process reaches when nothing ends it.
        EXPECT_LT(static_cast<std::uint64_t>(e.peak_kib) * 1024, kLimit + 256 * kMiB);
    }
}

TEST(PageMemoryWatch, OnlyPageProcessesPastTheLimitAreEnded) {
    Watch w;
    Signal allocated;
    Signal go;
    const auto hold = [&](std::uint64_t bytes) {
        return [&, bytes] {
            allocate(bytes);
            allocated.give();
            return go.take() ? 0 : 4;
        };
    };
    // Past the limit but not page processes: another program, and another
    // program that a launcher started.
    std::vector<pid_t> spared = {
        start(kOtherName, hold(2 * kLimit)),
        start(kLauncherName, [&] { return behind_launchers(kOtherName, hold(2 * kLimit)); }),
        // A page process under the limit.
        start(kPageName, hold(kLimit / 4)),
    };
    for (std::size_t i = 0; i < spared.size(); ++i) {
        ASSERT_TRUE(allocated.take());
    }
    // This one passes the limit after the others were there, so it is
    // ended only after the watch has found and measured them.
    const pid_t hog = start(kPageName, [] {
        allocate_paced(kUnbounded);
        return 0;
    });
    w.watch.expect_page_process();
    EXPECT_TRUE(ended_by_kill(wait_for(hog).status));
    go.give(static_cast<int>(spared.size()));
    for (pid_t pid : spared) {
        const Ended e = wait_for(pid);
        EXPECT_TRUE(WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0) << "status " << e.status;
    }
    EXPECT_EQ(w.ends(), 1u);
}

TEST(PageMemoryWatch, ProcessesThatEndAreNoLongerWatched) {
    Watch w;
    Signal go;
    const pid_t pid = start(kPageName, [&] { return go.take() ? 0 : 4; });
    w.watch.expect_page_process();
    const auto watched = [&] {
        const std::vector<pid_t> pages = w.watch.watched();
        return std::find(pages.begin(), pages.end(), pid) != pages.end();
    };
    EXPECT_TRUE(test_support::wait_until(watched));
    go.give();
    EXPECT_EQ(wait_for(pid).status, 0);
    EXPECT_TRUE(test_support::wait_until([&] { return !watched(); }));
    EXPECT_EQ(w.ends(), 0u);
}
