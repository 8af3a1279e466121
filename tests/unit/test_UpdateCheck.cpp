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
#include "tests/support/core/DpkgRoot.h"
#include "tests/support/core/Unprivileged.h"

using test_support::HttpReply;
using test_support::UpdateServer;

namespace {

// Gives each test a program folder of its own, so the install kind and the folder's mode can be
// changed without touching the real program's folder.
class UpdateCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The path must exist before the scoped object is made from it, which is why that object
        // is an optional filled in here and not a plain member.
        program_ = test_support::make_test_folder("program");
        ASSERT_FALSE(program_.empty());
        program_folder_.emplace(program_ + "/");
    }

    std::string program_;
    // Declared after program_, so it is destroyed first, while the path is still there.
    std::optional<test_support::ScopedProgramFolder> program_folder_;
};

// Works on the local copy alone, with no server. Both sides are read as integers: a missing
// installed version counts as 0, and a file without the key counts as version 1.
TEST_F(UpdateCheckTest, ServerVersionIsNewerOnlyAsAGreaterInteger) {
    struct Case {
        const char* installed;  // nullptr: no value stored
        std::string file;       // the local copy of setting.inf
        bool newer;
    };
    // The number may have blanks or a plus sign before it and other text after it, so "  7x" is 7
    // and "  +8" is 8. Section and key names ignore case. The literal with \x7f is split because
    // the E after it would otherwise be read as a further hex digit.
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
        // Without a value the stored one is deleted, since the version from the previous row would
        // otherwise still be there.
        if (c.installed) {
            ASSERT_TRUE(SetInstalledVersion(c.installed));
        } else {
            store.delete_value(kInstalledVersionKey, kInstalledVersionValue);
        }
        test_support::write_bytes(UpdateFolder() + kUpdateVersionFile, c.file);
        // The binary row ends in false through the default: no key is found, the file counts as
        // version 1, and 1 is not greater than the installed 1.
        EXPECT_EQ(IsNewerVersionAvailable(), c.newer)
            << "installed " << (c.installed ? c.installed : "(none)") << ", file " << c.file;
    }
}

// Being told of an update and being able to install it are separate answers.
// IsNewerVersionAvailable must stay true while GetInstallKind turns to ReadOnlyFolder.
TEST_F(UpdateCheckTest, ProgramFolderThisUserCannotWriteIsStillOfferedButNotReplaced) {
    test_support::write_bytes(UpdateFolder() + kUpdateVersionFile, "[Update]\nVersion=12\n");
    ASSERT_TRUE(SetInstalledVersion("9"));
    // Has to be asked before the rights are dropped below, because afterwards the superuser's
    // answer can no longer be seen.
    if (::geteuid() == 0) {
        // Whatever the folder, no package ever runs as root.
        EXPECT_EQ(GetInstallKind(), InstallKind::Superuser);
    }
    // The superuser is not held back by mode bits, so the rest of the test needs an ordinary user
    // to mean anything.
    test_support::Unprivileged user;
    ASSERT_TRUE(user.ok());
    EXPECT_EQ(GetInstallKind(), InstallKind::Replaceable);
    // The decision reads the write bit that applies to us.
    ASSERT_TRUE(platform::set_file_mode(program_, 0555));
    // Mode 0555 leaves reading and entering to everyone and writing to nobody.
    EXPECT_FALSE(platform::folder_writable(program_));
    EXPECT_EQ(GetInstallKind(), InstallKind::ReadOnlyFolder);
    // The person still hears of the newer version.
    EXPECT_TRUE(IsNewerVersionAvailable());
    platform::set_file_mode(program_, 0755);
    // The same folder is replaceable again once the bit is back, so the answer follows the
    // folder's present state.
    EXPECT_EQ(GetInstallKind(), InstallKind::Replaceable);
    // A folder that does not exist cannot be written either and gets the same answer as a
    // read-only one.
    theApp.m_strProgramFolder = program_ + "/not-there/";
    EXPECT_EQ(GetInstallKind(), InstallKind::ReadOnlyFolder);
}

// The package database decides before the folder's rights do: the folder here is writable, as the
// unlisted copy beside the program shows, and still the listed program is left to the package
// manager.
TEST_F(UpdateCheckTest, ProgramThatDpkgInstalledIsUpdatedByThePackageManager) {
    const std::string root = program_ + "/dpkg-root";
    ASSERT_TRUE(test_support::install_into_dpkg_root(root, "/usr/bin/tarnel", "#!/bin/sh\n"));
    struct Case {
        const char* name;
        std::string folder;
        std::string program;
        InstallKind kind;
    };
    const Case cases[] = {
        {"listed by the root's database", root + "/usr/bin/", "tarnel",
         InstallKind::PackageManager},
        // The same file reached through a link to its folder.
        {"through a link", root + "/bin/", "tarnel", InstallKind::PackageManager},
        {"beside the listed file", root + "/usr/bin/", "tarnel-copy", InstallKind::Replaceable},
        {"outside any root", program_ + "/", "tarnel", InstallKind::Replaceable},
    };
    // The target is relative and is resolved from the link's own folder, so root/bin leads to
    // root/usr/bin. The table above already names that path, but it is not used until the loop.
    ASSERT_EQ(::symlink("usr/bin", (root + "/bin").c_str()), 0);
    // The copy has the same content as the listed program and lies in the same folder. Only its
    // name differs, so the match must be on the path and not on the bytes.
    test_support::write_bytes(root + "/usr/bin/tarnel-copy", "#!/bin/sh\n");
    test_support::write_bytes(program_ + "/tarnel", "#!/bin/sh\n");
    // As an ordinary user, so that only the database can say no.
    test_support::Unprivileged user;
    ASSERT_TRUE(user.ok());
    for (const Case& c : cases) {
        // Takes the place of the fixture's folder for this one row and also sets the program's
        // file name, which the database lookup needs.
        test_support::ScopedProgramFolder program(c.folder, c.program);
        EXPECT_EQ(GetInstallKind(), c.kind) << c.name;
    }
}

// The stat record is filled in by hand, so each combination of owner and mode can be tried without
// creating files or changing users.
TEST_F(UpdateCheckTest, WriteBitThatAppliesDecides) {
    struct stat st {};
    st.st_mode = S_IFDIR | 0755;
    st.st_uid = ::geteuid();
    st.st_gid = ::getegid();
    EXPECT_FALSE(platform::write_bit_clear(st));
    // In 0577 the owner lacks the write bit while group and others have it. For the owner only the
    // first digit applies, so the wider rights of the others do not help.
    st.st_mode = S_IFDIR | 0577;
    EXPECT_TRUE(platform::write_bit_clear(st));  // owner's bit, whoever we are
    // With another owner and another group the last digit applies, and the 5 in 0775 has no write
    // bit.
    st.st_uid = ::geteuid() + 1;
    st.st_gid = ::getegid() + 1;
    st.st_mode = S_IFDIR | 0775;
    EXPECT_TRUE(platform::write_bit_clear(st));  // someone else's folder
}

// Two checks in a row with different answers from the server show that each one downloads the file
// again and decides on what it has just received.
TEST_F(UpdateCheckTest, SilentCheckAsksForAFreshCopyAndFindsANewerVersion) {
    UpdateServer update;
    test_support::LoopbackServer& server = update.server;
    ASSERT_TRUE(update.start());
    update.arrange();
    const std::string local = UpdateFolder() + kUpdateVersionFile;
    // A stale copy from an earlier check must not be read.
    test_support::write_bytes(local, "[Update]\nVersion=50\n");
    // The second argument is the version named in the signature's comment; it has to agree with
    // the file or the check fails.
    update.publish_version_file("[Update]\nVersion=12\n", 12);
    EXPECT_TRUE(CheckForUpdate());
    update.publish_version_file("[Update]\nVersion=9\n", 9);
    // The stale 50 is greater than any version published here, so this could not be false if that
    // copy were still read.
    EXPECT_FALSE(CheckForUpdate());
    ASSERT_EQ(server.count("/update/setting.inf"), 2u);
    ASSERT_EQ(server.count("/update/setting.inf.minisig"), 2u);
    // Covers the signature requests too: an old signature from a cache would not fit a new version
    // file.
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.header("Cache-Control"), "no-cache");
    }
}

TEST_F(UpdateCheckTest, FailedDownloadsOfTheVersionFileReportNoUpdate) {
    UpdateServer update;
    test_support::LoopbackServer& server = update.server;
    ASSERT_TRUE(update.start());
    update.arrange();
    // The content would count as an update if it arrived whole, so each false below is due to the
    // transfer and not to the version.
    const std::string newer = "[Update]\nVersion=12\n";
    HttpReply stalled = UpdateServer::bytes(newer);
    stalled.stall_after = 5;
    HttpReply cut = UpdateServer::bytes(newer);
    cut.cut_after = 5;
    // The padding comes after a complete version entry and takes the answer past the limit by the
    // length of that entry. Reading the beginning and ignoring the rest would wrongly succeed.
    HttpReply huge = UpdateServer::bytes(newer + std::string(kMaxVersionFileBytes, ';'));
    HttpReply never = UpdateServer::bytes(newer);
    never.never = true;
    struct Case {
        const char* name;
        HttpReply reply;
    };
    // The 500 row carries the valid file as its body, which shows that the status is checked and
    // not just the text.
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

// The form is strict: single spaces, fixed order, digits only for the version, and nothing after
// the file name. The parser accepts any product name; refusing a foreign product is left to the
// check that uses the result.
TEST(ReleaseComment, OnlyTheOneFormIsRead) {
    struct Case {
        const char* comment;
        bool read;
        const char* product;
        int version;
        const char* file;
    };
    // The leading zero in 012 does not make the number octal, and 99999999999 is held at
    // 2147483647, the largest 32-bit int.
    const Case cases[] = {
        {"tarnel update version=12 file=setting.inf", true, "tarnel", 12, "setting.inf"},
        {"tarnel update version=7 file=TarnelUpdate.exe", true, "tarnel", 7, "TarnelUpdate.exe"},
        {"other update version=12 file=setting.inf", true, "other", 12, "setting.inf"},
        // Read as the version rule reads numbers: leading zeros, the clamp.
        {"tarnel update version=012 file=a", true, "tarnel", 12, "a"},
        {"tarnel update version=99999999999 file=a", true, "tarnel", 2147483647, "a"},
        // What the minisign tool writes when it is given no comment.
        {"timestamp:1767225600\tfile:setting.inf\thashed", false, "", 0, ""},
        {"", false, "", 0, ""},
        {"tarnel update version= file=setting.inf", false, "", 0, ""},
        {"tarnel update version=+12 file=setting.inf", false, "", 0, ""},
        {"tarnel update version=-1 file=setting.inf", false, "", 0, ""},
        {"tarnel update version=12a file=setting.inf", false, "", 0, ""},
        {"tarnel update version=1 2 file=setting.inf", false, "", 0, ""},
        {"tarnel update version=12 file=", false, "", 0, ""},
        {"tarnel update version=12 file=setting.inf ", false, "", 0, ""},
        {"tarnel update version=12 file=setting.inf extra", false, "", 0, ""},
        {"tarnel update version=12", false, "", 0, ""},
        {"tarnel  update version=12 file=setting.inf", false, "", 0, ""},
        {" update version=12 file=setting.inf", false, "", 0, ""},
        {"tarnel update file=setting.inf version=12", false, "", 0, ""},
        {"tarnel updates version=12 file=setting.inf", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        std::optional<ReleaseComment> read = ParseReleaseComment(c.comment);
        // Stops the test on a mismatch; the fields are then read only where a comment was really
        // parsed.
        ASSERT_EQ(read.has_value(), c.read) << c.comment;
        if (read) {
            EXPECT_EQ(read->product, c.product) << c.comment;
            EXPECT_EQ(read->version, c.version) << c.comment;
            EXPECT_EQ(read->file, c.file) << c.comment;
        }
    }
}

// An empty from means the first request, otherwise it is the address that redirected. Scheme and
// host are judged and the port is not, as the row with port 8443 shows.
TEST(UpdateAddresses, HttpsOnTheServersHostOrAListedOneAndPlainHttpOnlyOnLoopback) {
    UpdateServer::set(settings::Setting::UpdateBaseUrl, "https://update.example.org/update/");
    // Written with capitals and a comma and blank between the names, because a person types this
    // list. Host names are compared without regard to case.
    UpdateServer::set(settings::Setting::UpdateRedirectHosts,
                      "Mirror.Example.net, cdn.example.com");
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    // Hosts must match as a whole. The parent domain, a sibling and a longer name that merely
    // begins with the server's name are all refused.
    const Case cases[] = {
        {"", "https://update.example.org/update/setting.inf", true},
        {"", "https://UPDATE.example.org:8443/update/setting.inf", true},
        {"https://update.example.org/a", "https://update.example.org/b", true},
        {"https://update.example.org/a", "https://mirror.example.net/b", true},
        {"https://update.example.org/a", "https://cdn.example.com/b", true},
        {"https://update.example.org/a", "http://update.example.org/b", false},
        {"https://update.example.org/a", "https://evil.example.org/b", false},
        {"https://update.example.org/a", "https://example.org/b", false},
        {"https://update.example.org/a", "https://update.example.org.evil.test/b", false},
        {"", "http://update.example.org/update/setting.inf", false},
        {"", "ftp://update.example.org/update/setting.inf", false},
        {"", "file:///etc/passwd", false},
        {"", "not an address", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUpdateAddressAllowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
    }
    // A mirror on this machine may stay plain http, but https never falls
    // back to it.
    UpdateServer::set(settings::Setting::UpdateBaseUrl, "http://127.0.0.1:8000/update/");
    // Here blanks alone separate the names, and ::1 stands without the brackets it has in an
    // address.
    UpdateServer::set(settings::Setting::UpdateRedirectHosts, "localhost ::1 127.0.0.2");
    const Case loopback[] = {
        {"", "http://127.0.0.1:8000/update/setting.inf", true},
        {"http://127.0.0.1:8000/a", "http://127.0.0.1:8001/b", true},
        {"http://127.0.0.1:8000/a", "http://localhost:8000/b", true},
        {"http://127.0.0.1:8000/a", "http://[::1]:8000/b", true},
        {"http://127.0.0.1:8000/a", "http://127.0.0.2/b", true},
        {"http://127.0.0.1:8000/a", "https://127.0.0.1/b", true},
        {"https://127.0.0.1/a", "http://127.0.0.1:8000/b", false},
        {"https://localhost/a", "http://localhost/b", false},
        {"http://127.0.0.1:8000/a", "http://10.0.0.1/b", false},
    };
    for (const Case& c : loopback) {
        EXPECT_EQ(IsUpdateAddressAllowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
    }
    // This host begins like a loopback address but is an ordinary name that may resolve to
    // anywhere, so a test on the prefix would let plain http through.
    UpdateServer::set(settings::Setting::UpdateBaseUrl, "http://127.0.0.1.example.org/update/");
    EXPECT_FALSE(IsUpdateAddressAllowed("", "http://127.0.0.1.example.org/update/setting.inf"));
}

// An empty stored value must count as none. Otherwise it would hide the key built into the
// program.
TEST(UpdateKey, TheStoredKeyWinsAndNoneIsEverStoredEmpty) {
    auto& store = platform::RegistryStore::user();
    const std::string name(settings::setting_name(settings::Setting::UpdatePublicKey));
    // An earlier version stored an empty key at its first start.
    ASSERT_TRUE(store.set_value(settings::kSettingsKey, name, ""));
    EXPECT_EQ(settings::read_setting(settings::Setting::UpdatePublicKey),
              settings::setting_default(settings::Setting::UpdatePublicKey));
    ASSERT_TRUE(settings::seed_settings());
    // Seeding has removed the empty value and has not written the default in its place.
    EXPECT_FALSE(store.get_value(settings::kSettingsKey, name));
    // The other settings are there to be seen; the key is not written, so
    // a key the next release carries still applies.
    EXPECT_TRUE(store.get_value(settings::kSettingsKey, "UpdateLowSpeedTime"));
    // Seeding again must leave the same state, since it happens at each start.
    ASSERT_TRUE(settings::seed_settings());
    EXPECT_FALSE(store.get_value(settings::kSettingsKey, name));

    const std::string key = "RWR+0o9VeWo3edk3QZsSip2j9MBXx5E/uS+MV4W7IM6fyxlBAnF4kOr+";
    ASSERT_TRUE(store.set_value(settings::kSettingsKey, name, key));
    EXPECT_EQ(settings::read_setting(settings::Setting::UpdatePublicKey), key);
    EXPECT_EQ(GetUpdateKeyState(), UpdateKeyState::Ready);
    // A key that cannot be parsed is reported as a state of its own and is not replaced by the
    // default, so a mistyped key stays noticeable.
    ASSERT_TRUE(store.set_value(settings::kSettingsKey, name, "RWQnot-a-key"));
    EXPECT_EQ(GetUpdateKeyState(), UpdateKeyState::Unreadable);
}

// Adds a running server with signed releases to the program folder of the base fixture.
class SignedUpdateCheckTest : public UpdateCheckTest {
  protected:
    void SetUp() override {
        // The base part has to run first: it sets up the program folder, and the settings are
        // arranged after it.
        UpdateCheckTest::SetUp();
        ASSERT_TRUE(update_.start()) << "the minisign tool is needed";
        update_.arrange();
    }
    UpdateServer update_;
    // A reference into update_, so it must be declared after it; members are initialised in the
    // order of their declaration.
    test_support::LoopbackServer& server_{update_.server};
};

// The key is looked at before anything is downloaded. A key of blanks counts as no key, while one
// that cannot be parsed gets its own finding.
TEST_F(SignedUpdateCheckTest, NoKeyOrAnUnreadableOneFetchesNothing) {
    struct Case {
        const char* key;
        UpdateFinding finding;
    };
    const Case cases[] = {
        {"", UpdateFinding::NoKey},
        {"   ", UpdateFinding::NoKey},
        {"RWQnot-a-key", UpdateFinding::BadKey},
    };
    for (const Case& c : cases) {
        UpdateServer::set(settings::Setting::UpdatePublicKey, c.key);
        EXPECT_EQ(CheckServer().finding, c.finding) << c.key;
        EXPECT_FALSE(CheckForUpdate()) << c.key;
    }
    // The request list is never emptied in between, so this one check covers both calls of all
    // rows.
    EXPECT_TRUE(server_.requests().empty());
}

// A valid signature is not enough by itself. Its comment must also name this product, this file
// and the version the file contains, or a genuine signature made for something else could be
// passed off with it.
TEST_F(SignedUpdateCheckTest, AVersionFileNotVouchedForIsNoUpdate) {
    const std::string file = "[Update]\nVersion=12\n";
    const std::string good = update_.sign(file, UpdateServer::release_comment(12, "setting.inf"));
    // Without its last 20 characters the text still begins like a signature, but its end is
    // missing.
    std::string truncated = good.substr(0, good.size() - 20);
    struct Case {
        const char* name;
        std::string text;       // the version file
        std::string signature;  // its signature
    };
    // In the row with version 13 the signature is genuine but belongs to the bytes of version 12.
    // The row signed for 12 without a key fails because the file then counts as version 1, and 1
    // is not 12.
    const Case cases[] = {
        {"unsigned", file, ""},
        {"signed for another product", file,
         update_.sign(file, "otherbrowser update version=12 file=setting.inf")},
        {"no trusted comment of the release's form", file, update_.sign(file, "")},
        {"malformed trusted comment", file,
         update_.sign(file, "tarnel update version=twelve file=setting.inf")},
        {"names another file", file,
         update_.sign(file, "tarnel update version=12 file=TarnelUpdate.exe")},
        {"names another version", file,
         update_.sign(file, "tarnel update version=11 file=setting.inf")},
        {"the release's own comment over other bytes", "[Update]\nVersion=13\n", good},
        // A file without the key names version 1, whatever its comment says.
        {"a file without the key, signed for 12", "[Update]\n",
         update_.sign("[Update]\n", UpdateServer::release_comment(12, "setting.inf"))},
        {"signed by another key", file,
         update_.sign(file, UpdateServer::release_comment(12, "setting.inf"), true)},
        {"truncated signature", file, truncated},
        {"the package's signature", file, update_.signature("good")},
    };
    for (const Case& c : cases) {
        server_.set(UpdateServer::kVersionPath, UpdateServer::bytes(c.text));
        // An empty string in the table means that the server has no signature file at all, not
        // that it sends an empty one.
        if (c.signature.empty()) {
            server_.set(UpdateServer::kVersionSignaturePath, HttpReply::html("", 404));
        } else {
            server_.set(UpdateServer::kVersionSignaturePath, UpdateServer::bytes(c.signature));
        }
        // The finding must be CheckFailed and not UpToDate, so that a refused file is not mistaken
        // for the news that there is nothing newer.
        EXPECT_EQ(CheckServer().finding, UpdateFinding::CheckFailed) << c.name;
        EXPECT_FALSE(CheckForUpdate()) << c.name;
        // Nothing of it is kept for a later read.
        EXPECT_FALSE(platform::file_exists(UpdateFolder() + kUpdateVersionFile)) << c.name;
    }
    // The matching pair passes on the same server, which shows that the refusals above came from
    // the signatures.
    server_.set(UpdateServer::kVersionPath, UpdateServer::bytes(file));
    server_.set(UpdateServer::kVersionSignaturePath, UpdateServer::bytes(good));
    const UpdateCheckResult found = CheckServer();
    EXPECT_EQ(found.finding, UpdateFinding::Newer);
    EXPECT_EQ(found.version, 12);
    // A signed older version is no update: no downgrade is offered.
    update_.publish_version_file("[Update]\nVersion=5\n", 5);
    EXPECT_EQ(CheckServer().finding, UpdateFinding::UpToDate);
    // Looking for a version must not download the package, not even when a newer one was found.
    EXPECT_EQ(server_.count(UpdateServer::kPackagePath), 0u);
}

// The redirect target has the same bytes as the arranged release, whose signature therefore still
// fits. Whether an update is found depends only on the address being allowed.
TEST_F(SignedUpdateCheckTest, RedirectsStayOnHttpsAndOnTheServersHost) {
    const std::string file = "[Update]\nVersion=12\n";
    server_.set("/update/real.inf", UpdateServer::bytes(file));
    struct Case {
        const char* name;
        std::string location;
        const char* hosts;  // UpdateRedirectHosts
        bool found;
    };
    // localhost with this port reaches the same https server under another host name, so only the
    // name makes it a different host.
    const std::string port = platform::format_int(update_.https->port());
    const Case cases[] = {
        {"https to plain http on the same machine", server_.url("/update/real.inf"), "", false},
        {"https to plain http on a listed host",
         "http://localhost:" + platform::format_int(server_.port()) + "/update/real.inf",
         "localhost", false},
        {"to another host", "https://localhost:" + port + "/update/real.inf", "", false},
        {"to another host the setting lists", "https://localhost:" + port + "/update/real.inf",
         "localhost", true},
        {"on the same host", update_.url("/update/real.inf"), "", true},
    };
    for (const Case& c : cases) {
        UpdateServer::set(settings::Setting::UpdateRedirectHosts, c.hosts);
        server_.set(UpdateServer::kVersionPath, HttpReply::redirect(c.location));
        // The counter runs on through all rows, so only the growth within this row says whether
        // the target was asked.
        const std::size_t before = server_.count("/update/real.inf");
        EXPECT_EQ(CheckForUpdate(), c.found) << c.name;
        // A refused address is never asked.
        EXPECT_EQ(server_.count("/update/real.inf") > before, c.found) << c.name;
    }
}

TEST_F(SignedUpdateCheckTest, PlainHttpIsRefusedButForLoopback) {
    // The same release over plain http on loopback, a local mirror.
    UpdateServer plain;
    // The argument false starts the server without https.
    ASSERT_TRUE(plain.start(false));
    plain.arrange();
    EXPECT_TRUE(CheckForUpdate());
    // An https server spoken to in plain http is no server at all.
    UpdateServer::set(
        settings::Setting::UpdateBaseUrl,
        "http://127.0.0.1:" + platform::format_int(update_.https->port()) + "/update/");
    EXPECT_FALSE(CheckForUpdate());
    // A certificate the system's CAs and the setting's do not vouch for.
    update_.arrange();
    // With the setting's CA file gone, nothing vouches for the test server's certificate any more,
    // so the connection must fail before a request is sent.
    UpdateServer::set(settings::Setting::UpdateCaFile, "");
    EXPECT_FALSE(CheckForUpdate());
    // The one successful check went to the other server, so this one must not have seen a single
    // request for the version file.
    EXPECT_EQ(server_.count(UpdateServer::kVersionPath), 0u);
}

// Slow and oversized answers must be ended by limits of their own, since a long overall time-out
// would let them go on.
TEST_F(SignedUpdateCheckTest, TricklingAndHugeAnswersEndInFailure) {
    // Time-outs long enough that only the speed and size limits can end
    // these downloads early.
    UpdateServer::set(settings::Setting::UpdateCheckTimeout, "60");
    UpdateServer::set(settings::Setting::UpdateLowSpeedTime, "1");
    const std::string file = "[Update]\nVersion=12\n";
    HttpReply trickle = UpdateServer::bytes(file);
    // The file is 20 bytes long, so at one byte a second it would be complete well within the 60
    // seconds.
    trickle.trickle_ms = 1000;  // would take 20 s, and then pass
    HttpReply announced = UpdateServer::bytes("");
    // The LL makes the product 64 bits wide; 2147483648 no longer fits a 32-bit int.
    announced.generated_bytes = 2LL * 1024 * 1024 * 1024;
    HttpReply unannounced = announced;
    // Without an announced length the size is not known beforehand, so the limit has to count the
    // bytes as they arrive.
    unannounced.unannounced = true;
    struct Case {
        const char* name;
        const char* path;
        HttpReply reply;
    };
    const Case cases[] = {
        {"version file at a byte a second", UpdateServer::kVersionPath, trickle},
        {"2 GB announced", UpdateServer::kVersionPath, announced},
        {"2 GB unannounced", UpdateServer::kVersionPath, unannounced},
        {"2 GB of signature", UpdateServer::kVersionSignaturePath, unannounced},
    };
    for (const Case& c : cases) {
        // Puts the good answers back after the previous row. It also resets the settings, which is
        // why both limits are set again below.
        update_.arrange();
        UpdateServer::set(settings::Setting::UpdateCheckTimeout, "60");
        UpdateServer::set(settings::Setting::UpdateLowSpeedTime, "1");
        server_.set(c.path, c.reply);
        EXPECT_EQ(CheckServer().finding, UpdateFinding::CheckFailed) << c.name;
    }
    update_.arrange();
    // A normal check still succeeds, so the failures left nothing behind that blocks the next one.
    EXPECT_TRUE(CheckForUpdate());
}

TEST(ProgramVersion, StartRecordsTheRunningBuildNumber) {
    auto& store = platform::RegistryStore::user();
    const std::string build = platform::format_int(ProgramBuildNumber());
    // Nothing is stored before the first start, and that reads as an empty text and not as a
    // number.
    EXPECT_EQ(GetInstalledVersion(), "");
    ASSERT_TRUE(RecordProgramVersion());
    EXPECT_EQ(GetInstalledVersion(), build);
    ASSERT_TRUE(store.set_value(kInstalledVersionKey, kInstalledVersionValue, "0"));
    // The start routine must overwrite a value that differs from the running build, here the 0
    // stored just before, and not only fill in a missing one.
    theApp.PrepareProfiles();
    EXPECT_EQ(GetInstalledVersion(), build);
    EXPECT_NE(ProgramVersionText().find("(build " + build + ")"), std::string::npos);
}

}  // namespace
