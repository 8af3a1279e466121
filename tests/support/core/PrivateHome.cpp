// Every test binary refuses to run its tests outside the isolation wrapper:
// the code under test writes profiles, registry files, icons and a history
// database below HOME, and a test run by hand must never reach the real one.
// Listing the tests (test discovery) runs no test and stays allowed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// True when `inner` is `outer` or lies below it, both resolved.
bool lies_under(const std::string& inner, const std::string& outer) {
    std::error_code ec;
    const auto in = std::filesystem::weakly_canonical(inner, ec);
    const auto out = std::filesystem::weakly_canonical(outer, ec);
    if (ec || out.empty() || out == out.root_path()) {
        return false;
    }
    auto i = in.begin();
    for (auto o = out.begin(); o != out.end(); ++o, ++i) {
        if (i == in.end() || *i != *o) {
            return false;
        }
    }
    return true;
}

class PrivateHome : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* root = std::getenv("TARNEL_TEST_ROOT");
        const char* home = std::getenv("HOME");
        if (root && home && *root && lies_under(home, root)) {
            return;
        }
        std::fprintf(stderr,
                     "These tests write below HOME and run only in a private one: start them "
                     "through CTest or tests/support/isolate.sh (TARNEL_TEST_ROOT=%s, HOME=%s).\n",
                     root ? root : "(unset)", home ? home : "(unset)");
        std::fflush(stderr);
        std::_Exit(2);
    }
};

[[maybe_unused]] ::testing::Environment* const kPrivateHome =
    ::testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace
