/*
 * Runs a registry kept in one ini-like text file against real files, and compares both what the
 * store returns and the exact bytes it leaves. The fixture gives each test a folder of its own and
 * a store on registry.ini in it, a file that does not exist until something writes it. Tests
 * change the file through the store, or write raw bytes past it to stand for hand edits and
 * damage, then look at values, file text and folder entries. Others add threads, a file size
 * limit, a read-only mode or an oversized file. One test needs no fixture, since it only asks
 * where the user's own store lives.
 */
#include "platform/core/RegistryStore.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include "tests/support/core/TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Text.h"

using namespace platform;
using namespace std::string_literals;

namespace {

const char kTarnel[] = "HKEY_CURRENT_USER\\Software\\tarnel";

// The store is made in SetUp because its path needs the folder. If the folder could not be made,
// the assertion ends SetUp and the test body does not run, so store() is not reached with a null
// pointer. Members are destroyed in reverse order, so the store goes before its folder.
class RegistryStoreTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = folder_.path();
        ASSERT_FALSE(dir_.empty());
        store_ = std::make_unique<RegistryStore>(dir_ + "/registry.ini");
    }

    RegistryStore& store() { return *store_; }
    // Writes past the store, with no escaping or checks, so a test can leave bytes that set_value
    // would refuse or encode.
    void put(const std::string& bytes) {
        EXPECT_TRUE(test_support::write_bytes(store_->file(), bytes));
    }
    std::string contents() const { return test_support::read_bytes(store_->file()); }
    // Lists the whole folder, which shows a temporary or lock file left behind as well as the
    // store itself.
    std::vector<std::string> entries() const { return test_support::folder_entries(dir_); }

    test_support::TestFolder folder_{"registry"};
    std::string dir_;
    std::unique_ptr<RegistryStore> store_;
};

using Names = std::vector<std::string>;

TEST_F(RegistryStoreTest, EveryValueRoundTripsOnOneLine) {
    const std::string values[] = {
        "",
        "plain",
        "C:\\new\\table",  // backslashes before letters that name escapes
        "\\n is not a break",
        "\n",
        "\r\n",
        "ends in a backslash\\",
        "\\\\server\\share",
        " spaced ",
        "\"quoted\"",
        "a=b",
        "[HKEY_CURRENT_USER]",
        "; not a comment",
        "网址 http://例子.cn/",
        "a\0b"s,
        "\\0",
    };
    for (std::size_t i = 0; i < std::size(values); ++i) {
        ASSERT_TRUE(store().set_value(kTarnel, "v" + format_int(i), values[i]));
    }
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(store().get_value(kTarnel, "v" + format_int(i)), values[i])
            << testing::PrintToString(values[i]);
    }
    // One header line and one line for each of the 16 values give 17 line feeds. A raw CR, LF or
    // NUL from a value would break these counts, so all three have to be stored escaped.
    const std::string text = contents();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + std::ssize(values));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);
}

TEST_F(RegistryStoreTest, AValueCannotForgeAKeyOrAnotherValue) {
    const std::string evil = "HKEY_CURRENT_USER\\Software\\Evil";
    // The third value has a backslash right before the line break. If only the break were escaped,
    // the file would hold x\\n, which reads back as a backslash and the letter n.
    for (const std::string& value :
         {"x\n[" + evil + "]\nname=1", "x\r[" + evil + "]\rname=1", "x\\\n[" + evil + "]\n"}) {
        SCOPED_TRACE(testing::PrintToString(value));
        ASSERT_TRUE(store().set_value(kTarnel, "v", value));
        EXPECT_FALSE(store().key_exists(evil));
        EXPECT_EQ(store().get_value(evil, "name"), std::nullopt);
        EXPECT_EQ(store().value_names(kTarnel), Names{"v"});
        EXPECT_EQ(store().get_value(kTarnel, "v"), value);
    }
}

TEST_F(RegistryStoreTest, KeyPathsAndNamesIgnoreCase) {
    ASSERT_TRUE(store().set_value("HKEY_CURRENT_USER\\Software\\Tarnel", "Version", "1"));
    EXPECT_EQ(store().get_value("hkey_current_user\\SOFTWARE\\tarnel", "VERSION"), "1");
    ASSERT_TRUE(store().set_value("HKEY_CURRENT_USER\\software\\TARNEL", "version", "2"));
    ASSERT_TRUE(store().set_value(" HKEY_CURRENT_USER\\Software\\Tarnel\\ ", "Other", "3"));
    // The spelling of the first write stays for the key and the value name, and later writes in
    // another case only change the value. The blanks and the trailing backslash around the third
    // path are dropped, so it lands in the same section.
    EXPECT_EQ(contents(), "[HKEY_CURRENT_USER\\Software\\Tarnel]\nVersion=2\nOther=3\n");
    EXPECT_TRUE(store().key_exists("HKEY_CURRENT_USER\\SOFTWARE\\TARNEL"));
    EXPECT_EQ(store().get_value(kTarnel, "Missing"), std::nullopt);
    EXPECT_EQ(store().get_value("HKEY_CURRENT_USER\\Software\\Missing", "Version"), std::nullopt);
}

// A blank before a trailing backslash went into the header ("[K ]"), which
// reads back as "K": the value was stored and never found.
TEST_F(RegistryStoreTest, BlanksBeforeATrailingBackslashAreNotPartOfThePath) {
    ASSERT_TRUE(store().set_value("K \\", "v", "1"));
    EXPECT_EQ(store().get_value("K \\", "v"), "1");
    EXPECT_EQ(store().get_value("K", "v"), "1");
    // Trimming has to repeat until nothing more comes off: the last blank, a backslash, a blank, a
    // backslash, and the leading blank go in turn, which leaves k.
    ASSERT_TRUE(store().set_value(" k\\ \\ ", "v", "2"));
    EXPECT_EQ(contents(), "[K]\nv=2\n");
    EXPECT_TRUE(store().delete_key("K \\"));
    EXPECT_FALSE(store().key_exists("K"));
}

TEST_F(RegistryStoreTest, ALoneCrEndingTheFileIsALineBreak) {
    // As it is before an LF: the value must not change when a write adds
    // lines after it.
    put("[K]\nv=1\r");
    EXPECT_EQ(store().get_value("K", "v"), "1");
    ASSERT_TRUE(store().set_value("L", "w", "2"));
    // The added LF joins the lone CR into one CRLF. Had the first read taken the CR as part of the
    // value, v would have changed from "1\r" to "1" through a write to another key.
    EXPECT_EQ(contents(), "[K]\nv=1\r\n[L]\nw=2\n");
    EXPECT_EQ(store().get_value("K", "v"), "1");
    EXPECT_EQ(store().get_value("L", "w"), "2");
}

TEST_F(RegistryStoreTest, MissingFileReadsAsEmpty) {
    EXPECT_EQ(store().get_value(kTarnel, "version"), std::nullopt);
    EXPECT_FALSE(store().key_exists(kTarnel));
    EXPECT_TRUE(store().value_names(kTarnel).empty());
    EXPECT_FALSE(store().delete_value(kTarnel, "version"));
    EXPECT_FALSE(store().delete_key(kTarnel));
    // Neither reads nor deletes that find nothing may create the file.
    EXPECT_TRUE(entries().empty());
}

TEST_F(RegistryStoreTest, DeletingAKeyDeletesItsSubtreeOnly) {
    put("; kept\n"
        "[A]\nv=1\n"
        "[A\\B]\nv=2\n"
        "[AB]\nv=3\n"
        "[a\\b\\C]\nv=4\n"
        "[Other\\A]\nv=5\n"
        "[A\\B\\D]\nv=6\n");
    // Three sections go, whatever their case and wherever they stand: [A\B], [a\b\C] and [A\B\D].
    // [AB] stays although it starts with A, because a subkey needs a backslash after the parent's
    // whole name.
    EXPECT_TRUE(store().delete_key("a\\B"));
    EXPECT_EQ(contents(), "; kept\n[A]\nv=1\n[AB]\nv=3\n[Other\\A]\nv=5\n");
    EXPECT_TRUE(store().delete_key("A"));
    EXPECT_EQ(contents(), "; kept\n[AB]\nv=3\n[Other\\A]\nv=5\n");
    EXPECT_FALSE(store().delete_key("A"));
    EXPECT_TRUE(store().key_exists("AB"));
}

TEST_F(RegistryStoreTest, AKeyBelowMakesItsParentsExist) {
    ASSERT_TRUE(
        store().create_key("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main"));
    EXPECT_TRUE(store().key_exists("HKEY_CURRENT_USER\\Software\\Microsoft"));
    EXPECT_TRUE(store().key_exists("hkey_current_user"));
    // Soft is only the start of the name Software, and a parent has to match a whole part of the
    // path.
    EXPECT_FALSE(store().key_exists("HKEY_CURRENT_USER\\Soft"));
    EXPECT_FALSE(
        store().key_exists("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main\\X"));
    // Creating an existing key changes nothing.
    ASSERT_TRUE(
        store().create_key("hkey_current_user\\software\\microsoft\\internet explorer\\main"));
    EXPECT_EQ(contents(), "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main]\n");
    // Deleting a parent that has no section of its own still takes its subtree.
    EXPECT_TRUE(store().delete_key("HKEY_CURRENT_USER\\Software"));
    // The root existed only through the section below it, so it goes when that section does.
    EXPECT_FALSE(store().key_exists("HKEY_CURRENT_USER"));
}

TEST_F(RegistryStoreTest, ValueNamesAndDeletes) {
    // A name that is not UTF-8 (a damaged file) is not listed: no lookup finds it.
    put("[K]\n@=default\nb=1\njunk\nB=shadowed\n=no name\n\xFFx=broken\na=2\n[K]\nlater=3\n");
    // Left out are junk, which has no equals sign, B, which is b again in another case, the line
    // with an empty name, and later, which stands in a second [K] section that reads do not reach.
    EXPECT_EQ(store().value_names("k"), (Names{"@", "b", "a"}));
    for (const std::string& name : store().value_names("k")) {
        EXPECT_TRUE(store().get_value("K", name).has_value()) << name;
    }
    EXPECT_EQ(store().get_value("K", "b"), "1");
    EXPECT_EQ(store().get_value("K", "later"), std::nullopt);

    // Both the b and the B line must go. If only the first were removed, the next read would find
    // "shadowed" and the deleted value would seem to come back with another text.
    EXPECT_TRUE(store().delete_value("K", "B"));
    EXPECT_EQ(store().get_value("K", "b"), std::nullopt);
    EXPECT_FALSE(store().delete_value("K", "b"));
    EXPECT_FALSE(store().delete_value("Missing", "a"));
    EXPECT_EQ(contents(), "[K]\n@=default\njunk\n=no name\n\xFFx=broken\na=2\n[K]\nlater=3\n");
}

TEST_F(RegistryStoreTest, DamagedFileGivesFirstMatchAndKeepsItsLines) {
    const std::string damaged =
        "\x7F"
        "ELF\x01\x02\0\0\xFF\n"
        "orphan=before any key\n"
        "[K]\r\n"
        "v=first\\q\\\r\n"
        "bin=\xFF\xFEok\0tail\r\n"
        "[K]\n"
        "v=second\n"
        "[torn\n"
        "w=1"s;
    put(damaged);
    // An unknown escape such as \q and a backslash with nothing after it are kept as they are, and
    // the CR belongs to the line break, not to the value.
    EXPECT_EQ(store().get_value("K", "v"), "first\\q\\");
    // Each byte that is not valid UTF-8 reads as U+FFFD, three bytes long, while a raw NUL inside
    // the line is kept. Only the returned text is mended: the file keeps its own bytes, as the
    // comparison below shows.
    EXPECT_EQ(store().get_value("K", "bin"), "\xEF\xBF\xBD\xEF\xBF\xBDok\0tail"s);
    EXPECT_EQ(store().get_value("K", "w"), std::nullopt);
    EXPECT_EQ(store().value_names("K"), (Names{"v", "bin"}));

    // Added lines take the file's first line break, and the last line gets one.
    ASSERT_TRUE(store().set_value("K", "new", "1"));
    ASSERT_TRUE(store().set_value("Fresh", "x", "2"));
    // The new value goes to the end of the first [K] section. In the second it would never be
    // found, since lookups stop at the first.
    EXPECT_EQ(contents(),
              "\x7F"
              "ELF\x01\x02\0\0\xFF\n"
              "orphan=before any key\n"
              "[K]\r\n"
              "v=first\\q\\\r\n"
              "bin=\xFF\xFEok\0tail\r\n"
              "new=1\n"
              "[K]\n"
              "v=second\n"
              "[torn\n"
              "w=1\n"
              "[Fresh]\n"
              "x=2\n"s);
}

TEST_F(RegistryStoreTest, UnusablePathsAndNamesAreRefused) {
    put("[K]\nv=1\n");
    // The s suffix keeps the NUL in the string. Without it "A\0B" would end after A, which is a
    // usable path, and the refusals would not be tested.
    for (const std::string& path : {""s, " "s, "\\"s, "A]B"s, "A\nB"s, "A\rB"s, "A\0B"s}) {
        EXPECT_FALSE(store().set_value(path, "v", "x")) << testing::PrintToString(path);
        EXPECT_FALSE(store().create_key(path)) << testing::PrintToString(path);
        EXPECT_FALSE(store().delete_key(path)) << testing::PrintToString(path);
    }
    for (const std::string& name : {""s, "a=b"s, "[x"s, "x]"s, ";x"s, "a\nb"s, " a"s, "a\0"s}) {
        // Each of these names would be read back as something else, or not at all: a=b, for one,
        // would come back as the name a with a value starting with b=.
        EXPECT_FALSE(store().set_value("K", name, "x")) << testing::PrintToString(name);
        EXPECT_EQ(store().get_value("K", name), std::nullopt) << testing::PrintToString(name);
    }
    EXPECT_EQ(contents(), "[K]\nv=1\n");
}

TEST_F(RegistryStoreTest, NewFileIsPrivateAndAnExistingModeIsKept) {
    ASSERT_TRUE(store().set_value(kTarnel, "version", "3"));
    struct stat st {};
    ASSERT_EQ(::stat(store().file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A write puts a new file in the old one's place, so the mode has to be carried over, or the
    // 0640 set here would fall back to 0600.
    ASSERT_EQ(::chmod(store().file().c_str(), 0640), 0);
    ASSERT_TRUE(store().set_value(kTarnel, "version", "4"));
    ASSERT_EQ(::stat(store().file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(RegistryStoreTest, MissingFolderFailsAndCreatesNothing) {
    RegistryStore elsewhere(dir_ + "/tarnel/registry.ini");
    EXPECT_FALSE(elsewhere.set_value(kTarnel, "version", "1"));
    EXPECT_FALSE(elsewhere.create_key(kTarnel));
    // The missing folder is not made on the way, so the parent stays empty.
    EXPECT_TRUE(entries().empty());
}

TEST_F(RegistryStoreTest, FailedReplaceKeepsTheOldFileAndLeavesNoTemporary) {
    put("[K]\nv=old\n");
    // The temporary file's write fails part way.
    bool written = true;
    {
        // The limit leaves room for the old file but not for 100000 bytes. It ends with this
        // block, so the checks below run without it.
        test_support::ScopedFileSizeLimit limit(4096);
        if (!limit.ok()) {
            GTEST_SKIP() << "file size limit cannot be set";
        }
        written = store().set_value("K", "v", std::string(100000, 'v'));
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(contents(), "[K]\nv=old\n");
    EXPECT_EQ(entries(), Names{"registry.ini"});
}

TEST_F(RegistryStoreTest, ConcurrentWritersLoseNothing) {
    constexpr int kThreads = 6;
    constexpr int kWrites = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            // Two stores on one file must not lose each other's changes either.
            RegistryStore own(store().file());
            // Odd threads use a store of their own and even ones share the fixture's, so changes
            // meet both inside one object and between objects that know of each other only through
            // the file.
            RegistryStore& target = t % 2 ? own : store();
            const std::string key = std::string(kTarnel) + "\\T" + format_int(t);
            for (int i = 0; i < kWrites; ++i) {
                const std::string name = "n" + format_int(t) + "_" + format_int(i);
                target.set_value(kTarnel, name, format_int(i));
                target.set_value(key, "temp", name);
                target.delete_value(key, "temp");
                target.get_value(kTarnel, "n0_0");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 6 threads times 25 writes make 150 names under one key. A writer that worked from an
    // outdated copy of the file would drop some of them.
    EXPECT_EQ(store().value_names(kTarnel).size(), std::size_t{kThreads * kWrites});
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kWrites; ++i) {
            EXPECT_EQ(store().get_value(kTarnel, "n" + format_int(t) + "_" + format_int(i)),
                      format_int(i));
        }
        // The last change to each of these keys deleted its only value, and a key without values
        // still exists.
        EXPECT_TRUE(store().key_exists(std::string(kTarnel) + "\\T" + format_int(t)));
    }
    EXPECT_EQ(entries(), Names{"registry.ini"});
}

// Start-up reads about nine values; each read the whole file before.
TEST_F(RegistryStoreTest, AnUnchangedFileIsNotReadAgain) {
    std::string text = "[HKEY_CURRENT_USER\\Software\\tarnel\\Settings]\n";
    for (int i = 0; i < 20000; ++i) {
        text += "Value" + format_int(i) + "=stored text\n";
    }
    // The value asked for is on the last line, so a search through the text has to pass all the
    // others.
    put(text + "HomePage=http://127.0.0.1/\n");
    ASSERT_TRUE(test_support::wait_until_file_settled(store().file()));
    const long long before = test_support::bytes_read_so_far();
    if (before < 0) {
        GTEST_SKIP() << "the system does not count the bytes read";
    }
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(store().get_value("HKEY_CURRENT_USER\\Software\\tarnel\\Settings", "HomePage"),
                  "http://127.0.0.1/");
    }
    // The text is about 449 KB. Twice that allows one full read and some slack, while nine full
    // reads would come to about 4 MB.
    EXPECT_LT(test_support::bytes_read_so_far() - before, 2 * static_cast<long long>(text.size()));

    // A hand edit shows at the next read, even one of the same size made at once.
    put("[K]\nv=1\n");
    EXPECT_EQ(store().get_value("K", "v"), "1");
    // Both texts are 8 bytes long, so a check of the file's size alone would miss this edit.
    put("[K]\nv=2\n");
    EXPECT_EQ(store().get_value("K", "v"), "2");
    EXPECT_EQ(store().value_names("K"), Names{"v"});
}

// A person who makes the store read-only means it, and the superuser, whom
// the system lets write anything, is refused as well.
TEST_F(RegistryStoreTest, AReadOnlyFileIsNotReplaced) {
    // The value and the subkey exist, so the deletes below would succeed on a writable file, and
    // their failure comes from the mode alone.
    const std::string before = "[K]\nv=1\n[K\\Sub]\n";
    put(before);
    ASSERT_EQ(::chmod(store().file().c_str(), 0400), 0);
    EXPECT_FALSE(store().set_value("K", "v", "2"));
    EXPECT_FALSE(store().delete_value("K", "v"));
    EXPECT_FALSE(store().delete_key("K\\Sub"));
    EXPECT_FALSE(store().create_key("New"));
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(entries(), Names{"registry.ini"});
    EXPECT_EQ(store().get_value("K", "v"), "1");

    ASSERT_EQ(::chmod(store().file().c_str(), 0600), 0);
    // The refusal is not remembered: the same store writes again as soon as the mode allows it.
    EXPECT_TRUE(store().set_value("K", "v", "2"));
    EXPECT_EQ(store().get_value("K", "v"), "2");
}

TEST(RegistryStoreUser, LivesInTheUsersConfigFolder) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    ASSERT_TRUE((xdg != nullptr && xdg[0] == '/') || home != nullptr);
    const std::string config =
        xdg != nullptr && xdg[0] == '/' ? std::string(xdg) : std::string(home) + "/.config";
    EXPECT_EQ(RegistryStore::user().file(), config + "/tarnel/registry.ini");
    EXPECT_EQ(&RegistryStore::user(), &RegistryStore::user());
}

}  // namespace

namespace {

// A store grown far past what it holds (damage, another program) is left
// as it is and costs nothing: every value reads as missing, so the defaults
// apply, and no change replaces it.
TEST_F(RegistryStoreTest, AStoreLargerThanItsLimitIsNeitherReadNorReplaced) {
    put("[K]\nv=1\n");
    // The file grows with zero bytes after its text, so [K] and v=1 are still at its start. That
    // they read as missing shows that the size is checked before the content is used.
    std::filesystem::resize_file(store().file(), 100 * 1024 * 1024);
    struct stat before {};
    ASSERT_EQ(::stat(store().file().c_str(), &before), 0);
    const long long read_before = test_support::bytes_read_so_far();
    EXPECT_EQ(store().get_value("K", "v"), std::nullopt);
    EXPECT_FALSE(store().key_exists("K"));
    EXPECT_FALSE(store().set_value("K", "w", "2"));
    // Here "missing" must not lead to a write: w cannot be found, but adding it would replace a
    // file whose content was not read.
    EXPECT_FALSE(store().set_missing_values("K", {{"w", "2"}}));
    EXPECT_FALSE(store().delete_key("K"));
    EXPECT_LT(test_support::bytes_read_so_far() - read_before, 1 << 20);
    struct stat after {};
    ASSERT_EQ(::stat(store().file().c_str(), &after), 0);
    // A replaced file would have another inode, even with the same size.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(entries(), Names{"registry.ini"});

    // At the limit it is a store like any other.
    std::string text = "[K]\nv=1\n";
    // text.size() is still 8 when the filler's length is worked out. 8 bytes, 9 for the header,
    // the limit less 20 for the filler and 1 for the last break come to the limit less 2.
    text += "[Filler]\n" + std::string(RegistryStore::kMaxFileBytes - text.size() - 12, ';') + "\n";
    put(text);
    ASSERT_EQ(text.size(), RegistryStore::kMaxFileBytes - 2);
    EXPECT_EQ(store().get_value("K", "v"), "1");
    // The new value is as long as the old one, so the rewritten file stays within the limit and
    // can be read again.
    EXPECT_TRUE(store().set_value("K", "v", "2"));
    EXPECT_EQ(store().get_value("K", "v"), "2");
}

TEST_F(RegistryStoreTest, MissingValuesAreAddedInOneWriteAndPresentOnesKept) {
    put("[K]\nv=mine\n");
    EXPECT_TRUE(store().set_missing_values("K", {{"v", "default"}, {"w", "new"}}));
    EXPECT_EQ(store().get_value("K", "v"), "mine");
    EXPECT_EQ(store().get_value("K", "w"), "new");
    EXPECT_TRUE(store().set_missing_values("Other\\Key", {{"a", "line\nbreak"}}));
    EXPECT_EQ(store().get_value("Other\\Key", "a"), "line\nbreak");
    const std::string now = contents();
    // With nothing to add the call still succeeds, and the text stays as it was. False is for a
    // failure, such as the unusable name below.
    EXPECT_TRUE(store().set_missing_values("K", {{"v", "x"}, {"w", "y"}}));
    EXPECT_EQ(contents(), now);
    EXPECT_FALSE(store().set_missing_values("K", {{"bad=name", "x"}}));
}

}  // namespace
