// The answers sites were given: what a file (damaged ones included) reads
// as, how the answers for a request of several kinds combine, that an answer
// is kept across a restart, and what a write that fails leaves.
#include "platform/core/SitePermissions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "tests/support/core/TestFiles.h"

namespace {

using platform::PermissionAnswer;
using platform::SitePermissions;
using Entry = SitePermissions::Entry;
using namespace std::string_literals;

constexpr const char* kA = "http://a.cn:80";
constexpr const char* kB = "https://b.cn:443";

TEST(SitePermissions, AFileReadsAsItsAnswersTheLastOneWinning) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<Entry> entries;
    };
    // A line counts only if it has exactly three fields: an origin, a known kind in lower case,
    // and "allow" or "deny". One bad line does not stop the reading of those after it. The NUL row
    // needs the s suffix, as a plain literal would end at the NUL and the second line would never
    // reach parse.
    const Case cases[] = {
        {"written by the browser",
         SitePermissions::serialize(
             {{kA, platform::PermissionCamera, true}, {kB, platform::PermissionLocation, false}}),
         {{kA, platform::PermissionCamera, true}, {kB, platform::PermissionLocation, false}}},
        {"empty", "", {}},
        {"blanks, tabs and CR",
         "  http://a.cn:80\tcamera   allow \r\nhttps://b.cn:443 notifications deny\r\n",
         {{kA, platform::PermissionCamera, true}, {kB, platform::PermissionNotifications, false}}},
        {"a later answer of the same site and kind wins in the first one's place",
         "http://a.cn:80 camera allow\nhttps://b.cn:443 camera deny\nhttp://a.cn:80 camera deny\n",
         {{kA, platform::PermissionCamera, false}, {kB, platform::PermissionCamera, false}}},
        {"lines that are no answer are left out",
         "# comment\nhttp://a.cn:80 camera\nhttp://a.cn:80 camera allow extra\n"
         "http://a.cn camera allow\nhttp://a.cn:80 teleport allow\nhttp://a.cn:80 camera yes\n"
         "javascript:x camera allow\nhttp://a.cn:80 CAMERA allow\nhttp://a.cn:80 microphone deny\n",
         {{kA, platform::PermissionMicrophone, false}}},
        {"a NUL in a line",
         "http://a.cn:80 camera\0 allow\nhttp://a.cn:80 camera deny\n"s,
         {{kA, platform::PermissionCamera, false}}},
        {"a line far too long",
         std::string(5000, 'a') + " camera allow\nhttp://a.cn:80 pointer-lock allow\n",
         {{kA, platform::PermissionPointerLock, true}}},
    };
    for (const Case& c : cases) {
        // The comparison includes the order. In the row with a repeated answer, a.cn comes first
        // with false: the third line changed the value but did not move the entry behind b.cn.
        EXPECT_EQ(SitePermissions::parse(c.file), c.entries) << c.name;
    }
}

TEST(SitePermissions, EveryKindHasAWordThatReadsBack) {
    // The walk goes up one bit at a time and ends at the first bit that is not in the mask. It
    // reaches every kind only as long as the kinds fill the mask from the lowest bit without a
    // gap.
    for (unsigned bit = 1; bit & platform::kEveryPermission; bit <<= 1) {
        const auto kind = static_cast<platform::SitePermission>(bit);
        const std::string word = SitePermissions::name_of(kind);
        ASSERT_FALSE(word.empty()) << bit;
        EXPECT_EQ(SitePermissions::kind_named(word), kind) << word;
    }
}

TEST(SitePermissions, ARequestOfSeveralKindsIsAllowedOnlyWhenEachIs) {
    SitePermissions answers("");
    const unsigned call = platform::PermissionCamera | platform::PermissionMicrophone;
    EXPECT_EQ(answers.answer(kA, call), PermissionAnswer::Ask);
    ASSERT_TRUE(answers.set(kA, platform::PermissionCamera, PermissionAnswer::Allow));
    EXPECT_EQ(answers.answer(kA, platform::PermissionCamera), PermissionAnswer::Allow);
    // Half of it allowed still asks; one kind denied denies the whole.
    EXPECT_EQ(answers.answer(kA, call), PermissionAnswer::Ask);
    ASSERT_TRUE(answers.set(kA, platform::PermissionMicrophone, PermissionAnswer::Deny));
    EXPECT_EQ(answers.answer(kA, call), PermissionAnswer::Deny);
    // One call with both bits sets both kinds, and it replaces the earlier Deny for the
    // microphone.
    ASSERT_TRUE(answers.set(kA, call, PermissionAnswer::Allow));
    EXPECT_EQ(answers.answer(kA, call), PermissionAnswer::Allow);
    // Answers are the origin's: another port or scheme is another site.
    EXPECT_EQ(answers.answer("http://a.cn:8080", call), PermissionAnswer::Ask);
    EXPECT_EQ(answers.answer("https://a.cn:443", call), PermissionAnswer::Ask);
    // A request for no kind at all must not pass as allowed merely because nothing in it was
    // denied.
    EXPECT_EQ(answers.answer(kA, 0), PermissionAnswer::Ask);
    // Ask forgets.
    ASSERT_TRUE(answers.set(kA, platform::PermissionCamera, PermissionAnswer::Ask));
    EXPECT_EQ(answers.answer(kA, call), PermissionAnswer::Ask);
    // Forgetting the camera leaves the microphone's answer alone, although both were set in one
    // call.
    EXPECT_EQ(answers.answer(kA, platform::PermissionMicrophone), PermissionAnswer::Allow);
    EXPECT_FALSE(answers.set("file:///x", platform::PermissionCamera, PermissionAnswer::Allow));
    EXPECT_FALSE(answers.set("", platform::PermissionCamera, PermissionAnswer::Allow));
}

TEST(SitePermissions, AnAnswerIsKeptForTheNextRunAndClearedWithTheFile) {
    test_support::TestFolder home("site-permissions");
    ASSERT_FALSE(home.path().empty());
    const std::string file = home.path() + "/data/tarnel/site-permissions.txt";
    // The counter lives outside the block because the callback refers to it and it is read after
    // the object is gone. The three successful calls to set must each report once.
    int changes = 0;
    {
        SitePermissions answers(file);
        answers.set_on_change([&] { ++changes; });
        // The program's folder is made when it is missing.
        EXPECT_TRUE(answers.set(kA, platform::PermissionNotifications, PermissionAnswer::Allow));
        EXPECT_TRUE(answers.set(kB, platform::PermissionLocation, PermissionAnswer::Deny));
        EXPECT_TRUE(answers.set(kB, platform::PermissionCamera, PermissionAnswer::Allow));
    }
    EXPECT_EQ(changes, 3);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask strips the file type bits. What is left must be read and write for the owner only,
    // since the file tells which sites the user has dealt with.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The first object is gone by now, so whatever this one knows it has read from the file.
    SitePermissions next(file);
    EXPECT_EQ(next.answer(kA, platform::PermissionNotifications), PermissionAnswer::Allow);
    EXPECT_EQ(next.answer(kB, platform::PermissionLocation), PermissionAnswer::Deny);
    EXPECT_EQ(next.origins(platform::PermissionNotifications, true), std::vector<std::string>{kA});

    EXPECT_TRUE(next.forget_site(kB));
    // A fresh object is used to show that forget_site also rewrote the file, not just the memory
    // of next. Both answers of kB are gone, the denied and the allowed one.
    EXPECT_EQ(SitePermissions(file).entries(),
              (std::vector<Entry>{{kA, platform::PermissionNotifications, true}}));
    EXPECT_TRUE(next.clear());
    EXPECT_FALSE(platform::file_exists(file));
    EXPECT_EQ(next.answer(kA, platform::PermissionNotifications), PermissionAnswer::Ask);
    // Clearing what is not there is no failure.
    EXPECT_TRUE(next.clear());
}

TEST(SitePermissions, AFailedWriteKeepsTheOldFileAndTheAnswerForTheRun) {
    test_support::TestFolder home("site-permissions");
    ASSERT_FALSE(home.path().empty());
    const std::string file = home.path() + "/site-permissions.txt";
    const std::string before = SitePermissions::serialize({{kA, platform::PermissionCamera, true}});
    ASSERT_TRUE(platform::write_file_atomic(file, before));
    SitePermissions answers(file);
    // It starts as true, so the check below can only pass if set really reported the failure.
    bool stored = true;
    {
        // The limit of 16 bytes is less than a single answer takes, so the write must fail. It
        // applies only inside this block; the old file was written before it, and the results are
        // checked after it is lifted.
        test_support::ScopedFileSizeLimit limit(16);
        if (!limit.ok()) {
            GTEST_SKIP() << "file size limit cannot be set";
        }
        stored = answers.set(kB, platform::PermissionLocation, PermissionAnswer::Allow);
    }
    EXPECT_FALSE(stored);
    // A false from set means "not stored", not "not accepted": the answer still holds for as long
    // as this object lives.
    EXPECT_EQ(answers.answer(kB, platform::PermissionLocation), PermissionAnswer::Allow);
    EXPECT_EQ(test_support::read_bytes(file), before);
}

TEST(SitePermissions, TheOldestAnswerGivesWayBeyondTheMostKept) {
    SitePermissions answers("");
    // The "<=" makes one answer more than the limit. With a limit of 3 it would set h0 to h3, and
    // h1 to h3 would remain.
    for (std::size_t i = 0; i <= SitePermissions::kMaxAnswers; ++i) {
        ASSERT_TRUE(answers.set("http://h" + std::to_string(i) + ".cn:80",
                                platform::PermissionCamera, PermissionAnswer::Allow));
    }
    EXPECT_EQ(answers.entries().size(), SitePermissions::kMaxAnswers);
    EXPECT_EQ(answers.answer("http://h0.cn:80", platform::PermissionCamera), PermissionAnswer::Ask);
    // A full set has to survive writing and reading back, so parse must not drop anything at the
    // limit itself.
    EXPECT_EQ(SitePermissions::parse(SitePermissions::serialize(answers.entries())),
              answers.entries());
}

}  // namespace
