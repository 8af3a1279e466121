#pragma once
// Runs the test as an ordinary user while alive, when it runs as root (as CI
// does): the update refuses to start a package as root, so a test of a
// package that runs must not be root. The test's private root is handed to
// that user first, so the test keeps its HOME and folders; the way back to
// root stays open through the saved user id, and is taken at the end, when
// the private root is handed back.
#include <ftw.h>
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/core/TestFiles.h"

namespace test_support {

class Unprivileged {
  public:
    // The traditional "nobody", present or not in the user database.
    static constexpr uid_t kUid = 65534;
    static constexpr gid_t kGid = 65534;

    Unprivileged() {
        if (::geteuid() != 0) {
            ok_ = true;
            return;
        }
        // Only the isolation wrapper's private root is ever handed over,
        // never a shared temporary folder.
        const char* root = std::getenv("TARNEL_TEST_ROOT");
        if (!root || std::string(root).find("/tarnel-test.") == std::string::npos) {
            return;
        }
        root_ = root;
        if (::nftw(root, to_user, 16, FTW_PHYS) != 0) {
            return;
        }
        dropped_ = ::setgroups(0, nullptr) == 0 && ::setresgid(kGid, kGid, 0) == 0 &&
                   ::setresuid(kUid, kUid, 0) == 0;
        ok_ = dropped_ && ::geteuid() == kUid && ::getuid() == kUid;
    }
    ~Unprivileged() {
        if (dropped_) {
            const gid_t root_group = 0;
            if (::setresuid(0, 0, 0) == 0 && ::setresgid(0, 0, 0) == 0) {
                ::setgroups(1, &root_group);
                ::nftw(root_.c_str(), to_root, 16, FTW_PHYS);
            }
            // A change of user makes the process undumpable, which would
            // stop the leak checker at the end.
            ::prctl(PR_SET_DUMPABLE, 1);
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // False when the test runs as root and could not become the user.
    bool ok() const { return ok_; }

  private:
    static int to_user(const char* path, const struct stat*, int, struct FTW*) {
        return ::lchown(path, kUid, kGid) == 0 ? 0 : -1;
    }
    static int to_root(const char* path, const struct stat*, int, struct FTW*) {
        return ::lchown(path, 0, 0) == 0 ? 0 : -1;
    }

    std::string root_;
    bool ok_ = false;
    bool dropped_ = false;
};

}  // namespace test_support
