#pragma once
// File helpers for tests: a fresh folder in the test's private root, whole
// files read and written as bytes, the fixtures under tests/data, and a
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
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// The private root the isolation wrapper made for this run (or the system's
// temporary folder).
inline std::string test_root() {
    const char* root = std::getenv("TARNEL_TEST_ROOT");
    return root != nullptr && root[0] != '\0' ? std::string(root)
                                              : std::filesystem::temp_directory_path().string();
}

// A new folder "<root>/<stem>.XXXXXX" under the private test root; "" when
// it cannot be made.
inline std::string make_test_folder(const std::string& stem) {
    std::string pattern = test_root() + "/" + stem + ".XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// A folder of the test's own, removed with everything in it at the end of
// its scope.
class TestFolder {
  public:
    explicit TestFolder(const std::string& stem) : path_(make_test_folder(stem)) {}
    ~TestFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    // "" when the folder could not be made.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The whole file as bytes; "" when it cannot be read.
inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with `bytes`, written plainly (the tests' own writes
// must not go through the code under test).
inline bool write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return static_cast<bool>(out);
}

#ifdef TARNEL_TEST_DATA
// A fixture file under tests/data, by its path there ("icons/red16.ico").
inline std::string data_file(const std::string& name) {
    return read_bytes(std::string(TARNEL_TEST_DATA) + "/" + name);
}
#endif

// The names in a folder, sorted; empty when it cannot be read.
inline std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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
