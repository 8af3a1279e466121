// The silent update check: the version rule against the installed build, the
// version file as servers really answer it (a loopback server), the program
// folder that only a package manager may change, and the build number the
// program records at start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "app/CCorvaneApp.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/Text.h"
#include "system/ProgramVersion.h"
#include "system/UpdateCheck.h"
#include "tests/support/UpdateServer.h"

using test_support::HttpReply;
using test_support::UpdateServer;

namespace {

class UpdateCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program_ = test_support::make_test_folder("program");
        ASSERT_FALSE(program_.empty());
        program_folder_.emplace(program_ + "/");
    }

    std::string program_;
    std::optional<test_support::ScopedProgramFolder> program_folder_;
};

TEST_F(UpdateCheckTest, ServerVersionIsNewerOnlyAsAGreaterInteger) {
    struct Case {
        const char* installed;  // nullptr: no value stored
        std::string file;       // the local copy of setting.inf
        bool newer;
    };
    const Case cases[] = {
        {"5", "[Update]\nVersion=5\n", false},
        {nullptr, "[Update]\nOther=1\n", true},  // 1 > 0
        {"", "", true},                          // empty file: version 1
        {"9", "[Update]\nVersion=12\n", true},   // not a text comparison
        {"12", "[Update]\nVersion=9\n", false},
        {"2", "[Update]\nVersion=2.5\n", false},  // 2.5 counts as 2
        {"  7x", "[update]\nversion=  +8\n", true},
        {"0", "[Update]\nVersion=-3\n", false},
        {"100000", "[Update]\nVersion=99999999999\n", true},  // clamped, still greater
        {"3", platform::to_utf16le("[Update]\r\nVersion=4\r\n", true), true},
        {"1",
         std::string("\x7f"
                     "ELF\x01\x02",
                     6) +
             std::string(2, '\0') + "binary",
         false},
    };
    for (const Case& c : cases) {
        auto& store = platform::RegistryStore::user();
        if (c.installed) {
            ASSERT_TRUE(SetInstalledVersion(c.installed));
        } else {
            store.delete_value(kInstalledVersionKey, kInstalledVersionValue);
        }
        test_support::write_bytes(UpdateFolder() + kUpdateVersionFile, c.file);
        EXPECT_EQ(IsNewerVersionAvailable(), c.newer)
            << "installed " << (c.installed ? c.installed : "(none)") << ", file " << c.file;
    }
}

TEST_F(UpdateCheckTest, ProgramFolderThisUserCannotWriteIsNeverOffered) {
    test_support::write_bytes(UpdateFolder() + kUpdateVersionFile, "[Update]\nVersion=12\n");
    ASSERT_TRUE(SetInstalledVersion("9"));
    ASSERT_TRUE(IsNewerVersionAvailable());
    // The decision reads the write bit that applies to us, so it holds for
    // the superuser too.
    ASSERT_TRUE(platform::set_file_mode(program_, 0555));
    EXPECT_FALSE(platform::folder_writable(program_));
    EXPECT_FALSE(IsNewerVersionAvailable());
    platform::set_file_mode(program_, 0755);
    EXPECT_TRUE(IsNewerVersionAvailable());
    theApp.m_strProgramFolder = program_ + "/not-there/";
    EXPECT_FALSE(IsNewerVersionAvailable());
}

TEST_F(UpdateCheckTest, WriteBitThatAppliesDecides) {
    struct stat st {};
    st.st_mode = S_IFDIR | 0755;
    st.st_uid = ::geteuid();
    st.st_gid = ::getegid();
    EXPECT_FALSE(platform::write_bit_clear(st));
    st.st_mode = S_IFDIR | 0577;
    EXPECT_TRUE(platform::write_bit_clear(st));  // owner's bit, whoever we are
    st.st_uid = ::geteuid() + 1;
    st.st_gid = ::getegid() + 1;
    st.st_mode = S_IFDIR | 0775;
    EXPECT_TRUE(platform::write_bit_clear(st));  // someone else's folder
}

TEST_F(UpdateCheckTest, SilentCheckAsksForAFreshCopyAndFindsANewerVersion) {
    UpdateServer update;
    test_support::LoopbackServer& server = update.server;
    ASSERT_GT(server.port(), 0);
    update.arrange();
    const std::string local = UpdateFolder() + kUpdateVersionFile;
    // A stale copy from an earlier check must not be read.
    test_support::write_bytes(local, "[Update]\nVersion=50\n");
    server.set("/update/setting.inf", UpdateServer::bytes("[Update]\nVersion=12\n"));
    EXPECT_TRUE(CheckForUpdate());
    server.set("/update/setting.inf", UpdateServer::bytes("[Update]\nVersion=9\n"));
    EXPECT_FALSE(CheckForUpdate());
    ASSERT_EQ(server.count("/update/setting.inf"), 2u);
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.header("Cache-Control"), "no-cache");
    }
}

TEST_F(UpdateCheckTest, FailedDownloadsOfTheVersionFileReportNoUpdate) {
    UpdateServer update;
    test_support::LoopbackServer& server = update.server;
    ASSERT_GT(server.port(), 0);
    update.arrange();
    const std::string newer = "[Update]\nVersion=12\n";
    HttpReply stalled = UpdateServer::bytes(newer);
    stalled.stall_after = 5;
    HttpReply cut = UpdateServer::bytes(newer);
    cut.cut_after = 5;
    HttpReply huge = UpdateServer::bytes(newer + std::string(kMaxVersionFileBytes, ';'));
    HttpReply never = UpdateServer::bytes(newer);
    never.never = true;
    struct Case {
        const char* name;
        HttpReply reply;
    };
    const Case cases[] = {
        {"404", HttpReply::html("missing", 404)},
        {"500", HttpReply::html(newer, 500)},
        {"redirect loop", HttpReply::redirect("/update/setting.inf")},
        {"redirect to ftp", HttpReply::redirect("ftp://127.0.0.1/setting.inf")},
        {"stalled body", stalled},
        {"cut short", cut},
        {"over the size cap", huge},
        {"no answer", never},
    };
    for (const Case& c : cases) {
        server.set("/update/setting.inf", c.reply);
        EXPECT_FALSE(CheckForUpdate()) << c.name;
    }
    // The same server still works: the failures were the answers'.
    server.set("/update/setting.inf", HttpReply::redirect("/update/real.inf"));
    server.set("/update/real.inf", UpdateServer::bytes(newer));
    EXPECT_TRUE(CheckForUpdate());
}

TEST(ProgramVersion, StartRecordsTheRunningBuildNumber) {
    auto& store = platform::RegistryStore::user();
    const std::string build = platform::format_int(ProgramBuildNumber());
    EXPECT_EQ(GetInstalledVersion(), "");
    ASSERT_TRUE(RecordProgramVersion());
    EXPECT_EQ(GetInstalledVersion(), build);
    ASSERT_TRUE(store.set_value(kInstalledVersionKey, kInstalledVersionValue, "0"));
    theApp.PrepareProfiles();
    EXPECT_EQ(GetInstalledVersion(), build);
    EXPECT_NE(ProgramVersionText().find("(build " + build + ")"), std::string::npos);
}

}  // namespace
