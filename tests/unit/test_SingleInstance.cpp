// One browser per profile: the handover message, the socket's name, and a
// later start (a child process here) handing its addresses to the first.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/SingleInstance.h"
#include "platform/window/Ui.h"

#include "tests/support/core/ScopedEnv.h"
#include "tests/support/core/TestFiles.h"

namespace {

using platform::SingleInstance;
using Claim = SingleInstance::Claim;

using Addresses = std::vector<std::string>;

TEST(SingleInstanceMessage, OnlyAWellFormedListOfAddressesIsTaken) {
    // An empty list encodes to the message's fixed start alone, so the cases below can append raw
    // bytes to it without knowing what it consists of.
    const std::string magic = platform::encode_handover({});
    struct Case {
        const char* name;
        std::string message;
        std::optional<Addresses> taken;
    };
    // Each address ends with a NUL byte, which is why text without one counts as cut off and a
    // lone NUL as an empty address. The limit on the count is inclusive: kMaxAddresses pass, one
    // more is refused. An address of kMaxMessage bytes is too large since the start and the end
    // byte come on top.
    const Case cases[] = {
        {"no addresses", magic, Addresses{}},
        {"addresses in order", platform::encode_handover({"http://a/", "中文.html", "-x"}),
         Addresses{"http://a/", "中文.html", "-x"}},
        {"another program's text", std::string("GET / HTTP/1.0\r\n\r\n", 18), std::nullopt},
        {"empty", "", std::nullopt},
        {"cut off before its end", magic + "http://a/", std::nullopt},
        {"an empty address", magic + std::string(1, '\0'), std::nullopt},
        {"broken UTF-8", magic + "\xff\xfe" + std::string(1, '\0'), std::nullopt},
        {"too many addresses",
         platform::encode_handover(Addresses(SingleInstance::kMaxAddresses + 1, "a")),
         std::nullopt},
        {"as many as allowed",
         platform::encode_handover(Addresses(SingleInstance::kMaxAddresses, "a")),
         Addresses(SingleInstance::kMaxAddresses, "a")},
        {"too large", platform::encode_handover({std::string(SingleInstance::kMaxMessage, 'a')}),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts out filled so that a refused message is seen to empty it, not just to
        // leave it alone.
        Addresses out{"left over"};
        EXPECT_EQ(platform::decode_handover(c.message, out), c.taken.has_value());
        EXPECT_EQ(out, c.taken.value_or(Addresses{}));
    }
}

// More addresses than one message holds go in several, in order, each one a
// message the listener takes.
TEST(SingleInstanceMessage, AnyNumberOfAddressesGoesInMessagesThatFit) {
    // Makes n distinct addresses, numbered so that a change of order shows. Shorter ones are
    // padded with x up to length; the max keeps resize from cutting one that is already longer, so
    // a length of 0 leaves them as they are.
    auto numbered = [](std::size_t n, std::size_t length) {
        Addresses list;
        for (std::size_t i = 0; i < n; ++i) {
            std::string a = "http://127.0.0.1/" + std::to_string(i) + "/";
            a.resize(std::max(a.size(), length), 'x');
            list.push_back(a);
        }
        return list;
    };
    constexpr std::size_t kMost = SingleInstance::kMaxAddresses;
    struct Case {
        const char* name;
        Addresses addresses;
        std::vector<std::size_t> sizes;
    };
    // An empty list still gives one batch, of size 0, because a start without addresses has to
    // reach the first browser as well. Five addresses of 409600 bytes split as 2, 2, 1: two fit
    // into a message by their bytes, three do not. An address too long for any message gives no
    // batch at all.
    const Case cases[] = {
        {"none: the home page", {}, {0}},
        {"one", numbered(1, 0), {1}},
        {"as many as one holds", numbered(kMost, 0), {kMost}},
        {"one more", numbered(kMost + 1, 0), {kMost, 1}},
        {"two and a half", numbered(2 * kMost + kMost / 2, 0), {kMost, kMost, kMost / 2}},
        {"long ones, by their bytes", numbered(5, 400 * 1024), {2, 2, 1}},
        {"one too long for any message", numbered(1, SingleInstance::kMaxMessage), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto batches = platform::handover_batches(c.addresses);
        std::vector<std::size_t> sizes;
        Addresses all;
        for (const Addresses& batch : batches) {
            sizes.push_back(batch.size());
            Addresses taken;
            // Each batch has to pass the listener's own decoding, which checks both the count and
            // the size limit.
            EXPECT_TRUE(platform::decode_handover(platform::encode_handover(batch), taken));
            EXPECT_EQ(taken, batch);
            all.insert(all.end(), batch.begin(), batch.end());
        }
        EXPECT_EQ(sizes, c.sizes);
        // No batches means the address could not be sent, so there is nothing to compare with the
        // input.
        if (!batches.empty()) {
            EXPECT_EQ(all, c.addresses);
        }
    }
}

TEST(SingleInstanceSocket, EachProfileHasItsOwnNameInAPrivateRuntimeFolder) {
    const std::string root = test_support::make_test_folder("instance");
    ASSERT_FALSE(root.empty());
    const std::string runtime = root + "/run";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    {
        test_support::ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
        const std::string a = SingleInstance::socket_path_for("/home/a/.config/tarnel");
        // A search from the end that may only match at position 0 is a test for the prefix.
        EXPECT_EQ(a.rfind(runtime + "/", 0), 0u) << a;
        EXPECT_EQ(a, SingleInstance::socket_path_for("/home/a/.config/tarnel"));
        EXPECT_NE(a, SingleInstance::socket_path_for("/home/b/.config/tarnel"));
        // The name is a digest: a long profile path still fits.
        EXPECT_NE(SingleInstance::socket_path_for("/" + std::string(300, 'x')), "");
    }
    // Without a private runtime folder the socket lies in the profile itself.
    const std::string open_runtime = root + "/open";
    ASSERT_EQ(::mkdir(open_runtime.c_str(), 0700), 0);
    // The mode is set with chmod since the umask could have taken bits from the one given to
    // mkdir. Group and others can now read the folder, so it no longer counts as private.
    ASSERT_EQ(::chmod(open_runtime.c_str(), 0755), 0);
    // Three ways to have no usable runtime folder: one open to others, a path that is not
    // absolute, and no variable at all.
    for (const char* value :
         {open_runtime.c_str(), "relative", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(value ? value : "unset");
        test_support::ScopedEnv env("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(SingleInstance::socket_path_for("/p/tarnel"), "/p/tarnel/instance.socket");
        // In the profile folder the path is used as it is, not as a digest. These 217 characters
        // exceed what a Unix socket address can hold, and the answer is an empty path.
        EXPECT_EQ(SingleInstance::socket_path_for("/" + std::string(200, 'x')), "");
    }
}

// Gives each test a folder and socket path of its own. A test forks a later start with start_later
// and passes the process to wait_for, which keeps this process's main loop turning so that a first
// instance living here can answer.
class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = test_support::make_test_folder("instance");
        ASSERT_FALSE(folder_.empty());
        path_ = folder_ + "/instance.socket";
    }

    // A later start in a process of its own; its exit status is its claim.
    pid_t start_later(const Addresses& addresses) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child leaves through _exit, so neither the test framework's exit handlers nor
            // the destructors of objects copied by the fork run in it. A copy of the first
            // instance must not clean up the socket its parent still serves.
            SingleInstance later(path_);
            ::_exit(static_cast<int>(later.claim(addresses)));
        }
        return pid;
    }
    // Runs the main loop until the later start ends; its claim, or nothing.
    static std::optional<Claim> wait_for(pid_t pid) {
        int status = 0;
        // A blocking waitpid would stall both sides: the child waits for an answer that only this
        // loop can give. With WNOHANG the call returns 0 while the child runs and its pid once it
        // has ended.
        bool ended =
            platform::run_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20000);
        // A child that is still running after the wait, or was ended by a signal, has no claim to
        // report.
        if (!ended || !WIFEXITED(status)) {
            return std::nullopt;
        }
        return static_cast<Claim>(WEXITSTATUS(status));
    }

    std::string folder_;
    std::string path_;
};

TEST_F(SingleInstanceTest, LaterStartsHandTheirAddressesToTheFirst) {
    SingleInstance first(path_);
    ASSERT_EQ(first.claim({"http://first/"}), Claim::kFirst);
    std::vector<Addresses> handed;
    // Serving comes after a successful claim; without one serve returns false, as the test of an
    // ended run checks.
    ASSERT_TRUE(first.serve([&](const Addresses& a) { handed.push_back(a); }));

    EXPECT_EQ(wait_for(start_later({"http://127.0.0.1/a", "b c"})), Claim::kHandedOver);
    // A start without addresses is handed over too: the browser opens its
    // home page for it.
    EXPECT_EQ(wait_for(start_later({})), Claim::kHandedOver);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0], (Addresses{"http://127.0.0.1/a", "b c"}));
    EXPECT_EQ(handed[1], Addresses{});

    // Something else writing to the socket is refused and opens nothing.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure is zeroed and the copy leaves out its last byte, so the path stays terminated.
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Five bytes that do not form a handover message. Shutting down the sending side then marks
    // the end of the data while the answer can still be received.
    ASSERT_EQ(::send(fd, "hello", 5, 0), 5);
    ::shutdown(fd, SHUT_WR);
    char answer = 0;
    // The listener runs in this same process, so the read must not block: it is retried between
    // turns of the main loop until the one byte arrives.
    EXPECT_TRUE(
        platform::run_until([&] { return ::recv(fd, &answer, 1, MSG_DONTWAIT) == 1; }, 10000));
    ::close(fd);
    EXPECT_EQ(answer, 'E');
    EXPECT_EQ(handed.size(), 2u);
}

// 250 addresses given to a second start: all open, in order, where more
// than 100 used to be refused whole.
TEST_F(SingleInstanceTest, ALaterStartHandsOverMoreAddressesThanOneMessageHolds) {
    SingleInstance first(path_);
    ASSERT_EQ(first.claim({}), Claim::kFirst);
    Addresses handed;
    int messages = 0;
    // Counts calls apart from addresses, so that the split into messages can be checked as well as
    // the joined list.
    ASSERT_TRUE(first.serve([&](const Addresses& a) {
        ++messages;
        handed.insert(handed.end(), a.begin(), a.end());
    }));
    Addresses given;
    for (int i = 0; i < 250; ++i) {
        given.push_back("http://127.0.0.1/page" + std::to_string(i));
    }
    EXPECT_EQ(wait_for(start_later(given)), Claim::kHandedOver);
    EXPECT_EQ(handed, given);
    // With 100 addresses to a message, 250 go as 100, 100 and 50.
    EXPECT_EQ(messages, 3);

    // The same through the socket a profile's lock names, which a start
    // with another runtime folder reaches.
    handed.clear();
    // Forked directly and not through start_later, since hand_over_to makes no claim and reports
    // how many addresses were taken. The child checks both results itself and passes on only 0 or
    // 1.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::size_t taken = 0;
        const auto result = SingleInstance::hand_over_to(path_, given, taken);
        ::_exit(result == SingleInstance::Handover::kTaken && taken == given.size() ? 0 : 1);
    }
    int status = -1;
    ASSERT_TRUE(
        platform::run_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(handed, given);
    // The counter was not cleared with the list, so the second handover adds its three messages to
    // the first three.
    EXPECT_EQ(messages, 6);
}

TEST_F(SingleInstanceTest, TheSocketOfAnEndedRunIsTakenOver) {
    // A browser that was killed leaves its socket behind.
    {
        // Binding creates the socket file and closing the descriptor does not remove it. What
        // remains is a path that exists but has no listener, which a claim must tell apart from a
        // running browser.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    std::vector<Addresses> handed;
    {
        SingleInstance first(path_);
        ASSERT_EQ(first.claim({}), Claim::kFirst);
        ASSERT_TRUE(first.serve([&](const Addresses& a) { handed.push_back(a); }));
        EXPECT_EQ(wait_for(start_later({"x"})), Claim::kHandedOver);
        EXPECT_EQ(handed.size(), 1u);
    }
    // The run ended: its socket went with it, and the next start is first.
    struct stat st {};
    // Checked with lstat after the block has destroyed the instance: a result other than 0 means
    // the path is gone.
    EXPECT_NE(::lstat(path_.c_str(), &st), 0);
    SingleInstance next(path_);
    EXPECT_EQ(next.claim({}), Claim::kFirst);
    // This instance has not claimed its path, so it has nothing to serve.
    EXPECT_FALSE(SingleInstance(folder_ + "/other.socket").serve([](const Addresses&) {}));
}

TEST_F(SingleInstanceTest, StartsAtTheSameMomentAgreeOnOneBrowser) {
    // Every child claims at once; the one that finds nobody serves the
    // others and ends once it has heard from all of them.
    constexpr int kStarts = 4;
    std::vector<pid_t> pids;
    for (int i = 0; i < kStarts; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            SingleInstance start(path_);
            // The address names the child, though only the number of messages is counted here.
            const Claim c = start.claim({"from " + std::to_string(i)});
            // Whoever is not first ends at once with its claim as exit status. The first uses 10
            // when all others were heard and 11 when the wait ran out, so those two numbers must
            // stay different from the values of Claim.
            if (c != Claim::kFirst) {
                ::_exit(static_cast<int>(c));
            }
            int served = 0;
            start.serve([&](const Addresses&) { ++served; });
            platform::run_until([&] { return served == kStarts - 1; }, 20000);
            ::_exit(served == kStarts - 1 ? 10 : 11);
        }
        pids.push_back(pid);
    }
    int firsts = 0, handed = 0, served = 0;
    for (pid_t pid : pids) {
        int status = 0;
        // Blocking is fine here, as the serving is done by one of the children and not by this
        // process.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        // Each comparison adds 0 or 1. With four starts the tally should be one first, which also
        // served, and three handed over; a first that exits with 11 raises firsts but not served.
        handed += code == static_cast<int>(Claim::kHandedOver);
        firsts += code == 10 || code == 11;
        served += code == 10;
    }
    EXPECT_EQ(firsts, 1);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(handed, kStarts - 1);
}

}  // namespace
