// Chinese typed through a real input method: fcitx5 with its pinyin engine,
// switched on in every box (see tests/support/isolate.sh --ime). Return and
// Esc during a composition are the input method's: Return puts the pinyin
// in as letters, Esc drops it, and neither reaches our own handlers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/CURLRecords.h"
#include "common/Settings.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/Text.h"
#include "resources/Dialogs.h"
#include "tests/support/FrameTest.h"
#include "tests/support/TestWindows.h"

namespace {

using test_support::press;
using test_support::type_text;

constexpr const char* kNihao = "\u4f60\u597d";

class InputMethodTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        server_.set_html("/a", test_support::page("A", "<input id=f>"));
        server_.set_html("/search", test_support::page("Found"));
        platform::RegistryStore::user().set_value(settings::kSettingsKey, "GoogleHost",
                                                  server_.host());
        platform::profile_write_string("SERACH", "ENGINE", "0", theApp.m_strConfigIni);
        theApp.m_strStartURL = server_.url("/a");
        ASSERT_NO_FATAL_FAILURE(open_frame("A"));
        ASSERT_TRUE(activate());
    }
    CNavRow& row() { return frame_->m_wndNavRow; }
    std::size_t searches() {
        std::size_t n = 0;
        for (const auto& r : server_.requests()) {
            n += r.target.rfind("/search?", 0) == 0 ? 1 : 0;
        }
        return n;
    }
    // Types pinyin and a space, which picks the first candidate, once the
    // input method has pinyin on for the focused box: on a loaded machine
    // its first start can still be under way.
    bool type_chinese(const std::string& pinyin) {
        const bool ready = platform::run_until(
            [] {
                FILE* out = ::popen("fcitx5-remote -n 2>/dev/null", "r");
                char name[64] = {};
                const bool got = out && std::fgets(name, sizeof name, out);
                if (out) {
                    ::pclose(out);
                }
                return got && std::string(name).rfind("pinyin", 0) == 0;
            },
            10000);
        return ready && type_text(pinyin) && press("space");
    }
    bool wait_text(const platform::Edit& box, const std::string& expected) {
        return platform::run_until([&] { return box.text() == expected; }, 10000);
    }
};

TEST_F(InputMethodTest, TheAddressBoxLeavesReturnAndEscToTheComposition) {
    platform::Edit& box = row().m_editAddress;
    row().FocusAddress();
    ASSERT_TRUE(platform::run_until([&] { return box.has_focus(); }, 3000));
    ASSERT_TRUE(type_chinese("nihao"));
    ASSERT_TRUE(wait_text(box, kNihao)) << box.text();
    // Return ends the composition with its letters; the page stays.
    ASSERT_TRUE(type_text("shi"));
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(wait_text(box, std::string(kNihao) + "shi")) << box.text();
    // Esc drops the pinyin only: what was typed before stays in the box.
    ASSERT_TRUE(type_text("ma"));
    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(type_text("x"));
    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(wait_text(box, std::string(kNihao) + "shi")) << box.text();
    EXPECT_EQ(searches(), 0u);
    EXPECT_EQ(title(), "A");
    // With no composition open, Return is the box's again: a search.
    ASSERT_TRUE(press("Return"));
    EXPECT_TRUE(platform::run_until([&] { return searches() == 1 && title() == "Found"; }, 10000));
}

TEST_F(InputMethodTest, TheSearchBoxSearchesOnlyOnceTheCompositionIsDone) {
    platform::Edit& box = row().m_editSearch;
    row().FocusSearch();
    ASSERT_TRUE(platform::run_until([&] { return box.has_focus(); }, 3000));
    ASSERT_TRUE(type_chinese("nihao"));
    ASSERT_TRUE(wait_text(box, kNihao)) << box.text();
    ASSERT_TRUE(type_text("ma"));
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(wait_text(box, std::string(kNihao) + "ma")) << box.text();
    EXPECT_EQ(searches(), 0u);
    ASSERT_TRUE(press("Return"));
    EXPECT_TRUE(platform::run_until([&] { return searches() == 1; }, 10000));
    // The term reached the engine whole, in the form's national encoding.
    EXPECT_EQ(server_.requests().back().target, "/search?ie=gb2312&q=%C4%E3%BA%C3ma");
}

TEST_F(InputMethodTest, AWebFormGetsTheCharacters) {
    ASSERT_EQ(script("document.getElementById('f').focus(); document.activeElement.id"), "f");
    view()->FocusPage();
    ASSERT_TRUE(type_chinese("nihao"));
    EXPECT_TRUE(platform::run_until(
        [&] { return script("document.getElementById('f').value") == kNihao; }, 10000))
        << script("document.getElementById('f').value");
}

TEST_F(InputMethodTest, TheFindRowKeepsItsTextAndStaysOpenDuringAComposition) {
    ASSERT_TRUE(press("ctrl+f"));
    platform::Edit& box = frame_->m_wndFindRow.m_editText;
    ASSERT_TRUE(platform::run_until([&] { return box.has_focus(); }, 3000));
    ASSERT_TRUE(type_text("ni"));
    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(type_chinese("nihao"));
    ASSERT_TRUE(wait_text(box, kNihao)) << box.text();
    EXPECT_TRUE(box.is_visible());
    // Esc with no composition closes the row, as before.
    ASSERT_TRUE(press("Escape"));
    EXPECT_TRUE(platform::run_until([&] { return !box.has_focus(); }, 3000));
}

// Return during a composition in the add-bookmark dialog puts the pinyin
// in as letters and leaves the dialog open; the Return after it closes it.
TEST_F(InputMethodTest, TheAddBookmarkDialogStaysOpenForTheComposition) {
    test_support::AnswerDialog type_name(
        [] { return test_support::showing_dialog(resources::IDD_ADD_BOOKMARK); },
        [](platform::Dialog&) { return true; },
        [&](platform::Dialog&) {
            return type_text("nihao") && press("Return") && type_chinese("nihao") &&
                   press("Return");
        },
        [](platform::Dialog&) { return false; });
    test_support::ModalGuard guard;
    ASSERT_TRUE(click(row().m_btnAddBookmark));
    ASSERT_TRUE(platform::run_until(
        [&] {
            auto lock = theRecords.Lock();
            return !theRecords.m_arrBookmarks.empty();
        },
        20000));
    EXPECT_FALSE(guard.fired());
    auto lock = theRecords.Lock();
    const std::string name = theRecords.m_arrBookmarks.front().m_strTitle;
    EXPECT_TRUE(platform::ends_with(name, std::string("nihao") + kNihao)) << name;
}

}  // namespace
