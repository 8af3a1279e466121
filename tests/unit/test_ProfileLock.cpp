// One browser per profile whatever runtime folder a start sees: the lock in
// the profile's folders, who holds it, and what a later start (a child
// process here) finds.
#include "platform/core/ProfileLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/core/TestFiles.h"

namespace {

using platform::ProfileHolder;
using platform::ProfileLock;
using State = ProfileLock::State;

TEST(ProfileHolder, OnlyAWholeRecordNamesAHolder) {
    const std::string whole =
        platform::encode_profile_holder({"host-1", 1234, "/run/user/1000/tarnel-ab.socket"});
    struct Case {
        const char* name;
        std::string text;
        std::optional<ProfileHolder> holder;
    };
    const Case cases[] = {
        {"a whole record", whole, ProfileHolder{"host-1", 1234, "/run/user/1000/tarnel-ab.socket"}},
        {"no socket", platform::encode_profile_holder({"h", 7, ""}), ProfileHolder{"h", 7, ""}},
        {"a socket name with a line break is not recorded",
         platform::encode_profile_holder({"h", 7, "/a\nb"}), ProfileHolder{"h", 7, ""}},
        {"empty: its holder has not written it yet", "", std::nullopt},
        {"cut short", whole.substr(0, whole.size() - 1), std::nullopt},
        {"more after it", whole + "x\n", std::nullopt},
        {"another file", "pid=1234\n", std::nullopt},
        {"no process", platform::encode_profile_holder({"h", 0, "/s"}), std::nullopt},
        {"a number too large",
         "tarnel-profile-lock-1\nhost=h\npid=99999999999999999999\nsocket=/s\n", std::nullopt},
        {"a sign", "tarnel-profile-lock-1\nhost=h\npid=-5\nsocket=/s\n", std::nullopt},
        {"a leading zero", "tarnel-profile-lock-1\nhost=h\npid=05\nsocket=/s\n", std::nullopt},
        {"a NUL in the socket's name",
         std::string("tarnel-profile-lock-1\nhost=h\npid=5\nsocket=/s\0x\n", 47), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileHolder holder{"left", 9, "over"};
        EXPECT_EQ(platform::decode_profile_holder(c.text, holder), c.holder.has_value());
        const ProfileHolder expected = c.holder.value_or(ProfileHolder{});
        EXPECT_EQ(holder.host, expected.host);
        EXPECT_EQ(holder.pid, expected.pid);
        EXPECT_EQ(holder.socket, expected.socket);
    }
}

class ProfileLockTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root_.path().empty());
        for (const char* name : {"data", "config", "other-config", "other-data"}) {
            ASSERT_TRUE(std::filesystem::create_directory(folder(name)));
        }
    }
    std::string folder(const std::string& name) const { return root_.path() + "/" + name; }

    // Another start in a process of its own, holding its lock until told to
    // end through the pipe; it returns once the lock is held or refused.
    struct Holder {
        pid_t pid = -1;
        int tell = -1;
        State state = State::kNone;
    };
    Holder hold_in_child(std::vector<std::string> folders, const std::string& socket) {
        int up[2];
        int down[2];
        Holder h;
        if (::pipe(up) != 0 || ::pipe(down) != 0) {
            return h;
        }
        h.pid = ::fork();
        if (h.pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            // The other holders' pipes: a copy kept here would keep them
            // from hearing that they are to end.
            for (int fd : tells_) {
                ::close(fd);
            }
            ProfileLock lock(folders);
            const char state = static_cast<char>(lock.acquire(socket));
            [[maybe_unused]] auto n = ::write(up[1], &state, 1);
            char c;
            n = ::read(down[0], &c, 1);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        char state = 0;
        if (::read(up[0], &state, 1) == 1) {
            h.state = static_cast<State>(state);
        }
        ::close(up[0]);
        h.tell = down[1];
        tells_.push_back(h.tell);
        return h;
    }
    // Ends the holder at once, as a crash or a kill ends a browser.
    void end(Holder& h) {
        ::close(h.tell);
        std::erase(tells_, h.tell);
        ::waitpid(h.pid, nullptr, 0);
    }
    void TearDown() override {
        for (int fd : tells_) {
            ::close(fd);
        }
        while (::wait(nullptr) > 0) {
        }
    }

    std::vector<int> tells_;

    test_support::TestFolder root_{"profile-lock"};
};

TEST_F(ProfileLockTest, ALaterStartFindsWhoHoldsTheProfileAndWhereItListens) {
    Holder first = hold_in_child({folder("data"), folder("config")}, "/run/first.socket");
    ASSERT_EQ(first.state, State::kHeld);

    // Another session: its own runtime folder, so its own socket name.
    ProfileLock later({folder("data"), folder("config")});
    EXPECT_EQ(later.acquire("/run/later.socket"), State::kElsewhere);
    EXPECT_EQ(later.holder().pid, first.pid);
    EXPECT_EQ(later.holder().socket, "/run/first.socket");
    EXPECT_EQ(later.holder().host, platform::this_host());

    // A start whose configuration folder differs shares the data folder, and
    // one whose data folder differs shares the configuration folder: each is
    // on the same profile.
    ProfileLock shares_data({folder("data"), folder("other-config")});
    EXPECT_EQ(shares_data.acquire("/run/x.socket"), State::kElsewhere);
    EXPECT_EQ(shares_data.held_folder(), folder("data"));
    ProfileLock shares_config({folder("other-data"), folder("config")});
    EXPECT_EQ(shares_config.acquire("/run/x.socket"), State::kElsewhere);
    EXPECT_EQ(shares_config.held_folder(), folder("config"));
    // It kept none of its own folders: a third start is told the same.
    Holder unrelated = hold_in_child({folder("other-data")}, "");
    EXPECT_EQ(unrelated.state, State::kHeld);
    end(unrelated);

    // Killed, the holder leaves its file but no lock: the next start holds
    // the profile and names itself.
    end(first);
    EXPECT_EQ(later.acquire("/run/later.socket"), State::kHeld);
    ProfileLock third({folder("data")});
    EXPECT_EQ(third.acquire(""), State::kElsewhere);
    EXPECT_EQ(third.holder().pid, ::getpid());
    EXPECT_EQ(third.holder().socket, "/run/later.socket");
    later.release();
    EXPECT_EQ(third.acquire(""), State::kHeld);
}

TEST_F(ProfileLockTest, StartsAtTheSameMomentLeaveExactlyOneHolder) {
    // Each start names the folders in its own order, and some share only
    // one folder with the others; every two share one.
    const std::vector<std::vector<std::string>> starts = {
        {folder("data"), folder("config")},
        {folder("config"), folder("data")},
        {folder("data"), folder("other-config")},
        {folder("other-data"), folder("config"), folder("data")},
    };
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        // All wait for one signal, then take the lock at once; each holds
        // what it got until the round ends.
        int go[2];
        int up[2];
        int down[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(up), 0);
        ASSERT_EQ(::pipe(down), 0);
        std::vector<pid_t> pids;
        for (const auto& folders : starts) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(go[1]);
                ::close(up[0]);
                ::close(down[1]);
                char c;
                [[maybe_unused]] auto n = ::read(go[0], &c, 1);
                ProfileLock lock(folders);
                const char state = static_cast<char>(lock.acquire("/run/s.socket"));
                n = ::write(up[1], &state, 1);
                n = ::read(down[0], &c, 1);
                ::_exit(0);
            }
            pids.push_back(pid);
        }
        ::close(go[0]);
        ::close(up[1]);
        ::close(down[0]);
        ::close(go[1]);
        int held = 0;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            char state = 0;
            ASSERT_EQ(::read(up[0], &state, 1), 1);
            held += static_cast<State>(state) == State::kHeld;
        }
        ::close(up[0]);
        ::close(down[1]);
        for (pid_t pid : pids) {
            ::waitpid(pid, nullptr, 0);
        }
        EXPECT_EQ(held, 1) << "round " << round;
    }
}

TEST_F(ProfileLockTest, AFolderThatCannotHoldALockIsLeftOut) {
    // The lock file is its own: a link put in its place is not followed.
    const std::string target = folder("config") + "/elsewhere";
    ASSERT_EQ(::symlink(target.c_str(), (folder("data") + "/instance.lock").c_str()), 0);
    ProfileLock lock({folder("data"), folder("config"), folder("missing")});
    EXPECT_EQ(lock.acquire("/s"), State::kHeld);
    EXPECT_FALSE(std::filesystem::exists(target));
    struct stat st {};
    ASSERT_EQ(::stat((folder("config") + "/instance.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ProfileLock nowhere({folder("missing"), ""});
    EXPECT_EQ(nowhere.acquire("/s"), State::kNone);
}

// The file keeps its inode while it is held: the lock belongs to it.
TEST_F(ProfileLockTest, TheHoldersNameIsWrittenInPlace) {
    const std::string file = folder("data") + "/instance.lock";
    ASSERT_TRUE(test_support::write_bytes(file, std::string(500, 'x')));
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ProfileLock lock({folder("data")});
    ASSERT_EQ(lock.acquire("/run/s.socket"), State::kHeld);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    ProfileHolder holder;
    EXPECT_TRUE(platform::decode_profile_holder(test_support::read_bytes(file), holder));
    EXPECT_EQ(holder.socket, "/run/s.socket");
}

}  // namespace
