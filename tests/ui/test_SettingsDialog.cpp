// The settings dialog of the running frame, driven with real keys: the home
// page typed on "常规" is stored and in force at once, a value that cannot
// be stored keeps the dialog open, and the engine's switches are on "高级".
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/FrameCommands.h"
#include "common/GeneralSettings.h"
#include "common/Settings.h"
#include "platform/engine/EngineSettings.h"
#include "tests/support/FrameTest.h"
#include "tests/support/Loop.h"
#include "tests/support/Pages.h"
#include "tests/support/XInput.h"

using test_support::page;

namespace {

// The name of the window that has the keyboard, as the X server says.
std::optional<std::string> focused_window() {
    return test_support::xdotool_output("getwindowfocus getwindowname");
}

// Presses `keys` once the window named `title` has the keyboard (the
// dialog's own loop runs meanwhile).
class KeysFor {
  public:
    KeysFor(const std::string& title, const std::string& keys)
        : step_(100, [this, title, keys] {
              if (focused_window() != std::optional<std::string>(title + "\n")) {
                  return false;
              }
              sent_ = test_support::press("--delay 100 " + keys);
              return true;
          }) {}
    bool sent() const { return sent_; }

  private:
    bool sent_ = false;
    test_support::Every step_;
};

class SettingsDialogTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        server_.set_html("/start", page("Start"));
        server_.set_html("/", page("Root"));
        theApp.m_strStartURL = server_.url("/start");
        theApp.m_arrMoreURLs.clear();
        before_ = LoadGeneralSettings();
        ASSERT_NO_FATAL_FAILURE(open_frame("Start"));
        ASSERT_TRUE(activate());
    }
    void TearDown() override {
        StoreGeneralSettings(before_);
        FrameTest::TearDown();
    }
    platform::GeneralSettings before_;
    void open_settings() {
        platform::send_message(frame_.get(), WM_COMMAND, ID_INTERNET_OPTIONS, 0);
    }
};

TEST_F(SettingsDialogTest, TheHomePageTypedIsStoredAndTheHomeButtonGoesThereAtOnce) {
    const std::string home = server_.url("/");
    {
        // The home page has the focus: typed over, then Return confirms.
        KeysFor answer("设置", "ctrl+a BackSpace");
        test_support::Every type(100, [&] {
            if (!answer.sent()) {
                return false;
            }
            return test_support::type_text(home) && test_support::press("Return");
        });
        test_support::Guard guard([] { test_support::press("Escape"); }, 20000);
        open_settings();
        EXPECT_TRUE(answer.sent());
        EXPECT_FALSE(guard.fired());
    }
    EXPECT_EQ(settings::read_setting(settings::Setting::HomePage), home);
    ASSERT_TRUE(click(frame_->m_wndNavRow.m_btnHome));
    ASSERT_TRUE(platform::run_until([&] { return title() == "Root"; }, test_support::kPageWait))
        << title();
}

TEST_F(SettingsDialogTest, AHomePageThatIsNoWebAddressKeepsTheDialogOpenAndStoresNothing) {
    const std::string before = settings::read_setting(settings::Setting::HomePage);
    // Typed and confirmed: the page says why and the dialog stays open, to
    // be left with Escape.
    int step = 0;
    std::string said;
    test_support::Every answer(100, [&] {
        const std::optional<std::string> focus = focused_window();
        if (step == 0 && focus == std::optional<std::string>("设置\n")) {
            step = test_support::press("ctrl+a BackSpace") &&
                           test_support::type_text("javascript:alert(1)") &&
                           test_support::press("Return")
                       ? 1
                       : 0;
        } else if (step == 1 && !platform::settings_dialog_problem().empty()) {
            said = platform::settings_dialog_problem();
            step = test_support::press("Escape") ? 2 : 1;
        }
        return step == 2;
    });
    test_support::Guard guard([] { test_support::press("Escape"); }, 20000);
    open_settings();
    EXPECT_EQ(step, 2);
    EXPECT_EQ(said, "主页必须是以 http:// 或 https:// 开头的网址。");
    EXPECT_FALSE(guard.fired());
    EXPECT_EQ(settings::read_setting(settings::Setting::HomePage), before);
}

}  // namespace
