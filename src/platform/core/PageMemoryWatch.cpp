#include "platform/core/PageMemoryWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

int open_pidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool kill_through(int pidfd) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
}

bool has_exited(int pidfd) {
    pollfd p{pidfd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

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

// The parent and the name of `pid`, from its stat line; false once it is
// gone. The name sits in parentheses and may itself hold any byte.
bool parent_and_name(pid_t pid, pid_t& parent, std::string& name) {
    const std::string stat = read_proc(proc_path(pid, "stat"));
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) {
        return false;
    }
    name = stat.substr(open + 1, close - open - 1);
    parent = static_cast<pid_t>(ppid);
    return true;
}

// The resident size from an open statm file; 0 once the process is gone
// (its file then fails to read rather than show another process).
std::uint64_t resident_bytes(int statm_fd) {
    static const std::uint64_t page_size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    char buf[128];
    const ssize_t n = ::pread(statm_fd, buf, sizeof buf - 1, 0);
    if (n <= 0) {
        return 0;
    }
    buf[n] = '\0';
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (std::sscanf(buf, "%llu %llu", &size, &resident) != 2) {
        return 0;
    }
    return resident * page_size;
}

}  // namespace

PageMemoryWatch::PageMemoryWatch(Options options)
    : options_(std::move(options)),
      epoll_fd_(::epoll_create1(EPOLL_CLOEXEC)),
      wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (epoll_fd_ < 0 || wake_fd_ < 0 || options_.limit_bytes == 0) {
        return;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_fd_;
    if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev) != 0) {
        return;
    }
    thread_ = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "PageMemoryWatch");
        run();
    });
}

PageMemoryWatch::~PageMemoryWatch() {
    stopping_ = true;
    expect_page_process();
    if (thread_.joinable()) {
        thread_.join();
    }
    for (auto& [pid, node] : nodes_) {
        close_node(node);
    }
    for (int fd : {epoll_fd_, wake_fd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void PageMemoryWatch::expect_page_process() {
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
    }
}

std::vector<pid_t> PageMemoryWatch::watched() const {
    std::lock_guard<std::mutex> lock(watched_mutex_);
    return watched_;
}

void PageMemoryWatch::run() {
    epoll_event events[16];
    for (;;) {
        auto now = Clock::now();
        if (now >= next_search_) {
            look_for_processes(now);
            next_search_ = now + (now < expect_until_ ? kExpectingRest : kSearchRest);
        }
        Clock::time_point next = next_search_;
        for (auto& [pid, node] : nodes_) {
            if (node.kind != Node::Kind::Page || node.ended) {
                continue;
            }
            // A look made early only moves the next one nearer.
            if (node.next_look <= now + kGather) {
                look_at(node, now);
            }
            next = std::min(next, node.next_look);
        }
        now = Clock::now();
        const auto rest = next > now ? next - now : Clock::duration::zero();
        // Rounded up, so that a look is never made before it is due.
        const auto rest_ms = std::chrono::ceil<std::chrono::milliseconds>(rest).count();
        const int n = ::epoll_wait(epoll_fd_, events, 16, static_cast<int>(rest_ms));
        for (int i = 0; i < n; ++i) {
            if (events[i].data.fd != wake_fd_) {
                forget(events[i].data.fd);
                continue;
            }
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t r = ::read(wake_fd_, &count, sizeof count);
            if (stopping_) {
                return;
            }
            expect_until_ = Clock::now() + kExpectingFor;
            next_search_ = Clock::now();
        }
    }
}

void PageMemoryWatch::look_for_processes(Clock::time_point now) {
    found_page_ = false;
    const pid_t self = ::getpid();
    pid_t parent = 0;
    std::string name;
    if (!parent_and_name(self, parent, name)) {
        return;
    }
    for (pid_t child : children_of(self)) {
        visit(child, self, name, now);
    }
    publish();
    // The process expected has come: back to the slower search.
    if (found_page_) {
        expect_until_ = now;
    }
}

// Follows `pid`, a child of `parent`, into the launchers down to the
// processes they start. True once the branch is known to its end.
bool PageMemoryWatch::visit(pid_t pid, pid_t parent, const std::string& parent_name,
                            Clock::time_point now) {
    auto it = nodes_.find(pid);
    if (it != nodes_.end() && has_exited(it->second.pidfd)) {
        forget(it->second.pidfd);
        it = nodes_.end();
    }
    pid_t actual = 0;
    std::string name;
    if (it == nodes_.end()) {
        const int pidfd = open_pidfd(pid);
        if (pidfd < 0) {
            return false;
        }
        // The number read from the list may have been reused in between:
        // the process held is the one meant only if it is still the child.
        if (!parent_and_name(pid, actual, name) || actual != parent) {
            ::close(pidfd);
            return false;
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = pidfd;
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, pidfd, &ev);
        Node node;
        node.pid = pid;
        node.pidfd = pidfd;
        it = nodes_.emplace(pid, node).first;
        classify(pid, it->second, name, parent_name, now);
    } else if (it->second.kind == Node::Kind::Pending ||
               (it->second.kind == Node::Kind::Launcher && !it->second.settled)) {
        if (parent_and_name(pid, actual, name)) {
            classify(pid, it->second, name, parent_name, now);
        }
    }
    Node& node = it->second;
    switch (node.kind) {
        case Node::Kind::Pending:
            return false;
        case Node::Kind::Page:
        case Node::Kind::Other:
            return true;
        case Node::Kind::Launcher:
            break;
    }
    if (!node.settled) {
        bool known = false;
        for (pid_t child : children_of(pid)) {
            known = visit(child, pid, name, now) || known;
        }
        node.settled = known;
    }
    return node.settled;
}

// Tells a process by its name. A child that still bears its parent's name
// has not started its own program yet (and a launcher's child is then a
// launcher too), so it is named again at every search until it has.
void PageMemoryWatch::classify(pid_t pid, Node& node, const std::string& name,
                               const std::string& parent_name, Clock::time_point now) {
    if (name == options_.page_name) {
        node.kind = Node::Kind::Page;
        node.next_look = now;
        node.statm_fd = ::open(proc_path(pid, "statm").c_str(), O_RDONLY | O_CLOEXEC);
        found_page_ = true;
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
void PageMemoryWatch::look_at(Node& node, Clock::time_point now) {
    const std::uint64_t resident = node.statm_fd >= 0 ? resident_bytes(node.statm_fd) : 0;
    if (resident >= options_.limit_bytes) {
        // Once only: a process that cannot be signalled is not asked again.
        node.ended = true;
        if (kill_through(node.pidfd) && options_.on_ended) {
            options_.on_ended(node.pid, resident);
        }
        return;
    }
    const auto room_ms = static_cast<long long>((options_.limit_bytes - resident) / kTopRate);
    const auto rest = std::chrono::milliseconds(
        std::clamp<long long>(room_ms, kShortestRest.count(), kLongestRest.count()));
    node.next_look = now + rest;
}

void PageMemoryWatch::forget(int pidfd) {
    for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
        if (it->second.pidfd == pidfd) {
            ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, pidfd, nullptr);
            close_node(it->second);
            nodes_.erase(it);
            publish();
            return;
        }
    }
}

void PageMemoryWatch::close_node(Node& node) {
    for (int fd : {node.pidfd, node.statm_fd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void PageMemoryWatch::publish() {
    std::vector<pid_t> pages;
    for (const auto& [pid, node] : nodes_) {
        if (node.kind == Node::Kind::Page && !node.ended) {
            pages.push_back(pid);
        }
    }
    std::lock_guard<std::mutex> lock(watched_mutex_);
    watched_ = std::move(pages);
}

}  // namespace platform
