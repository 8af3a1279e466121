// New and closed windows of the web browser control, and window.external,
// with the real engine under a private X server (the fixture is in
// tests/support/WebBrowserTest.h).
#include "platform/engine/WebBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/engine/EngineSettings.h"
#include "platform/window/Ui.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/WebBrowserTest.h"
#include "tests/support/XInput.h"
#include "tests/support/core/TestFiles.h"

using platform::BrowserControl;
using platform::Point;
using platform::WebBrowser;
using test_support::eval;
using test_support::kWait;
using test_support::page;
using test_support::Page;
using test_support::test_root;
using test_support::wait_script;
using test_support::WebBrowserTest;

namespace {

// New and closed windows -----------------------------------------------------

TEST_F(WebBrowserTest, AClickThatOpensAWindowGetsARelatedPage) {
    open_popups_from(events());
    server_.set_html("/popup", page("Popup"));
    load("/opener", "Opener",
         "<button id=\"open\" style=\"width:500px;height:150px\" "
         "onclick=\"window.open('/popup')\">open</button>"
         "<a id=\"blank\" href=\"/popup\" target=\"_blank\" "
         "style=\"display:block;width:500px;height:150px\">blank</a>");

    for (const char* selector : {"#open", "#blank"}) {
        SCOPED_TRACE(selector);
        // Pop-ups of the earlier round stay in the list, so the wait below is relative: the button
        // takes it from 0 to 1, the link from 1 to 2.
        const std::size_t before = popups_.size();
        // The click goes to a screen position, so the opener has to lie above the window that the
        // previous round opened there.
        main_.host.bring_to_top();
        const Point target = screen_point_of(browser(), main_.host, selector);
        point_at(target);
        click_at(target);
        // This has to be an ASSERT: with no pop-up the next line would call back() on an empty
        // vector.
        ASSERT_TRUE(platform::run_until([&] { return popups_.size() == before + 1; }, kWait));
        WebBrowser& popup = *popups_.back()->browser;
        ASSERT_TRUE(wait_title(popup, "Popup"));
        EXPECT_EQ(popup.location_url(), server_.url("/popup"));
        EXPECT_TRUE(wait_script(popup, "typeof window.external.goNextPage", "function"));
    }
    // The script call and the link's target both arrive as the same event, one each. The title
    // check after it shows that the link did not load its page into the opener, which would have
    // made the title "Popup".
    EXPECT_EQ(events().new_windows, 2);
    EXPECT_EQ(browser().title(), "Opener");

    // The opened window may close itself; only its own control hears of it.
    Page& popup = *popups_.front();
    // The front entry is the window from the first round, the one made by window.open. Its close
    // is counted in its own events, so the opener's count has to stay at 0.
    popup.browser->run_script("window.close()");
    ASSERT_TRUE(platform::run_until([&] { return popup.events.closed == 1; }, kWait));
    EXPECT_EQ(events().closed, 0);
}

TEST_F(WebBrowserTest, ANewWindowTheViewRefusesIsNotOpened) {
    // Returning null is how the view refuses. The page then gets null from window.open, so its
    // click handler sets the title to "refused".
    events().open_window = [](BrowserControl&) -> BrowserControl* { return nullptr; };
    server_.set_html("/popup", page("Popup"));
    load("/opener", "Opener",
         "<button id=\"open\" style=\"width:500px;height:200px\" "
         "onclick=\"document.title = window.open('/popup') ? 'opened' : 'refused'\">open</button>");
    click_at(screen_point_of(browser(), main_.host, "#open"));
    ASSERT_TRUE(wait_title(browser(), "refused"));
    // The count includes requests that were refused: the view was asked once and said no. The
    // refusal comes before any loading, so the server is never asked for the pop-up's page.
    EXPECT_EQ(events().new_windows, 1);
    EXPECT_EQ(server_.count("/popup"), 0u);
}

TEST_F(WebBrowserTest, AWindowOpenedWithoutAClickIsBlocked) {
    open_popups_from(events());
    server_.set_html("/popup", page("Popup"));
    // The script runs while the page loads, with no gesture behind it, and window.open gives it
    // null.
    show("/opener",
         page("Opener",
              "<script>document.title = window.open('/popup') ? 'opened' : "
              "'blocked';</script>"),
         "blocked");
    // Zero here, against one in the refusal test above: a blocked window is turned down before the
    // view is asked at all.
    EXPECT_EQ(events().new_windows, 0);
    EXPECT_TRUE(popups_.empty());
}

// A handler that opens many windows at one click or key press gets one; the
// rest are refused as if no one had clicked, and the next gesture gets one
// more. Where pop-ups without a click are allowed, so are the rest.
TEST_F(WebBrowserTest, OneGestureOpensOneWindow) {
    open_popups_from(events());
    server_.set_html("/popup", page("Popup"));
    // The title carries the press number and how many of the 20 calls returned a window, for
    // example "2: 1" after the second press. Without the press number, steps one and two would end
    // with the same title and the wait could be met by the older one.
    load("/flood", "Flood",
         "<button id=\"open\" style=\"width:500px;height:200px\" onclick=\""
         "var n = 0; for (var i = 0; i < 20; ++i) { if (window.open('/popup')) ++n; }"
         " document.title = (++window.presses) + ': ' + n;\">open</button>"
         "<script>window.presses = 0;</script>");
    const Point button = screen_point_of(browser(), main_.host, "#open");
    struct Step {
        const char* how;
        bool popups_allowed;
        // Used twice: as the count the page reports for this gesture, and as the amount added to
        // the running total of windows, which goes 1, 2, 3, 23.
        int opened;
    } steps[] = {
        {"click", false, 1},
        {"click", false, 1},
        {"key", false, 1},
        {"click", true, 20},
    };
    int presses = 0;
    std::size_t windows = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(presses + 1) + ". " + step.how);
        // A fresh object each time, so the pop-up setting is the one value that can differ from
        // the defaults. It is applied before the gesture and has to reach the page that is already
        // open, as the page is not loaded again between steps.
        platform::EngineSettings settings;
        settings.set(platform::EngineSetting::PopUps, step.popups_allowed ? 1 : 0);
        platform::change_engine_settings(settings);
        main_.host.bring_to_top();
        point_at(button);
        if (std::string(step.how) == "click") {
            click_at(button);
        } else {
            // Space presses whichever element has the focus, so the button is focused by script
            // first; a click here would itself be a gesture and open a window.
            eval(browser(), "document.getElementById('open').focus(); 0");
            ASSERT_TRUE(test_support::press("space"));
        }
        const std::string prefix = std::to_string(++presses) + ": ";
        // The wait looks at the press number alone (rfind from position 0 is a "starts with"
        // test). A wrong number of windows then fails at the comparison below with both titles
        // shown, not as a timeout.
        ASSERT_TRUE(
            platform::run_until([&] { return browser().title().rfind(prefix, 0) == 0; }, kWait))
            << "title now: " << browser().title();
        EXPECT_EQ(browser().title(), prefix + std::to_string(step.opened));
        windows += static_cast<std::size_t>(step.opened);
        // The page's own count is checked against the windows really made: a non-null result in
        // the script has to match one entry in the list.
        EXPECT_EQ(popups_.size(), windows);
    }
}

TEST_F(WebBrowserTest, AScriptClosingItsWindowIsReported) {
    load("/closing", "Closing");
    browser().run_script("window.close()");
    ASSERT_TRUE(platform::run_until([&] { return events().closed == 1; }, kWait));
}

TEST_F(WebBrowserTest, TheControlMayBeDestroyedInsideItsOwnEvent) {
    load("/closing", "Closing");
    // The control is deleted while its own callback is still on the stack, so whatever runs after
    // the callback returns must not touch it. The event counters are read again afterwards and
    // therefore have to outlive the control.
    events().when_closed = [&] { main_.browser.reset(); };
    main_.browser->run_script("window.close()");
    ASSERT_TRUE(platform::run_until([&] { return events().closed == 1; }, kWait));
    EXPECT_EQ(main_.browser, nullptr);
    // Whatever the engine still had queued for the gone control runs while
    // another page loads.
    Page other;
    ASSERT_TRUE(other.open(frame_));
    server_.set_html("/other", page("Other"));
    other.browser->navigate(server_.url("/other"));
    EXPECT_TRUE(wait_title(*other.browser, "Other"));
}

TEST_F(WebBrowserTest, CallsAfterTheHostWentAwayDoNothing) {
    load("/a", "Page A");
    // The page is loaded first, so that the reload below has something to fetch again. The control
    // object itself lives on without its host window, and each of the four calls has to cope with
    // that.
    main_.host.destroy_window();
    browser().navigate(server_.url("/b"));
    browser().reload();
    browser().copy();
    browser().focus();
    // A page opened after them loads; what they asked for never did.
    Page other;
    ASSERT_TRUE(other.open(frame_));
    server_.set_html("/c", page("Page C"));
    other.browser->navigate(server_.url("/c"));
    ASSERT_TRUE(wait_title(*other.browser, "Page C"));
    EXPECT_EQ(server_.count("/b"), 0u);
    // The one request is the load at the top; a reload that went through would make it 2.
    EXPECT_EQ(server_.count("/a"), 1u);
}

// window.external --------------------------------------------------------------

TEST_F(WebBrowserTest, ExternalKnowsThreeNamesAndRaisesTwo) {
    // The three spellings of addFavorite work, with two, one or no arguments, but GoNextPage with
    // a capital does not exist, so calling it throws a TypeError. An unknown name reads as
    // undefined instead of throwing.
    show("/ext", page("start", R"(<script>
        var out = [];
        try {
            window.external.addFavorite('http://x.test/', 'X');
            window.external.AddFavorite('http://x.test/');
            window.external.ADDFAVORITE();
            out.push('fav-ok');
        } catch (e) { out.push('fav-' + e.name); }
        try { window.external.GoNextPage(); out.push('no-error'); } catch (e) { out.push(e.name); }
        out.push(typeof window.external.anythingElse);
        window.external.goNextPage();
        window.external.gbLastPage();
        document.title = out.join(' ');
        </script>)"),
         "fav-ok TypeError undefined");
    // The title does not prove that the calls have arrived, so they are waited for separately. The
    // addFavorite calls leave no entry in this list.
    ASSERT_TRUE(platform::run_until([&] { return events().external.size() == 2; }, kWait));
    EXPECT_EQ(events().external, (std::vector<std::string>{"goNextPage", "gbLastPage"}));
}

TEST_F(WebBrowserTest, APageCannotReplaceExternal) {
    // Attempts that may throw sit in their own try, since one uncaught error would end the script
    // before it sets the title. The plain assignment needs none: outside strict mode, writing to a
    // read-only property is silently ignored.
    show("/replace", page("start", R"(<script>
        var before = window.external;
        window.external = 1;
        try { Object.defineProperty(window, 'external', {value: 2}); } catch (e) {}
        try { delete window.external; } catch (e) {}
        try { (function () { 'use strict'; window.external = 3; })(); } catch (e) {}
        try { window.external.goNextPage = function () {}; } catch (e) {}
        try { Object.defineProperty(window.external, 'gbLastPage', {value: 4}); } catch (e) {}
        document.title = [window.external === before, typeof window.external.goNextPage,
                          typeof window.external.gbLastPage, 'addFavorite' in window.external].join(' ');
        window.external.goNextPage();
        </script>)"),
         "true function function true");
    ASSERT_TRUE(platform::run_until([&] { return !events().external.empty(); }, kWait));
    // The page tried to put an empty function in place of goNextPage; the event shows that the
    // original one still ran.
    EXPECT_EQ(events().external, (std::vector<std::string>{"goNextPage"}));
}

TEST_F(WebBrowserTest, ExternalIsThereInEveryKindOfFrame) {
    // The served frame and the data: frame call different names, so the result shows which of them
    // got through. The third frame is empty and is inspected right after it is added, so the
    // object has to be there without any page being loaded into it.
    server_.set_html("/frame", page("frame", "<script>window.external.gbLastPage();</script>"));
    show("/frames", page("start", R"(
        <iframe src="/frame"></iframe>
        <iframe src="data:text/html,<script>window.external.goNextPage()</script>"></iframe>
        <script>
        var f = document.createElement('iframe');
        document.body.appendChild(f);
        document.title = 'blank:' + typeof f.contentWindow.external.addFavorite;
        </script>)"),
         "blank:function");
    ASSERT_TRUE(platform::run_until([&] { return events().external.size() == 2; }, kWait));
    auto calls = events().external;
    // The two frames load independently, so their calls may come in either order.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"gbLastPage", "goNextPage"}));

    browser().navigate("about:blank");
    ASSERT_TRUE(
        platform::run_until([&] { return browser().location_url() == "about:blank"; }, kWait));
    EXPECT_TRUE(wait_script(browser(), "typeof window.external.addFavorite", "function"));

    const std::string file = test_root() + "/external.html";
    ASSERT_TRUE(platform::write_file_atomic(
        file, page("file", "<script>window.external.gbLastPage();</script>")));
    // A plain file path is passed here, not a URL. The blank page before it made no call, so the
    // count goes from 2 to 3.
    browser().navigate(file);
    ASSERT_TRUE(platform::run_until([&] { return events().external.size() == 3; }, kWait));
    EXPECT_EQ(events().external.back(), "gbLastPage");
}

// The channel behind window.external is out of the page's reach: posting to
// it straight would bypass the bound on the calls below.
TEST_F(WebBrowserTest, PagesCannotReachTheExternalChannel) {
    // The double negation turns a missing handler into false, so the title reads "reached:false"
    // and not "reached:undefined".
    show("/bogus", page("start", R"(<script>
        var handlers = window.webkit && window.webkit.messageHandlers;
        var reached = !!(handlers && handlers.tarnelExternal);
        document.dispatchEvent(new Event('tarnel-external-gbLastPage'));
        document.title = 'reached:' + reached;
        </script>)"),
         "reached:false");
    // The call's own event does what the call does, nothing more.
    ASSERT_TRUE(platform::run_until([&] { return !events().external.empty(); }, kWait));
    EXPECT_EQ(events().external, (std::vector<std::string>{"gbLastPage"}));
}

// A page calling window.external in a loop reaches the browser with a few
// messages, not one per call: a name is sent again only once its last
// message has gone, and a later call still gets through.
TEST_F(WebBrowserTest, ExternalCallsInALoopBecomeAFewMessages) {
    // The loop makes 40000 calls, 20000 for each name. The timer's call comes at least 300 ms
    // after the loop, as a late call made on its own.
    show("/flood", page("start", R"(<script>
        for (var i = 0; i < 20000; i++) {
            window.external.goNextPage();
            window.external.gbLastPage();
        }
        document.title = 'looped';
        setTimeout(function () { window.external.gbLastPage(); }, 300);
        </script>)"),
         "looped");
    // Waiting for at least four, then comparing the whole list, also catches a surplus: had more
    // messages arrived by then, the lists would differ.
    ASSERT_TRUE(platform::run_until([&] { return events().external.size() >= 4; }, kWait));
    EXPECT_EQ(events().external,
              (std::vector<std::string>{"goNextPage", "gbLastPage", "goNextPage", "gbLastPage"}));
}

}  // namespace
