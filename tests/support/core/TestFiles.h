#pragma once
// File helpers for tests: a fresh folder in the test's private root, and a
// file-size limit that makes writes fail part way (tests run as root, so
// permissions cannot).
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace test_support {

// A new folder "<root>/<stem>.XXXXXX" under the private test root (or the
// system's temporary folder); "" when it cannot be made.
inline std::string make_test_folder(const std::string& stem) {
    const char* root = std::getenv("TARNEL_TEST_ROOT");
    std::string base = root != nullptr && root[0] != '\0'
                           ? std::string(root)
                           : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/" + stem + ".XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// The whole file, or "" when it cannot be read.
inline std::string read_test_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file with these bytes.
inline void write_test_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// While alive, no file of the process may grow past `bytes`; a write past
// it fails instead of raising a signal.
class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0 &&
              (old_.rlim_cur == RLIM_INFINITY || old_.rlim_cur >= 2 * bytes);
        if (!ok_) {
            return;
        }
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        if (old_handler_ != SIG_ERR) {
            ::signal(SIGXFSZ, old_handler_);
        }
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    // False when the limit could not be set (then nothing was changed).
    bool ok() const { return ok_; }

  private:
    rlimit old_{};
    sighandler_t old_handler_ = SIG_ERR;
    bool ok_ = false;
};

// Bytes this process has read through read() and its kin so far
// (/proc/self/io), or -1 when the system does not tell.
inline long long bytes_read_so_far() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = -1;
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    return -1;
}

// Waits until the file's times lie before the current tick of the clock the
// kernel stamps files with, as they do for any file not changed just now.
// False when the file is missing or this takes more than two seconds.
inline bool wait_until_file_settled(const std::string& path) {
    auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < give_up) {
        struct stat st {};
        timespec now{};
        if (::stat(path.c_str(), &st) != 0) {
            return false;
        }
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (std::max(ns(st.st_mtim), ns(st.st_ctim)) < ns(now)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace test_support
