// The engine settings of the web browser control, with the real engine
// under a private X server: the stored values, open pages, pop-ups, cookies
// and the settings dialog (the fixture is in tests/support/WebBrowserTest.h).
#include "platform/engine/WebBrowser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/RegistryStore.h"
#include "platform/core/SessionSettings.h"
#include "platform/engine/EngineSettings.h"
#include "tests/support/Loop.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/WebBrowserTest.h"
#include "tests/support/XInput.h"
#include "tests/support/core/TestFiles.h"

using platform::WebBrowser;
using test_support::page;
using test_support::test_root;
using test_support::wait_script;
using test_support::WebBrowserTest;

namespace {

// Engine settings ----------------------------------------------------------------

TEST(WebBrowserSettings, StoredValuesComeBackAndJunkKeepsTheDefaults) {
    platform::RegistryStore store(test_root() + "/settings-registry.ini");
    platform::EngineSettings defaults;
    EXPECT_TRUE(defaults.javascript());
    EXPECT_TRUE(defaults.images());
    EXPECT_FALSE(defaults.popups());
    EXPECT_EQ(defaults.cookies(), platform::CookiePolicy::NoThirdParty);
    EXPECT_EQ(platform::EngineSettings::load(store), defaults);

    platform::EngineSettings changed;
    changed.set(platform::EngineSetting::JavaScript, 0);
    changed.set(platform::EngineSetting::PopUps, 1);
    changed.set(platform::EngineSetting::Cookies, static_cast<int>(platform::CookiePolicy::None));
    ASSERT_TRUE(changed.save(store));
    EXPECT_EQ(platform::EngineSettings::load(store), changed);
    EXPECT_EQ(store.get_value(platform::kInternetOptionsKey, "JavaScript"), "0");

    for (const char* junk : {"", "yes", "-1", "2", "1x", " 1"}) {
        store.set_value(platform::kInternetOptionsKey, "Images", junk);
        EXPECT_TRUE(platform::EngineSettings::load(store).images()) << "value: '" << junk << "'";
    }
    store.set_value(platform::kInternetOptionsKey, "Cookies", "3");
    EXPECT_EQ(platform::EngineSettings::load(store).cookies(),
              platform::CookiePolicy::NoThirdParty);
}

TEST_F(WebBrowserTest, SettingsReachOpenPagesAtOnce) {
    struct Case {
        const char* what;
        platform::EngineSetting setting;
        int value;
        const char* expected_title;
        std::size_t image_requests;
    } cases[] = {
        {"defaults", platform::EngineSetting::JavaScript, 1, "ran", 1},
        {"no JavaScript", platform::EngineSetting::JavaScript, 0, "static", 1},
        {"no images", platform::EngineSetting::Images, 0, "ran", 0},
    };
    server_.set("/img.png", test_support::HttpReply{200, {{"Content-Type", "image/png"}}, "x"});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::EngineSettings settings;
        settings.set(c.setting, c.value);
        platform::change_engine_settings(settings);
        const std::string path = "/settings" + std::to_string(++n);
        const std::string image = "/img.png?" + std::to_string(n);
        server_.set_html(path, page("static", "<img src=\"" + image +
                                                  "\"><script>document.title='ran';</script>"));
        const std::size_t images_before = server_.count("/img.png");
        browser().navigate(server_.url(path));
        ASSERT_TRUE(wait_loaded(server_.url(path)));
        // The title event may come after the load has finished; the page
        // itself knows at once.
        EXPECT_TRUE(wait_script(browser(), "document.title", c.expected_title));
        EXPECT_EQ(server_.count("/img.png") - images_before, c.image_requests);
    }
}

TEST_F(WebBrowserTest, PopUpsWithoutAClickFollowTheSetting) {
    platform::EngineSettings settings;
    settings.set(platform::EngineSetting::PopUps, 1);
    platform::change_engine_settings(settings);
    open_popups_from(events());
    server_.set_html("/popup", page("Popup"));
    show("/opener",
         page("Opener",
              "<script>document.title = window.open('/popup') ? 'opened' : "
              "'blocked';</script>"),
         "opened");
    EXPECT_EQ(events().new_windows, 1);
}

TEST_F(WebBrowserTest, CookiesFollowTheSettingAndCanBeCleared) {
    struct Case {
        platform::CookiePolicy policy;
        bool kept;
    } cases[] = {{platform::CookiePolicy::None, false},
                 {platform::CookiePolicy::NoThirdParty, true},
                 {platform::CookiePolicy::AcceptAll, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        ASSERT_TRUE(WebBrowser::clear_website_data(platform::WebsiteCookies));
        platform::EngineSettings settings;
        settings.set(platform::EngineSetting::Cookies, static_cast<int>(c.policy));
        platform::change_engine_settings(settings);

        const std::string set = "/set" + std::to_string(++n);
        const std::string check = "/check" + std::to_string(n);
        auto reply = test_support::HttpReply::html(page("set"));
        reply.headers.emplace_back("Set-Cookie", "k" + std::to_string(n) + "=v; Max-Age=3600");
        server_.set(set, reply);
        browser().navigate(server_.url(set));
        ASSERT_TRUE(wait_title(browser(), "set"));
        load(check, "check");
        std::string sent;
        for (const auto& r : server_.requests()) {
            if (r.path == check) {
                sent = r.header("Cookie");
            }
        }
        EXPECT_EQ(sent.find("k" + std::to_string(n) + "=v") != std::string::npos, c.kept);
    }

    // What was kept goes with clearing.
    ASSERT_TRUE(WebBrowser::clear_website_data(platform::WebsiteCookies));
    load("/check-cleared", "cleared");
    for (const auto& r : server_.requests()) {
        if (r.path == "/check-cleared") {
            EXPECT_EQ(r.header("Cookie"), "");
        }
    }
}

// Answers the settings dialog from the keyboard once it has the focus, from a
// timer that fires inside the dialog's loop: the first check box ("启用
// JavaScript") is focused when it opens. The keys are real key events
// (xdotool's keys for a named window are synthetic, which the toolkit
// ignores). Should the dialog never get the focus, Escape goes out after ten
// seconds, so the run ends with a wrong result.
class SettingsDialogAnswer {
  public:
    explicit SettingsDialogAnswer(const std::string& keys)
        : answer_(100,
                  [this, keys] {
                      if (test_support::xdotool_output("getwindowfocus getwindowname") !=
                          std::optional<std::string>("设置\n")) {
                          return false;
                      }
                      answered_ = test_support::press("--delay 100 " + keys);
                      return true;
                  }),
          guard_([] { test_support::press("Escape"); }) {}
    bool answered() const { return answered_ && !guard_.fired(); }

  private:
    bool answered_ = false;
    test_support::Every answer_;
    test_support::Guard guard_;
};

// The default zoom is in force at once: an open page at the old default
// follows it, one the person zoomed keeps its zoom, and a page made later
// starts there.
TEST_F(WebBrowserTest, TheDefaultZoomTakesTheOpenPagesAtTheOldOneAndTheNewOnes) {
    load("/zoom-a", "A");
    auto zoomed = std::make_unique<test_support::Page>();
    ASSERT_TRUE(zoomed->open(frame_));
    zoomed->browser->set_zoom(1.5);
    platform::WebBrowser::set_default_zoom(1.25);
    EXPECT_NEAR(browser().zoom(), 1.25, 0.001);
    EXPECT_NEAR(zoomed->browser->zoom(), 1.5, 0.001);
    auto later = std::make_unique<test_support::Page>();
    ASSERT_TRUE(later->open(frame_));
    EXPECT_NEAR(later->browser->zoom(), 1.25, 0.001);
    platform::WebBrowser::set_default_zoom(1.0);
    EXPECT_NEAR(browser().zoom(), 1.0, 0.001);
    EXPECT_NEAR(later->browser->zoom(), 1.0, 0.001);
}

TEST_F(WebBrowserTest, TheSettingsDialogStoresAndAppliesOnlyWhenConfirmed) {
    {
        SettingsDialogAnswer answer("space Escape");
        EXPECT_FALSE(platform::show_engine_settings_dialog(&frame_));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(platform::EngineSettings::load().javascript());

    {
        // JavaScript off, then past the other three switches, the cookie list
        // and the start's and the sleeping tabs' lists to the OK button.
        SettingsDialogAnswer answer("space Tab Tab Tab Tab Tab Tab Tab Return");
        EXPECT_TRUE(platform::show_engine_settings_dialog(&frame_));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_FALSE(platform::EngineSettings::load().javascript());
    EXPECT_EQ(
        platform::RegistryStore::user().get_value(platform::kInternetOptionsKey, "JavaScript"),
        "0");
    platform::EngineSettings unchanged;
    unchanged.set(platform::EngineSetting::JavaScript, 0);
    EXPECT_EQ(platform::EngineSettings::load(), unchanged);

    // What a start opens is stored beside them, and only when confirmed.
    EXPECT_EQ(platform::SessionSettings::load().start_pages,
              platform::SessionSettings::StartPages::HomePage);
    for (const char* keys :
         {"Tab Tab Tab Tab Tab Down Escape", "Tab Tab Tab Tab Tab Down Tab Down Tab Return"}) {
        SettingsDialogAnswer answer(keys);
        platform::show_engine_settings_dialog(&frame_);
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(platform::SessionSettings::load().start_pages,
              platform::SessionSettings::StartPages::LastPages);
    EXPECT_EQ(platform::SessionSettings::load().sleep_minutes, 30);
    EXPECT_EQ(platform::EngineSettings::load(), unchanged);

    // Already in force for the open page.
    server_.set_html("/after-dialog", page("static", "<script>document.title = 'ran';</script>"));
    browser().navigate(server_.url("/after-dialog"));
    ASSERT_TRUE(wait_loaded(server_.url("/after-dialog")));
    EXPECT_TRUE(wait_script(browser(), "document.title", "static"));
}

}  // namespace
