#pragma once
// A frame with a secret service of the test's own, whose keyring is ready,
// and a loopback login form (/login, sent to /welcome); the saved logins are
// erased after each test.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/engine/WebBrowser.h"
#include "platform/services/SavedLogins.h"
#include "tests/support/FrameTest.h"
#include "tests/support/SecretService.h"

namespace test_support {

// What the store holds for a site, waited for.
inline std::optional<platform::SavedLogins::Site> stored_logins(const std::string& origin) {
    std::optional<platform::SavedLogins::Site> found;
    platform::SavedLogins::find(origin,
                                [&](platform::SavedLogins::Site site) { found = std::move(site); });
    platform::run_until([&] { return found.has_value(); }, kPageWait);
    return found;
}

class SavedLoginsFrameTest : public FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(secrets_.ok());
        // The keyring takes its name on the bus in its own time.
        ASSERT_TRUE(platform::run_until(
            [&] {
                auto site = stored_logins(origin());
                return site && site->store;
            },
            kPageWait));
        server_.set_html("/login", page("Login",
                                        "<form action='/welcome' method='get'>"
                                        "<input id='u' name='u'>"
                                        "<input id='p' name='p' type='password'>"
                                        "<input type='submit'></form>"));
        server_.set_html("/welcome", page("Welcome"));
        theApp.m_strStartURL = server_.url("/login");
        theApp.m_arrMoreURLs.clear();
    }
    void TearDown() override {
        FrameTest::TearDown();
        platform::WebBrowser::clear_website_data(platform::WebsiteSavedLogins);
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

    SecretService secrets_;
};

}  // namespace test_support
