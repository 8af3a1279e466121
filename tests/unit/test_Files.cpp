// The file helpers every stored file goes through: a replacement that
// survives a power cut (the folder synced after the rename, seen in the
// calls the kernel gets), an edit that keeps what another writer changed
// meanwhile, and reads bounded however large a file is made.
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "platform/services/Http.h"
#include "platform/services/MimeApps.h"

#include "tests/support/LoopbackServer.h"
#include "tests/support/core/SyscallTrace.h"
#include "tests/support/core/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using test_support::SyscallEvent;

class FilesTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        dir_ = fs::canonical(folder_.path()).string();
        file_ = dir_ + "/store.ini";
    }

    // What a regular file holds; "" for anything else.
    std::string contents() const {
        return fs::is_regular_file(file_) ? test_support::read_bytes(file_) : std::string();
    }
    ino_t inode() const {
        struct stat st {};
        return ::stat(file_.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    test_support::TestFolder folder_{"files"};
    std::string dir_;
    std::string file_;
};

// A power cut after a rename can bring the old file back (or, for a new
// one, none) unless the folder holding the new name is synced once the
// rename is done; and the data must be synced before it, or the new name
// may come back naming an empty file.
TEST_F(FilesTest, EveryReplacementSyncsItsDataBeforeAndItsFolderAfterTheRename) {
    test_support::LoopbackServer server;
    server.set("/file.bin", test_support::HttpReply{200, {}, std::string(5000, 'b')});
    const std::string target = dir_ + "/target";
    struct Case {
        const char* name;
        std::function<bool()> write;
        SyscallEvent::Kind kind;
    };
    const Case cases[] = {
        {"atomic write", [&] { return platform::write_file_atomic(target, "new"); },
         SyscallEvent::Kind::Rename},
        {"exclusive creation", [&] { return platform::create_file_exclusive(target, "new"); },
         SyscallEvent::Kind::Link},
        {"edit",
         [&] {
             return platform::update_file_atomic(target, 0644, 1 << 20, [](const auto&) {
                        return std::optional<std::string>("edited");
                    }) == 0;
         },
         SyscallEvent::Kind::Rename},
        {"profile value", [&] { return platform::profile_write_string("S", "k", "v", target); },
         SyscallEvent::Kind::Rename},
        {"registry value",
         [&] {
             return platform::RegistryStore(target).set_value("HKEY_CURRENT_USER\\K", "v", "1");
         },
         SyscallEvent::Kind::Rename},
        {"download", [&] { return platform::http_download(server.url("/file.bin"), target, {}); },
         SyscallEvent::Kind::Rename},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(target);
        const auto events = test_support::trace_syscalls([&] {
            if (!c.write()) {
                ::_exit(3);
            }
        });
        ASSERT_TRUE(events.has_value()) << "the write failed or could not be traced";
        std::size_t placed = events->size();
        for (std::size_t i = 0; i < events->size(); ++i) {
            const SyscallEvent& e = (*events)[i];
            if (e.kind == c.kind && e.path == target && e.result == 0) {
                placed = i;
            }
        }
        ASSERT_LT(placed, events->size()) << "no rename or link made the file";
        bool data_synced = false;
        for (std::size_t i = 0; i < placed; ++i) {
            const SyscallEvent& e = (*events)[i];
            data_synced = data_synced || (e.kind == SyscallEvent::Kind::Sync &&
                                          e.path.starts_with(target + ".tmp.") && e.result == 0);
        }
        EXPECT_TRUE(data_synced) << "the new contents were not synced before they got the name";
        bool folder_synced = false;
        for (std::size_t i = placed + 1; i < events->size(); ++i) {
            const SyscallEvent& e = (*events)[i];
            folder_synced = folder_synced || (e.kind == SyscallEvent::Kind::Sync && e.path == dir_);
        }
        EXPECT_TRUE(folder_synced) << "the folder was not synced after the new name was made";
    }
}

// Another writer (a hand edit, another program, another process of ours)
// replaces the file between the read and the rename: the edit is made
// again on what is there now, so neither change is lost.
TEST_F(FilesTest, AnEditIsMadeAgainOnAFileReplacedMeanwhile) {
    ASSERT_TRUE(test_support::write_bytes(file_, "a\n"));
    struct Case {
        const char* name;
        // What the other writer does while the first edit runs.
        std::function<void()> meanwhile;
        // Whether the file was written before the current tick of the file
        // clock when it was read.
        bool settled;
    };
    const Case cases[] = {
        {"replaced by a rename",
         [&] {
             test_support::write_bytes(file_ + ".other", "a\nother\n");
             fs::rename(file_ + ".other", file_);
         },
         true},
        {"rewritten in place", [&] { test_support::write_bytes(file_, "b\n"); }, true},
        // Written just before it was read, and again in place at the same
        // size, likely within the same tick: the stamps may not tell, the
        // bytes do.
        {"rewritten in place at once", [&] { test_support::write_bytes(file_, "b\n"); }, false},
        {"deleted", [&] { fs::remove(file_); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test_support::write_bytes(file_, "a\n"));
        if (c.settled) {
            ASSERT_TRUE(test_support::wait_until_file_settled(file_));
        }
        std::vector<std::string> seen;
        const int error = platform::update_file_atomic(
            file_, 0644, 1 << 20, [&](const platform::FileContents& now) {
                seen.push_back(now.exists ? now.bytes : "<none>");
                if (seen.size() == 1) {
                    c.meanwhile();
                }
                return std::optional<std::string>(now.bytes + "mine\n");
            });
        EXPECT_EQ(error, 0);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], "a\n");
        const std::string theirs = seen[1] == "<none>" ? "" : seen[1];
        EXPECT_EQ(contents(), theirs + "mine\n");
    }
}

// Two processes write one file at the same time, each its own entries: a
// second browser on the profile, or "--make-default" beside the running
// browser. Every write reported done is there at the end.
TEST_F(FilesTest, TwoProcessesWritingOneFileLoseNoReportedWrite) {
    constexpr int kEach = 40;
    const platform::NumberedKeys list{"URLS", "COUNT", "NO", {""}};
    struct Case {
        const char* name;
        std::function<bool(const std::string& entry)> write;
        std::function<bool(const std::string& entry)> holds;
    };
    const Case cases[] = {
        {"profile values",
         [&](const std::string& e) { return platform::profile_write_string("S", e, "1", file_); },
         [&](const std::string& e) { return platform::profile_get_int("S", e, 0, file_) == 1; }},
        {"registry values",
         [&](const std::string& e) {
             return platform::RegistryStore(file_).set_value("HKEY_CURRENT_USER\\K", e, "1");
         },
         [&](const std::string& e) {
             return platform::RegistryStore(file_).get_value("HKEY_CURRENT_USER\\K", e) == "1";
         }},
        {"the desktop's associations",
         [&](const std::string& e) {
             return platform::update_file_through_links(
                        file_, [&](const platform::FileContents& now) {
                            return std::optional<std::string>(platform::edit_mimeapps(
                                now.bytes, {"x-scheme-handler/" + e}, "tarnel.desktop"));
                        }) == 0;
         },
         [&](const std::string& e) {
             return test_support::read_bytes(file_).find("\nx-scheme-handler/" + e + "=") !=
                    std::string::npos;
         }},
        {"a list kept in memory",
         [&](const std::string& e) {
             return platform::profile_update_list(
                        list, 2047, file_, platform::ListWithoutCount::Empty,
                        [&](std::vector<platform::NumberedEntry> entries, bool) {
                            std::vector<std::vector<std::string>> rows{{e}};
                            for (auto& entry : entries) {
                                rows.push_back({entry.values[0]});
                            }
                            return rows;
                        }) == 0;
         },
         [&](const std::string& e) {
             for (const auto& entry : platform::profile_read_list(list, 2047, file_)) {
                 if (entry.values[0] == e) {
                     return true;
                 }
             }
             return false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file_);
        auto write_all = [&](char who) {
            std::string told;
            for (int i = 0; i < kEach; ++i) {
                told += c.write(std::string(1, who) + std::to_string(i)) ? '.' : 'x';
            }
            return told;
        };
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            ::close(fds[0]);
            platform::write_all(fds[1], write_all('q'));
            ::_exit(0);
        }
        ::close(fds[1]);
        const std::string mine = write_all('p');
        std::string theirs;
        char buf[256];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
            theirs.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        ASSERT_EQ(::waitpid(other, nullptr, 0), other);
        ASSERT_EQ(theirs.size(), static_cast<std::size_t>(kEach));
        int lost = 0;
        for (const auto& [who, told] : {std::pair{'p', mine}, std::pair{'q', theirs}}) {
            for (int i = 0; i < kEach; ++i) {
                const std::string entry = std::string(1, who) + std::to_string(i);
                lost += told[static_cast<std::size_t>(i)] == '.' && !c.holds(entry);
            }
        }
        EXPECT_EQ(lost, 0) << "writes reported done and lost";
    }
}

TEST_F(FilesTest, AnEditThatChangesNothingWritesNothing) {
    ASSERT_TRUE(test_support::write_bytes(file_, "same\n"));
    const ino_t before = inode();
    for (auto edit : {std::function<std::optional<std::string>(const platform::FileContents&)>(
                          [](const platform::FileContents&) { return std::nullopt; }),
                      std::function<std::optional<std::string>(const platform::FileContents&)>(
                          [](const platform::FileContents& now) { return now.bytes; })}) {
        EXPECT_EQ(platform::update_file_atomic(file_, 0644, 1 << 20, edit), 0);
    }
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(test_support::folder_entries(dir_), std::vector<std::string>{"store.ini"});
}

// Each refusal leaves what is there as it was and says why.
TEST_F(FilesTest, AnEditThatCannotLandSaysWhyAndLeavesTheFileAlone) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::size_t max_bytes;
        int error;
    };
    const Case cases[] = {
        {"read-only file",
         [&] {
             test_support::write_bytes(file_, "old\n");
             fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read);
         },
         1 << 20, EACCES},
        {"a folder in its place", [&] { fs::create_directory(file_); }, 1 << 20, EISDIR},
        {"its folder removed", [&] { fs::remove_all(dir_); }, 1 << 20, ENOENT},
        {"larger than the limit", [&] { test_support::write_bytes(file_, std::string(100, 'x')); },
         99, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(dir_);
        std::error_code ignored;
        fs::permissions(file_, fs::perms::owner_all, ignored);
        fs::remove_all(file_, ignored);
        c.arrange();
        const std::string before = contents();
        const auto entries = test_support::folder_entries(dir_);
        EXPECT_EQ(platform::update_file_atomic(file_, 0644, c.max_bytes,
                                               [](const platform::FileContents&) {
                                                   return std::optional<std::string>("new\n");
                                               }),
                  c.error);
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(test_support::folder_entries(dir_), entries);
    }
}

// A file far larger than what is wanted of it costs what is wanted.
TEST_F(FilesTest, TheStartOfAHugeFileIsReadWithoutTheRest) {
    ASSERT_TRUE(test_support::write_bytes(file_, "head\n"));
    fs::resize_file(file_, 100 * 1024 * 1024);
    const long long before = test_support::bytes_read_so_far();
    std::string start;
    bool cut = false;
    ASSERT_TRUE(platform::read_file_start(file_, 4, start, cut));
    EXPECT_EQ(start, "head");
    EXPECT_TRUE(cut);
    EXPECT_LT(test_support::bytes_read_so_far() - before, 1 << 20);

    ASSERT_TRUE(test_support::write_bytes(file_, "head"));
    ASSERT_TRUE(platform::read_file_start(file_, 4, start, cut));
    EXPECT_EQ(start, "head");
    EXPECT_FALSE(cut);
    fs::remove(file_);
    fs::create_directory(file_);
    EXPECT_FALSE(platform::read_file_start(file_, 4, start, cut));
    EXPECT_EQ(errno, EISDIR);
}

}  // namespace
