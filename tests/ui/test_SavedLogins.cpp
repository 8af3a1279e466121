// Saved logins with a secret service of the test's own: a login form sent
// brings the bar that offers to save it, a saved login is filled into the
// site's form when the page loads again (in a frame made afresh), and
// clearing the passwords erases it; without a secret service nothing is
// offered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "chrome/CLoginRow.h"
#include "platform/engine/WebBrowser.h"
#include "platform/services/SavedLogins.h"
#include "platform/window/Ui.h"
#include "tests/support/FrameTest.h"
#include "tests/support/SavedLoginsTest.h"
#include "tests/support/SecretService.h"

namespace {

using platform::SavedLogins;
using test_support::page;

std::optional<SavedLogins::Site> stored(const std::string& origin) {
    return test_support::stored_logins(origin);
}

// The helpers lean on the frame and server of the base fixture. Those with ASSERT checks return
// void, as gtest requires, while the others return a value for the test to check.
class SavedLoginsTest : public test_support::SavedLoginsFrameTest {
  protected:
    bool wait(const std::function<bool()>& done) {
        return platform::run_until(done, test_support::kPageWait);
    }
    // Each round clicks, then gives `done` up to 1000 ms. A click that fails or has no effect is
    // repeated until the page wait runs out, so the button may be pressed more than once.
    bool click_until(const platform::Window& button, const std::function<bool()>& done) {
        return wait([&] { return click(button) && platform::run_until(done, 1000); });
    }
    // Both values are spliced into single-quoted script strings, so they must hold no quote or
    // backslash. requestSubmit() raises the submit event as a pressed button does, which
    // form.submit() would not. On success the page sent to is already showing its title.
    void send_login(const std::string& user, const std::string& password) {
        ASSERT_EQ(script("document.getElementById('u').value = '" + user +
                         "'; document.getElementById('p').value = '" + password +
                         "'; document.forms[0].requestSubmit(); 'sent'"),
                  "sent");
        ASSERT_TRUE(wait([&] { return title() == "Welcome"; }));
    }
    // The slash keeps the two fields apart: "alice/s3cret" when both are filled, a bare "/" when
    // both are empty.
    std::string filled() {
        return script(
            "document.getElementById('u').value + '/' + "
            "document.getElementById('p').value");
    }
};

TEST_F(SavedLoginsTest, ALoginSavedFromTheBarIsFilledInLaterAndErasedByClearing) {
    ASSERT_NO_FATAL_FAILURE(open_frame("Login"));
    ASSERT_TRUE(activate());
    CLoginRow& bar = frame_->m_wndLoginRow;
    send_login("alice", "s3cret");
    ASSERT_TRUE(wait([&] { return bar.is_visible(); }));
    EXPECT_EQ(browser()->login_offer().user, "alice");
    ASSERT_TRUE(click_until(bar.m_btnSave, [&] { return !bar.is_visible(); }));
    // The bar's hiding doesn't show that the login has reached the store, so the store is asked
    // repeatedly until it holds exactly one.
    ASSERT_TRUE(wait([&] {
        auto site = stored(origin());
        return site && site->logins.size() == 1;
    }));
    auto site = stored(origin());
    EXPECT_EQ(site->logins[0].user, "alice");
    EXPECT_EQ(site->logins[0].password, "s3cret");

    // A frame made afresh, as at the next start: the page's form is filled.
    close_frame();
    ASSERT_NO_FATAL_FAILURE(open_frame("Login"));
    EXPECT_TRUE(wait([&] { return filled() == "alice/s3cret"; })) << filled();
    // The same login sent again is not offered again.
    send_login("alice", "s3cret");
    EXPECT_FALSE(frame_->m_wndLoginRow.is_visible());

    // The clearing dialog's passwords step erases it.
    ASSERT_TRUE(platform::WebBrowser::clear_website_data(platform::WebsiteSavedLogins));
    site = stored(origin());
    // An empty list alone would also fit a missing store; `store` being true makes the next check
    // mean that the login was erased.
    ASSERT_TRUE(site && site->store);
    EXPECT_TRUE(site->logins.empty());
    browser()->navigate(server_.url("/login"));
    // The page left was titled "Welcome", so this wait ends only on the newly loaded form.
    ASSERT_TRUE(wait([&] { return title() == "Login"; }));
    EXPECT_EQ(filled(), "/");
}

TEST_F(SavedLoginsTest, NeverForASiteIsKeptAndOffersNoMore) {
    ASSERT_NO_FATAL_FAILURE(open_frame("Login"));
    ASSERT_TRUE(activate());
    CLoginRow& bar = frame_->m_wndLoginRow;
    send_login("bob", "pw1");
    ASSERT_TRUE(wait([&] { return bar.is_visible(); }));
    ASSERT_TRUE(click_until(bar.m_btnNever, [&] { return !bar.is_visible(); }));
    ASSERT_TRUE(wait([&] {
        auto site = stored(origin());
        return site && site->never;
    }));
    // The offered login itself must not be stored along with the refusal.
    EXPECT_TRUE(stored(origin())->logins.empty());
}

TEST_F(SavedLoginsTest, AFormSentWhileThePageIsStillReadIsOfferedToo) {
    // The script submits while the document is still being parsed. The frame therefore settles on
    // "Welcome", the title awaited below, rather than "Auto".
    server_.set_html("/auto", page("Auto",
                                   "<form action='/welcome'><input id='u' name='u'>"
                                   "<input id='p' name='p' type='password'></form>"
                                   "<script>u.value = 'carol'; p.value = 'early';"
                                   "document.forms[0].requestSubmit();</script>"));
    theApp.m_strStartURL = server_.url("/auto");
    ASSERT_NO_FATAL_FAILURE(open_frame("Welcome"));
    ASSERT_TRUE(wait([&] { return frame_->m_wndLoginRow.is_visible(); }));
    EXPECT_EQ(browser()->login_offer().user, "carol");
}

TEST(SavedLoginsWithoutAStore, FindingAnswersThatThereIsNone) {
    ASSERT_TRUE(platform::ui_init());
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Without the address variable, D-Bus clients may still look for a socket named `bus` in the
    // runtime directory, so that is pointed elsewhere too.
    const std::string runtime = std::string(std::getenv("HOME")) + "/no-runtime";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    auto site = stored("http://127.0.0.1:80");
    // An answer must come, and it must say there is no store; an empty optional would be no answer
    // at all.
    ASSERT_TRUE(site.has_value());
    EXPECT_FALSE(site->store);
    // Empty until the callback runs, which tells "not answered yet" from a reported failure. The
    // callback writes to this local by reference.
    std::optional<bool> saved;
    SavedLogins::save("http://127.0.0.1:80", {"u", "p"}, [&](bool ok) { saved = ok; });
    ASSERT_TRUE(platform::run_until([&] { return saved.has_value(); }, test_support::kPageWait));
    EXPECT_FALSE(*saved);
}

}  // namespace
