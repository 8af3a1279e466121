#pragma once
// File helpers for tests: a fresh folder in the test's private root, and a
// file-size limit that makes writes fail part way (tests run as root, so
// permissions cannot).
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace test_support
