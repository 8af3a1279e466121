#include "tests/fuzz/FuzzHome.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/Files.h"

namespace fuzz {

namespace {

// Memory when the system has a memory file system: every write of a store
// ends in fsync, which on a disk would bound the executions per second.
std::string base_folder() {
    if (const char* base = std::getenv("TARNEL_FUZZ_TMP"); base && *base) {
        return base;
    }
    if (std::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

std::string make_home() {
    std::string pattern = base_folder() + "/tarnel-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    for (const char* sub : {"/config", "/cache", "/data", "/tmp"}) {
        std::filesystem::create_directory(pattern + sub);
    }
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (pattern + "/config-dirs").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (pattern + "/data-dirs").c_str(), 1);
    ::setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
    // The folder goes with the process, also when libFuzzer ends it with
    // exit() after a time limit; a crash leaves it for the report.
    static std::string remove_at_exit = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(remove_at_exit, ignored);
    });
    return pattern;
}

}  // namespace

const std::string& home() {
    static const std::string folder = make_home();
    return folder;
}

void put_file(const std::string& path, std::string_view bytes) {
    if (!platform::write_file_atomic(path, std::string(bytes))) {
        fail("the fixture file could not be written", path);
    }
}

void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  detail (%zu bytes): ", detail.size());
        for (unsigned char c : detail) {
            if (c >= 0x20 && c < 0x7f && c != '\\') {
                std::fputc(c, stderr);
            } else {
                std::fprintf(stderr, "\\x%02x", c);
            }
        }
        std::fputc('\n', stderr);
    }
    std::abort();
}

}  // namespace fuzz
