// What sites ask for, with the engine's real requests from loopback pages:
// the request waits for the person, the answer reaches the page and is kept
// for the site, and a page asking again and again gets no flood of them.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/SitePermissions.h"
#include "tests/support/WebBrowserTest.h"

namespace {

using platform::PermissionAnswer;
using platform::PermissionChoice;
using platform::SitePermissions;
using platform::WebBrowser;
using test_support::eval;
using test_support::wait_script;
using test_support::WebBrowserTest;

// Drives permission requests from real loopback pages through the browser's prompt and checks
// three places: the prompt, the page's title and the answers kept in SitePermissions. The usual
// path is that ask() loads a page and starts its script, wait_prompt() waits until the request
// shows, answer_permission() settles it, and the script writes the outcome into the title. Kept
// answers live in the shared SitePermissions::user() store, so they are cleared around each test,
// and a test that needs a prompt must start with no answer for that origin.
class WebBrowserPermissionsTest : public WebBrowserTest {
  protected:
    // The store is cleared before any page loads, since an answer left there would settle a
    // request without a prompt. The first coordinate, 31.25, is the latitude that the location row
    // of kRequests expects back.
    void SetUp() override {
        WebBrowserTest::SetUp();
        SitePermissions::user().clear();
        WebBrowser::use_stand_in_devices(31.25, 121.5);
    }
    void TearDown() override {
        SitePermissions::user().clear();
        WebBrowserTest::TearDown();
    }

    // Scheme, host and port with no trailing slash, the exact form compared with the prompt's
    // origin and used as the key for kept answers.
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

    // Loads a page whose script asks when told to, and puts its answer in
    // the title.
    void ask(const std::string& script) {
        // Each call loads the page afresh, so the title is back at "ready" and a later title can
        // only come from this request. In "ask(), 1" the comma operator makes the result 1,
        // whatever ask() returns.
        load("/ask.html", "ready", "<script>function ask(){" + script + "}</script>");
        ASSERT_TRUE(eval(browser(), "ask(), 1"));
    }

    // Compares the whole mask, so camera and microphone asked for together must show as one prompt
    // holding both bits; a prompt for just one of them does not match.
    bool wait_prompt(unsigned kinds) {
        return platform::run_until([&] { return browser().permission_prompt().kinds == kinds; },
                                   test_support::kWait);
    }
};

struct Request {
    const char* name;
    const char* script;
    unsigned kinds;
    const char* allowed;
    const char* denied;
};

// The last two columns are the titles after Allow and Deny. Geolocation reports a denial as error
// code 1, hence "no 1"; video with audio gives one track each, hence "tracks 2".
const Request kRequests[] = {
    {"location",
     "navigator.geolocation.getCurrentPosition("
     "p => document.title = 'at ' + p.coords.latitude, e => document.title = 'no ' + e.code);",
     platform::PermissionLocation, "at 31.25", "no 1"},
    {"notifications", "Notification.requestPermission().then(r => document.title = r);",
     platform::PermissionNotifications, "granted", "denied"},
    {"camera",
     "navigator.mediaDevices.getUserMedia({video: true}).then("
     "s => document.title = 'tracks ' + s.getTracks().length, e => document.title = e.name);",
     platform::PermissionCamera, "tracks 1", "NotAllowedError"},
    {"camera and microphone",
     "navigator.mediaDevices.getUserMedia({video: true, audio: true}).then("
     "s => document.title = 'tracks ' + s.getTracks().length, e => document.title = e.name);",
     platform::PermissionCamera | platform::PermissionMicrophone, "tracks 2", "NotAllowedError"},
};

TEST_F(WebBrowserPermissionsTest, ARequestWaitsForTheAnswerWhichReachesThePageAndIsKept) {
    for (const Request& r : kRequests) {
        for (bool allow : {true, false}) {
            SCOPED_TRACE(std::string(r.name) + (allow ? " allowed" : " denied"));
            // Without this the answer kept in the previous round would settle the request and no
            // prompt would come.
            SitePermissions::user().clear();
            ask(r.script);
            ASSERT_TRUE(wait_prompt(r.kinds)) << browser().permission_prompt().kinds;
            EXPECT_EQ(browser().permission_prompt().origin, origin());
            // The title is unchanged, so the page has had neither success nor failure while the
            // prompt waits.
            EXPECT_EQ(browser().title(), "ready");
            browser().answer_permission(allow ? PermissionChoice::Allow : PermissionChoice::Deny);
            EXPECT_TRUE(wait_title(browser(), allow ? r.allowed : r.denied)) << browser().title();
            EXPECT_EQ(browser().permission_prompt().kinds, 0u);
            // The answer is the site's from then on, in this run and later.
            EXPECT_EQ(SitePermissions(SitePermissions::user().file()).answer(origin(), r.kinds),
                      allow ? PermissionAnswer::Allow : PermissionAnswer::Deny);
            // Asks again with the answer kept: the same outcome must arrive with nobody calling
            // answer_permission().
            ask(r.script);
            EXPECT_TRUE(wait_title(browser(), allow ? r.allowed : r.denied)) << browser().title();
            EXPECT_EQ(browser().permission_prompt().kinds, 0u);
        }
    }
}

TEST_F(WebBrowserPermissionsTest, APageAskingInALoopHasOneRequestWaitingAndDismissingEndsIt) {
    // The call that raises n to 201 returns before asking, so exactly 200 requests are made, and
    // "n > 200" turns true only after the last of them.
    ask("window.n = 0; window.answered = 0;"
        "window.again = () => { if (++n > 200) return;"
        "  navigator.geolocation.getCurrentPosition(() => {}, () => {"
        "    document.title = 'answered ' + ++answered; });"
        "  setTimeout(again, 1); };"
        "again();");
    ASSERT_TRUE(wait_prompt(platform::PermissionLocation));
    ASSERT_TRUE(wait_script(browser(), "n > 200 ? 'done' : 'asking'", "done"));
    // Read once the loop has ended, so a single change means the other 199 requests did not alter
    // the prompt.
    const int changes = events().permission_prompt_changes;
    EXPECT_EQ(changes, 1);
    browser().answer_permission(PermissionChoice::Dismiss);
    // Every request the page made is answered, none is kept for the site,
    // and the page is not asked again until it goes elsewhere.
    EXPECT_TRUE(wait_title(browser(), "answered 200")) << browser().title();
    EXPECT_EQ(browser().permission_prompt().kinds, 0u);
    EXPECT_EQ(SitePermissions::user().answer(origin(), platform::PermissionLocation),
              PermissionAnswer::Ask);
    // Restarts the loop in the same document, because a new load would let the page prompt again.
    // Only n is reset; answered goes on from 200, so another 200 refusals end at 400.
    ASSERT_TRUE(eval(browser(), "n = 0, again(), 1"));
    EXPECT_TRUE(wait_title(browser(), "answered 400")) << browser().title();
    EXPECT_EQ(browser().permission_prompt().kinds, 0u);
    ask("navigator.geolocation.getCurrentPosition(() => {}, () => {});");
    EXPECT_TRUE(wait_prompt(platform::PermissionLocation));
}

TEST_F(WebBrowserPermissionsTest, APageAsksWhatItHasFromTheAnswersKept) {
    // The engine tells a page that was denied "prompt", so that the page
    // cannot tell a denial from a person who has not answered yet.
    struct Case {
        const char* name;
        PermissionAnswer kept;
        const char* state;
    };
    // Each row overwrites the kept answer for its own kind, so the geolocation rows need no
    // clearing between them.
    const Case cases[] = {
        {"geolocation", PermissionAnswer::Ask, "prompt"},
        {"geolocation", PermissionAnswer::Allow, "granted"},
        {"geolocation", PermissionAnswer::Deny, "prompt"},
        {"camera", PermissionAnswer::Ask, "prompt"},
        {"camera", PermissionAnswer::Allow, "granted"},
        {"microphone", PermissionAnswer::Allow, "granted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(
            SitePermissions::user().set(origin(), *SitePermissions::kind_named(c.name), c.kept));
        // A rejected query also writes to the title, so an unsupported name shows its error in the
        // failure message.
        ask(std::string("navigator.permissions.query({name: '") + c.name +
            "'}).then(s => document.title = s.state, e => document.title = String(e))");
        EXPECT_TRUE(wait_title(browser(), c.state)) << browser().title();
    }
}

TEST_F(WebBrowserPermissionsTest, AWaitingRequestGoesWhenThePageGoesElsewhereOrCrashes) {
    ask("navigator.geolocation.getCurrentPosition(() => {}, () => {});");
    ASSERT_TRUE(wait_prompt(platform::PermissionLocation));
    // Taken once the prompt is up, so a higher count afterwards comes from its withdrawal and not
    // from its appearance.
    int changes = events().permission_prompt_changes;
    load("/other.html", "other");
    EXPECT_EQ(browser().permission_prompt().kinds, 0u);
    EXPECT_GT(events().permission_prompt_changes, changes);

    ask("navigator.geolocation.getCurrentPosition(() => {}, () => {});");
    ASSERT_TRUE(wait_prompt(platform::PermissionLocation));
    changes = events().permission_prompt_changes;
    browser().terminate_page_process();
    ASSERT_TRUE(
        platform::run_until([&] { return browser().shows_crash_notice(); }, test_support::kWait));
    EXPECT_EQ(browser().permission_prompt().kinds, 0u);
    EXPECT_GT(events().permission_prompt_changes, changes);
}

}  // namespace
