#pragma once
// Ends any page process of this browser whose resident memory reaches a
// limit, from a thread of its own, however fast the page allocates.
//
// The engine's own memory watch runs on the page's main thread, between
// tasks: a script that allocates in one long loop is never stopped by it,
// and even between tasks it looks only once a second. The kernel offers
// no per-process limit that fits either: the page processes reserve tens
// of gigabytes of address space they never touch, so RLIMIT_AS and
// RLIMIT_DATA cannot tell a hog from a page, and a memory cgroup of its
// own for each page process is only open to an unprivileged program where
// the desktop delegates one. So this watch samples each page process's
// resident size (a read of /proc/PID/statm) and schedules its next look no
// later than the process could reach the limit writing at kTopRate; a
// process past the limit gets SIGKILL through a pidfd taken after its start
// time was checked, so that it cannot hit another process that reused the
// number. It holds no descriptor between looks: a browser with hundreds of
// pages would otherwise run short of them.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class PageMemoryWatch {
  public:
    // A page writing faster than this (bytes a millisecond) may pass the
    // limit by what it writes within one look: eight of the engine's
    // workers filling fresh buffers on a 15-core machine reached 18 MiB a
    // millisecond, and one page thread 3.
    static constexpr std::uint64_t kTopRate = std::uint64_t{32} << 20;
    // The longest rest between two looks at a process.
    static constexpr std::chrono::milliseconds kLongestRest{250};
    // The shortest rest, for a process close to its limit.
    static constexpr std::chrono::milliseconds kShortestRest{1};
    // New processes are looked for when one is expected, and this often
    // besides, for any started without a word.
    static constexpr std::chrono::milliseconds kSearchRest{1000};

    struct Options {
        // The process name (as the kernel keeps it, at most 15 bytes) of
        // the processes watched.
        std::string page_name;
        // Names of processes between this one and the page processes (the
        // sandbox's launchers); a child of any other name is not looked into.
        std::vector<std::string> launcher_names;
        std::uint64_t limit_bytes = 0;
        // Called on the watch's thread after a process was ended, with the
        // resident size it was found at.
        std::function<void(pid_t, std::uint64_t)> on_ended;
    };

    // Starts watching the descendants of this process.
    explicit PageMemoryWatch(Options options);
    ~PageMemoryWatch();
    PageMemoryWatch(const PageMemoryWatch&) = delete;
    PageMemoryWatch& operator=(const PageMemoryWatch&) = delete;

    // A page process is about to start or has just started: look for new
    // processes at once and then often, until one shows up.
    void expect_page_process();

    // The page processes being watched (for tests).
    std::vector<pid_t> watched() const;

  private:
    using Clock = std::chrono::steady_clock;

    // A descendant seen, known by its number and start time together, since
    // a number alone may come back for a later process.
    struct Node {
        enum class Kind { Pending, Launcher, Page, Other };
        Kind kind = Kind::Pending;
        unsigned long long start_time = 0;
        // A launcher is settled once a child of it is more than a launcher
        // about to start its program; its children are then known.
        bool settled = false;
        std::vector<pid_t> children;
        bool ended = false;
        bool gone = false;
        // Whether the last search came by it.
        bool reached = false;
        Clock::time_point next_look{};
    };

    void run();
    void look_for_processes(Clock::time_point now);
    bool visit(pid_t pid, pid_t parent, const std::string& parent_name, Clock::time_point now);
    void reach(pid_t pid);
    void classify(Node& node, const std::string& name, const std::string& parent_name,
                  Clock::time_point now);
    void look_at(pid_t pid, Node& node, Clock::time_point now);
    void publish();

    const Options options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Both under mutex_: the start of the process is looked for from when
    // it was announced (in the kernel's ticks since boot, as processes'
    // start times are given).
    bool stopping_ = false;
    std::vector<unsigned long long> announced_;
    // The rest is the watch's thread's own: the announced processes not
    // found yet, and until when they are looked for often.
    std::deque<unsigned long long> awaited_;
    Clock::time_point expect_until_{};
    Clock::time_point next_search_{};
    std::map<pid_t, Node> nodes_;
    std::vector<pid_t> watched_;  // under mutex_
    std::thread thread_;
};

}  // namespace platform
