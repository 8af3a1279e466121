#include "platform/core/PageMemoryWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// While a page process is expected, new processes are looked for this
// often, for at most this long.
constexpr std::chrono::milliseconds kExpectingRest{5};
constexpr std::chrono::milliseconds kExpectingFor{2000};
// Looks due this soon are made together, so that idle pages wake the
// thread a few times a second rather than once each.
constexpr std::chrono::milliseconds kGather{20};

// A small file of /proc, whole; empty when it cannot be read.
std::string read_proc(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return out;
    }
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(fd);
    return out;
}

std::string proc_path(pid_t pid, const char* leaf) {
    return "/proc/" + std::to_string(pid) + "/" + leaf;
}

// The children of every thread of `pid`: a child belongs to the thread that
// started it.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> out;
    const std::string tasks = proc_path(pid, "task");
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) {
        return out;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') {
            continue;
        }
        const std::string list = read_proc(tasks + "/" + e->d_name + "/children");
        const char* p = list.c_str();
        char* end = nullptr;
        for (long child = std::strtol(p, &end, 10); end != p; child = std::strtol(p, &end, 10)) {
            out.push_back(static_cast<pid_t>(child));
            p = end;
        }
    }
    ::closedir(dir);
    return out;
}

// What the stat line of `pid` tells: its parent, its name and its start
// time; false once it is gone. The name sits in parentheses and may itself
// hold any byte.
struct ProcessStat {
    pid_t parent = 0;
    std::string name;
    unsigned long long start_time = 0;
};

bool read_stat(pid_t pid, ProcessStat& out) {
    const std::string stat = read_proc(proc_path(pid, "stat"));
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    // After the name: state, parent, then 17 fields up to the start time.
    int parent = 0;
    unsigned long long start = 0;
    if (std::sscanf(stat.c_str() + close + 1,
                    " %*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d "
                    "%llu",
                    &parent, &start) != 2) {
        return false;
    }
    out.parent = static_cast<pid_t>(parent);
    out.name = stat.substr(open + 1, close - open - 1);
    out.start_time = start;
    return true;
}

// Ends `pid` if it is still the process that started at `start_time`.
// The pidfd is taken first: a number checked afterwards cannot have moved
// on to another process without the start time showing it.
bool kill_if_same(pid_t pid, unsigned long long start_time) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        return false;
    }
    ProcessStat now;
    const bool same = read_stat(pid, now) && now.start_time == start_time;
    const bool killed = same && ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
    ::close(pidfd);
    return killed;
}

// The resident size of `pid`, or false once it is gone. It is read many
// times a second for every page: one open, one read, no allocation.
bool resident_bytes(pid_t pid, std::uint64_t& bytes) {
    static const std::uint64_t page_size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) {
        return false;
    }
    buf[n] = '\0';
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (std::sscanf(buf, "%llu %llu", &size, &resident) != 2) {
        return false;
    }
    bytes = resident * page_size;
    return true;
}

// The kernel's clock of process start times: ticks since boot, sleep
// included.
unsigned long long boot_ticks() {
    static const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<unsigned long long>(now.tv_sec) *
               static_cast<unsigned long long>(ticks_per_second) +
           static_cast<unsigned long long>(now.tv_nsec) /
               (1'000'000'000 / static_cast<unsigned long long>(ticks_per_second));
}

}  // namespace

PageMemoryWatch::PageMemoryWatch(Options options) : options_(std::move(options)) {
    if (options_.limit_bytes == 0) {
        return;
    }
    thread_ = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "PageMemoryWatch");
        run();
    });
}

PageMemoryWatch::~PageMemoryWatch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PageMemoryWatch::expect_page_process() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        announced_.push_back(boot_ticks());
    }
    wake_.notify_all();
}

std::vector<pid_t> PageMemoryWatch::watched() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return watched_;
}

void PageMemoryWatch::run() {
    for (;;) {
        auto now = Clock::now();
        if (now >= next_search_) {
            look_for_processes(now);
            next_search_ = now + (now < expect_until_ ? kExpectingRest : kSearchRest);
        }
        Clock::time_point next = next_search_;
        bool gone = false;
        for (auto& [pid, node] : nodes_) {
            if (node.kind != Node::Kind::Page || node.ended) {
                continue;
            }
            // A look made early only moves the next one nearer.
            if (node.next_look <= now + kGather) {
                look_at(pid, node, now);
                gone = gone || node.gone;
            }
            next = std::min(next, node.next_look);
        }
        if (gone) {
            std::erase_if(nodes_, [](const auto& entry) { return entry.second.gone; });
            publish();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_until(lock, next, [this] { return stopping_ || !announced_.empty(); });
        if (stopping_) {
            return;
        }
        if (!announced_.empty()) {
            awaited_.insert(awaited_.end(), announced_.begin(), announced_.end());
            announced_.clear();
            expect_until_ = Clock::now() + kExpectingFor;
            next_search_ = Clock::now();
        }
    }
}

void PageMemoryWatch::look_for_processes(Clock::time_point now) {
    for (auto& [pid, node] : nodes_) {
        node.reached = false;
    }
    const pid_t self = ::getpid();
    ProcessStat own;
    if (read_stat(self, own)) {
        for (pid_t child : children_of(self)) {
            visit(child, self, own.name, now);
        }
    }
    // What the search did not come by has ended.
    std::erase_if(nodes_, [](const auto& entry) { return !entry.second.reached; });
    publish();
    // Every process announced has come, or the wait for them is over: back
    // to the slower search.
    if (awaited_.empty() || now >= expect_until_) {
        awaited_.clear();
        expect_until_ = now;
    }
}

// Follows `pid`, a child of `parent`, into the launchers down to the
// processes they start. True once the branch is known to its end.
bool PageMemoryWatch::visit(pid_t pid, pid_t parent, const std::string& parent_name,
                            Clock::time_point now) {
    ProcessStat stat;
    if (!read_stat(pid, stat) || stat.parent != parent) {
        return false;
    }
    auto it = nodes_.find(pid);
    if (it != nodes_.end() && it->second.start_time != stat.start_time) {
        nodes_.erase(it);
        it = nodes_.end();
    }
    if (it == nodes_.end()) {
        Node node;
        node.start_time = stat.start_time;
        it = nodes_.emplace(pid, node).first;
        classify(it->second, stat.name, parent_name, now);
    } else if (it->second.kind == Node::Kind::Pending ||
               (it->second.kind == Node::Kind::Launcher && !it->second.settled)) {
        classify(it->second, stat.name, parent_name, now);
    }
    Node& node = it->second;
    node.reached = true;
    switch (node.kind) {
        case Node::Kind::Pending:
            return false;
        case Node::Kind::Page:
        case Node::Kind::Other:
            return true;
        case Node::Kind::Launcher:
            break;
    }
    if (node.settled) {
        // Its children end before it does: they are still there.
        for (pid_t child : node.children) {
            reach(child);
        }
        return true;
    }
    node.children = children_of(pid);
    bool known = false;
    for (pid_t child : node.children) {
        known = visit(child, pid, stat.name, now) || known;
    }
    node.settled = known;
    return known;
}

void PageMemoryWatch::reach(pid_t pid) {
    const auto it = nodes_.find(pid);
    if (it == nodes_.end()) {
        return;
    }
    it->second.reached = true;
    for (pid_t child : it->second.children) {
        reach(child);
    }
}

// Tells a process by its name. A child that still bears its parent's name
// has not started its own program yet (and a launcher's child is then a
// launcher too), so it is named again at every search until it has.
void PageMemoryWatch::classify(Node& node, const std::string& name, const std::string& parent_name,
                               Clock::time_point now) {
    if (name == options_.page_name) {
        node.kind = Node::Kind::Page;
        node.next_look = now;
        // Only a process started since it was announced is the one awaited:
        // an older one found now must not end the wait for it.
        if (!awaited_.empty() && node.start_time >= awaited_.front()) {
            awaited_.pop_front();
        }
    } else if (std::find(options_.launcher_names.begin(), options_.launcher_names.end(), name) !=
               options_.launcher_names.end()) {
        node.kind = Node::Kind::Launcher;
    } else if (name == parent_name) {
        node.kind = Node::Kind::Pending;
    } else {
        node.kind = Node::Kind::Other;
    }
}

// Measures a page process, ends it past the limit, and sets its next look
// no later than it could get there.
void PageMemoryWatch::look_at(pid_t pid, Node& node, Clock::time_point now) {
    std::uint64_t resident = 0;
    if (!resident_bytes(pid, resident)) {
        node.gone = true;
        return;
    }
    if (resident >= options_.limit_bytes) {
        // Once only: a process that cannot be signalled is not asked again.
        node.ended = true;
        if (kill_if_same(pid, node.start_time) && options_.on_ended) {
            options_.on_ended(pid, resident);
        }
        return;
    }
    const auto room_ms = static_cast<long long>((options_.limit_bytes - resident) / kTopRate);
    const auto rest = std::chrono::milliseconds(
        std::clamp<long long>(room_ms, kShortestRest.count(), kLongestRest.count()));
    node.next_look = now + rest;
}

void PageMemoryWatch::publish() {
    std::vector<pid_t> pages;
    for (const auto& [pid, node] : nodes_) {
        if (node.kind == Node::Kind::Page && !node.ended) {
            pages.push_back(pid);
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    watched_ = std::move(pages);
}

}  // namespace platform
