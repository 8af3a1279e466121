// The session keeper: sessions handed over land in the file, the newest
// last, off the thread that hands them; the run's last word stays the file's
// whatever the worker still had; a refused write is told and the old file
// stays whole.
#include "app/SessionKeeper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>

#include "platform/core/Files.h"
#include "tests/support/core/TestFiles.h"

namespace {

// Sessions built from different n differ in their number of pages, so comparing with pages(n)
// tells which one reached the file. pages(3) ends in /0, /1 and /2 and has page 2 selected.
platform::Session pages(int n, bool closed = false) {
    platform::Session session;
    for (int i = 0; i < n; ++i) {
        // The last field is 64 bytes of value i: page 0 is all NUL bytes and later ones pass 127,
        // so the file must carry arbitrary bytes.
        session.pages.push_back({"http://127.0.0.1/" + std::to_string(i), "页" + std::to_string(i),
                                 std::string(64, static_cast<char>(i))});
    }
    // With n = 0, n - 1 would turn into a huge unsigned index.
    session.selected = n > 0 ? static_cast<std::size_t>(n - 1) : 0;
    session.closed_by_person = closed;
    return session;
}

class SessionKeeperTest : public testing::Test {
  protected:
    test_support::TestFolder folder_{"keeper"};
    // Built from folder_, which must therefore be declared first.
    std::string path_ = folder_.path() + "/session.dat";
};

TEST_F(SessionKeeperTest, TheNewestSessionHandedOverIsTheFilesAndOlderOnesMayBeSkipped) {
    SessionKeeper keeper(path_);
    for (int n = 1; n <= 200; ++n) {
        keeper.Keep(pages(n));
    }
    // The worker writes on its own, so the file is read after the flush.
    keeper.Flush();
    EXPECT_EQ(platform::read_session_file(path_), pages(200));
    EXPECT_TRUE(keeper.LastWriteOk());
    // At least one write must happen, but a newer session may replace a waiting one, so 200 is the
    // upper bound and not the expected count.
    EXPECT_GE(keeper.Writes(), 1);
    EXPECT_LE(keeper.Writes(), 200);

    // Handed from two threads at once, the file is one whole session.
    std::thread other([&] {
        for (int n = 0; n < 50; ++n) {
            keeper.Keep(pages(3));
        }
    });
    for (int n = 0; n < 50; ++n) {
        keeper.Keep(pages(4));
    }
    other.join();
    keeper.Flush();
    const auto read = platform::read_session_file(path_);
    ASSERT_TRUE(read);
    // Which thread came last is open; a mixture of the two sessions is what must not appear.
    EXPECT_TRUE(*read == pages(3) || *read == pages(4));
}

TEST_F(SessionKeeperTest, TheLastWordStaysTheFilesAndNothingIsWrittenAfterIt) {
    {
        SessionKeeper keeper(path_);
        for (int n = 1; n <= 50; ++n) {
            keeper.Keep(pages(n));
        }
        ASSERT_TRUE(keeper.WriteLast(pages(2, true)));
        // Handed over after the last word, so it must be dropped. The file is read once the keeper
        // is destroyed, when a late write would show.
        keeper.Keep(pages(7));
        keeper.Flush();
    }
    EXPECT_EQ(platform::read_session_file(path_), pages(2, true));
}

TEST_F(SessionKeeperTest, ASessionStillWaitingAtTheEndIsWritten) {
    {
        SessionKeeper keeper(path_);
        // No flush: the destructor has to write what still waits.
        keeper.Keep(pages(5));
    }
    EXPECT_EQ(platform::read_session_file(path_), pages(5));
}

TEST_F(SessionKeeperTest, ARefusedWriteIsToldAndTheOldFileStaysWhole) {
    ASSERT_TRUE(platform::write_session_file(path_, pages(1)));
    // Mode 0400 takes away the owner's write permission but leaves the file readable for the last
    // check.
    ASSERT_EQ(::chmod(path_.c_str(), 0400), 0);
    SessionKeeper keeper(path_);
    keeper.Keep(pages(3));
    keeper.Flush();
    EXPECT_FALSE(keeper.LastWriteOk());
    EXPECT_FALSE(keeper.WriteLast(pages(3, true)));
    EXPECT_EQ(platform::read_session_file(path_), pages(1));
}

TEST(SessionKeeper, WithoutAFileNothingIsKept) {
    SessionKeeper keeper("");
    keeper.Keep(pages(2));
    keeper.Flush();
    EXPECT_EQ(keeper.Writes(), 0);
    EXPECT_FALSE(keeper.WriteLast(pages(2, true)));
}

}  // namespace
