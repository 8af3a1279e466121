#pragma once
// What a piece of code asks of the kernel, seen from outside: the code runs
// in a child process traced with ptrace(2), and the renames, links and
// syncs it makes are recorded with the names they act on and their results,
// in the order they happened. What a power cut may lose is decided by these
// calls and nothing else, so a test can hold the code to them without a
// power cut. Only the child's first thread is traced.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct SyscallEvent {
    enum class Kind {
        Rename,  // a rename; `path` is the new name
        Link,    // a hard link; `path` is the new name
        Sync,    // fsync or fdatasync; `path` is what the descriptor names
    };
    Kind kind;
    std::string path;
    long long result = 0;
};

namespace syscall_trace_detail {

inline std::string read_string(pid_t pid, std::uint64_t address) {
    std::string text;
    const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0) {
        return text;
    }
    char c = 0;
    while (text.size() < PATH_MAX &&
           ::pread(mem, &c, 1, static_cast<off_t>(address + text.size())) == 1 && c != '\0') {
        text += c;
    }
    ::close(mem);
    return text;
}

inline std::string descriptor_name(pid_t pid, std::uint64_t fd) {
    char buf[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// The event a system call makes, or nothing for calls not recorded.
inline std::optional<SyscallEvent> event_of(pid_t pid, const __ptrace_syscall_info& info) {
    const auto* args = info.entry.args;
    switch (info.entry.nr) {
#ifdef SYS_rename
        case SYS_rename:
            return SyscallEvent{SyscallEvent::Kind::Rename, read_string(pid, args[1])};
#endif
        case SYS_renameat:
        case SYS_renameat2:
            return SyscallEvent{SyscallEvent::Kind::Rename, read_string(pid, args[3])};
#ifdef SYS_link
        case SYS_link:
            return SyscallEvent{SyscallEvent::Kind::Link, read_string(pid, args[1])};
#endif
        case SYS_linkat:
            return SyscallEvent{SyscallEvent::Kind::Link, read_string(pid, args[3])};
        case SYS_fsync:
        case SYS_fdatasync:
            return SyscallEvent{SyscallEvent::Kind::Sync, descriptor_name(pid, args[0])};
        default:
            return std::nullopt;
    }
}

}  // namespace syscall_trace_detail

// Runs `run` in a traced child and returns the recorded calls; nothing when
// the child could not be traced or did not end normally.
inline std::optional<std::vector<SyscallEvent>> trace_syscalls(const std::function<void()>& run) {
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(90);
        }
        ::raise(SIGSTOP);
        run();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        return std::nullopt;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    std::vector<SyscallEvent> events;
    std::optional<SyscallEvent> pending;
    int signal = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(signal)) != 0) {
            break;
        }
        signal = 0;
        if (::waitpid(child, &status, 0) != child) {
            return std::nullopt;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        if (!WIFSTOPPED(status)) {
            continue;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // A signal of the child's own goes on to it.
            signal = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) <=
            0) {
            continue;
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            pending = syscall_trace_detail::event_of(child, info);
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && pending) {
            pending->result = info.exit.rval;
            events.push_back(std::move(*pending));
            pending.reset();
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return events;
}

}  // namespace test_support
