// The web browser control with the real engine under a private X server:
// addresses, loading, the pages shown for failed loads, certificates and
// logins, navigation and what the page reports, copy without a selection and
// the URL history. Downloads, new windows, page processes and the engine
// settings have files of their own, with the fixture in
// tests/support/WebBrowserTest.h. Pages come only from data:, file:, about:
// and a loopback server the test starts.
#include "platform/engine/WebBrowser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/engine/LoginDialog.h"
#include "platform/services/UrlHistoryStore.h"
#include "platform/window/Ui.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/TlsServer.h"
#include "tests/support/WebBrowserTest.h"
#include "tests/support/core/TestFiles.h"

using platform::BrowserCommand;
using platform::Point;
using platform::WebBrowser;
using test_support::eval;
using test_support::kWait;
using test_support::LoopbackServer;
using test_support::page;
using test_support::Page;
using test_support::test_root;
using test_support::wait_script;
using test_support::WebBrowserTest;

namespace {

// Addresses ------------------------------------------------------------------

TEST(WebBrowserAddress, CompletesAMissingSchemeOnlyWhereNeeded) {
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"http://a.test/x", "http://a.test/x"},
        {"HTTPS://A.test/", "HTTPS://A.test/"},
        {"file:///srv/page.html", "file:///srv/page.html"},
        {"about:blank", "about:blank"},
        {"data:text/html,<p>x", "data:text/html,<p>x"},
        {"blob:http://a.test/1", "blob:http://a.test/1"},
        {"javascript:void(0)", "javascript:void(0)"},
        {"www.example.com", "http://www.example.com"},
        {"127.0.0.1:8000/x", "http://127.0.0.1:8000/x"},
        {"localhost:8000", "http://localhost:8000"},
        {"localhost:8000/x", "http://localhost:8000/x"},
        {"/abs/path", "file:///abs/path"},
        {"/dir with space/页.html", "file:///dir%20with%20space/%E9%A1%B5.html"},
        {"  x  ", "http://x"},
        {"\t127.0.0.1:9/y\r\n", "http://127.0.0.1:9/y"},
        {"", ""},
        {"   ", ""},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    for (const auto& c : cases) {
        EXPECT_EQ(WebBrowser::complete_address(c.typed), c.expected) << "typed: " << c.typed;
    }
}

// Loading --------------------------------------------------------------------

TEST_F(WebBrowserTest, LoadsALoopbackPageWithProgressTitleAndAddress) {
    // Read before the first load: a view with no page reports empty texts.
    EXPECT_EQ(browser().location_url(), "");
    EXPECT_EQ(browser().status_text(), "");
    load("/a", "Page A");

    EXPECT_EQ(browser().location_url(), server_.url("/a"));
    EXPECT_TRUE(events().navigated_to(server_.url("/a")));
    ASSERT_FALSE(events().titles.empty());
    EXPECT_EQ(events().titles.back(), "Page A");
    // back() of an empty vector is undefined, so the test has to end here if nothing was raised.
    ASSERT_FALSE(events().progress.empty());
    for (auto [p, max] : events().progress) {
        EXPECT_EQ(max, 100);
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
    }
    // The last step is waited for, since nothing here says that the load has reached 100 by the
    // time its title is known.
    ASSERT_TRUE(platform::run_until(
        [&] { return events().progress.back() == std::make_pair(100L, 100L); }, kWait));
    // Only neighbours are compared: 10, 40, 40 fails, while a value that comes back after a
    // different one passes.
    for (std::size_t i = 1; i < events().progress.size(); ++i) {
        EXPECT_NE(events().progress[i], events().progress[i - 1]) << "raised without a change";
    }
    // This holds for a plain load. An address change within a page does raise the same title
    // again, which the next test counts on.
    for (std::size_t i = 1; i < events().titles.size(); ++i) {
        EXPECT_NE(events().titles[i], events().titles[i - 1]) << "raised without a change";
    }
}

// Changes the address twice from script, by a pushed history entry and by a fragment, and follows
// both through the address the view reports. Neither change loads a page.
TEST_F(WebBrowserTest, AnAddressChangeWithinThePageIsReportedWithTheTitle) {
    load("/spa", "Single Page");
    // Taken after the load, so the titles the load itself raised stay out of the count below.
    const auto titles_before = events().titles.size();

    browser().run_script("history.pushState({}, '', '/spa/next')");
    // The first address must be seen before the hash is set; otherwise the two changes could be
    // reported as one and the count of two title events would not hold.
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().location_url() == server_.url("/spa/next"); }, kWait));
    browser().run_script("location.hash = 'part'");
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().location_url() == server_.url("/spa/next#part"); }, kWait));

    // The view reads the address at each title change, so each new address
    // comes with one, though the title stayed.
    EXPECT_EQ(events().titles.size(), titles_before + 2);
    EXPECT_EQ(events().titles.back(), "Single Page");
    // pushState changes the address without asking the server, so a request for this path would
    // mean the view had loaded it.
    EXPECT_EQ(server_.count("/spa/next"), 0u);
}

// Takes typed text through navigate() itself: a host without a scheme, a plain file path,
// about:blank and blank text, in one view one after the other.
TEST_F(WebBrowserTest, NavigateCompletesWhatWasTyped) {
    server_.set_html("/typed", page("Typed"));
    // Host and path with blanks on both sides and no scheme. Trimmed and completed, it has to
    // equal server_.url("/typed").
    browser().navigate("  " + server_.host() + "/typed  ");
    ASSERT_TRUE(wait_title(browser(), "Typed"));
    EXPECT_EQ(browser().location_url(), server_.url("/typed"));

    const std::string file = test_root() + "/local page.html";
    ASSERT_TRUE(platform::write_file_atomic(file, page("Local File")));
    browser().navigate(file);
    ASSERT_TRUE(wait_title(browser(), "Local File"));
    // The file name's space comes back as %20. The root goes into the expected address unescaped,
    // so this holds only while the test root's path needs no escaping.
    EXPECT_EQ(browser().location_url(), "file://" + test_root() + "/local%20page.html");

    // The blank page brings no title to wait for, so its address is the sign that it has arrived.
    browser().navigate("about:blank");
    ASSERT_TRUE(
        platform::run_until([&] { return browser().location_url() == "about:blank"; }, kWait));

    // A blank text starts nothing: the next navigation offered is the real one.
    const std::size_t before = events().navigations.size();
    browser().navigate("   ");
    browser().navigate("");
    server_.set_html("/after", page("After"));
    browser().navigate(server_.url("/after"));
    ASSERT_TRUE(wait_title(browser(), "After"));
    // Index `before` is the first address offered since the count was taken. The check keeps that
    // read inside the vector, and a blank text that started something would be found there in
    // place of /after.
    ASSERT_GT(events().navigations.size(), before);
    EXPECT_EQ(events().navigations[before], server_.url("/after"));
}

TEST_F(WebBrowserTest, ARedirectEndsAtItsTarget) {
    server_.set("/old", test_support::HttpReply::redirect("/new", 301));
    server_.set_html("/new", page("New Place"));
    browser().navigate(server_.url("/old"));
    ASSERT_TRUE(wait_title(browser(), "New Place"));
    EXPECT_EQ(browser().location_url(), server_.url("/new"));
    // The view is asked about the address that was typed, though the location ends up as the
    // redirect's target.
    EXPECT_TRUE(events().navigated_to(server_.url("/old")));
}

// Stops a load whose request has been sent but gets no reply, and expects the view to be back on
// the page it showed before, with its address and its document.
TEST_F(WebBrowserTest, StopEndsALoadThatNeverAnswers) {
    load("/a", "Page A");
    test_support::HttpReply never;
    never.never = true;
    server_.set("/never", never);
    browser().navigate(server_.url("/never"));
    // Stopping is held back until the request has reached the server, so that it is a load waiting
    // for its reply that gets stopped, not one that had yet to begin.
    ASSERT_TRUE(platform::run_until([&] { return server_.count("/never") == 1; }, kWait));
    browser().stop();
    ASSERT_TRUE(platform::run_until(
        [&] { return events().progress.back() == std::make_pair(100L, 100L); }, kWait));
    // The address returns to that of the page still shown and does not stay at the one that was
    // given up.
    EXPECT_EQ(browser().location_url(), server_.url("/a"));
    EXPECT_TRUE(wait_script(browser(), "document.title", "Page A"));
    // A stopped load is no failure to explain.
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::None);
}

// Failed loads -----------------------------------------------------------------

// A refused connection and a redirect loop each show our page in place of
// the page, under the address asked for, which its link loads again.
TEST_F(WebBrowserTest, AFailedLoadShowsOurPageUnderTheAddressAskedFor) {
    std::string refused;
    {
        // Only the address outlives this block. The server is destroyed at the closing brace, so
        // the connection to its port can be refused later on.
        LoopbackServer gone;
        refused = gone.url("/gone");
    }
    // The path redirects to itself, so following it can never reach a page and the engine has to
    // give up.
    server_.set("/loop", test_support::HttpReply::redirect("/loop"));
    struct Case {
        std::string url;
        const char* heading;
    } cases[] = {
        {refused, "无法连接到网站"},
        {server_.url("/loop"), "重定向次数过多"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A good page comes before each case: it clears the notice, so the wait below cannot be
        // met by the previous case's LoadError, and it gives the address and title checks an older
        // page to differ from.
        load("/before", "Before");
        browser().navigate(c.url);
        ASSERT_TRUE(platform::run_until(
            [&] { return browser().notice() == WebBrowser::PageNotice::LoadError; }, kWait));
        EXPECT_TRUE(wait_script(browser(), "document.querySelector('h1').textContent", c.heading));
        EXPECT_EQ(browser().location_url(), c.url);
        // The tab names the address, not the page before.
        EXPECT_EQ(events().titles.back(), c.url);
        // The href property gives the link's full, resolved address, so it can be compared with
        // the address asked for as it stands.
        EXPECT_EQ(eval(browser(), "document.querySelector('a').href"), c.url);
    }

    // Reload goes to the address, now answering.
    server_.set_html("/loop", page("Loop Fixed"));
    // The last case left the view at /loop, which is why that path is the one given a real page
    // above.
    browser().reload();
    ASSERT_TRUE(wait_title(browser(), "Loop Fixed"));
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::None);
}

// A self-signed certificate: the warning names the host; only a click on
// its link goes on, and the site is then trusted for the rest of the run.
TEST_F(WebBrowserTest, ACertificateWarningGoesOnOnlyByAClick) {
    test_support::TlsServer tls(std::string(TARNEL_TEST_DATA) + "/tls/self-signed.crt",
                                std::string(TARNEL_TEST_DATA) + "/tls/self-signed.key",
                                page("Secure Page"));
    // Without a listening port the checks below would fail for a reason that has nothing to do
    // with certificates.
    ASSERT_NE(tls.port(), 0);
    browser().navigate(tls.url("/"));
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().notice() == WebBrowser::PageNotice::Certificate; }, kWait));
    EXPECT_EQ(browser().location_url(), tls.url("/"));
    // Both texts are looked for in one expression, so a single poll sees them in the same page.
    // The script's result is compared as text, hence "true" in quotes.
    EXPECT_TRUE(wait_script(browser(),
                            "document.body.innerText.indexOf('127.0.0.1') >= 0 && "
                            "document.body.innerText.indexOf('受信任') >= 0",
                            "true"));
    // The warning stands before any page has been served over this connection.
    EXPECT_EQ(tls.answered(), 0);

    // A script following the link is no click: the warning stays.
    browser().run_script("document.querySelector('a').click()");
    browser().run_script("location.href = document.querySelector('a').href");
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time
    // in which a wrong navigation would show itself.
    platform::run_for(300);
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::Certificate);
    EXPECT_EQ(tls.answered(), 0);

    // The address of another warning's link is no way on either.
    browser().run_script("location.href = 'tarnel-proceed:0123456789abcdef0123456789abcdef'");
    platform::run_for(100);
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::Certificate);

    // This click goes through the pointer at the link's place on the screen, unlike the scripted
    // ones above, and so counts as the person's own.
    click_at(screen_point_of(browser(), main_.host, "a"));
    ASSERT_TRUE(wait_title(browser(), "Secure Page"));
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::None);
    EXPECT_EQ(browser().location_url(), tls.url("/"));

    // Trusted for this run: another page of the host asks no more.
    load("/between", "Between");
    browser().navigate(tls.url("/again"));
    ASSERT_TRUE(wait_title(browser(), "Secure Page"));
    // One answer for "/" after the click and one for "/again". The attempts made by script added
    // none.
    EXPECT_EQ(tls.answered(), 2);
}

// A login request names its host and realm; the answer reaches the server,
// and a refused answer asks again, saying so. Cancelling ends the load as
// Stop would.
TEST_F(WebBrowserTest, ALoginRequestIsAskedWithHostAndRealm) {
    // The path replies 401 whatever it is sent, so even a filled-in login is refused and a second
    // prompt has to follow.
    test_support::HttpReply login = test_support::HttpReply::html(page("Denied"), 401);
    login.headers = {{"WWW-Authenticate", "Basic realm=\"Staff Area\""}};
    server_.set("/staff", login);
    std::vector<platform::LoginPrompt> prompts;
    // Answers in place of the login dialog and keeps each prompt for the checks below. It holds
    // `prompts` by reference.
    platform::set_login_responder(
        [&](const platform::LoginPrompt& p) -> std::optional<platform::LoginAnswer> {
            prompts.push_back(p);
            // Cancelling the second prompt ends the exchange; with an answer here too, the server
            // would refuse again and the asking would go on.
            if (p.retry) {
                return std::nullopt;
            }
            return platform::LoginAnswer{"anna", "s3cret"};
        });
    browser().navigate(server_.url("/staff"));
    ASSERT_TRUE(platform::run_until([&] { return prompts.size() == 2; }, kWait));
    ASSERT_TRUE(platform::run_until(
        [&] { return events().progress.back() == std::make_pair(100L, 100L); }, kWait));
    // Taken away before `prompts` goes out of scope, since the responder writes to it.
    platform::set_login_responder({});
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::None);

    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].host, server_.host());
    EXPECT_EQ(prompts[0].realm, "Staff Area");
    EXPECT_FALSE(prompts[0].proxy);
    EXPECT_FALSE(prompts[0].retry);
    EXPECT_TRUE(prompts[1].retry);
    // The first request goes out before anyone was asked and carries no login, so all requests are
    // searched for one that does.
    bool sent = false;
    for (const auto& r : server_.requests()) {
        // "anna:s3cret" in Base64.
        sent = sent || r.header("Authorization") == "Basic YW5uYTpzM2NyZXQ=";
    }
    EXPECT_TRUE(sent);
}

// Navigation ------------------------------------------------------------------

TEST_F(WebBrowserTest, ALargeSlowPageArrivesWhole) {
    // 4 << 20 is 4 194 304 characters of one byte each, so the length the script counts is also
    // the number of bytes sent. The body may hold nothing else, not even a line end, for the two
    // to agree.
    auto reply = test_support::HttpReply::html(page("Large", std::string(4 << 20, 'x')));
    reply.delay_ms = 300;
    server_.set("/large", reply);
    browser().navigate(server_.url("/large"));
    ASSERT_TRUE(wait_title(browser(), "Large"));
    EXPECT_TRUE(wait_script(browser(), "String(document.body.textContent.length)",
                            std::to_string(4 << 20)));
}

// Refuses a navigation when the view is asked about it, and checks that nothing of it took effect:
// neither the document, nor the address, nor the title, nor a request.
TEST_F(WebBrowserTest, ACancelledNavigationKeepsTheOldPage) {
    load("/a", "Page A");
    server_.set_html("/blocked", page("Blocked"));
    events().cancel_if = [](const std::string& url) {
        return url.find("/blocked") != std::string::npos;
    };
    browser().navigate(server_.url("/blocked"));
    // The address is recorded even when it is then refused. Waiting for it matters, because the
    // checks below would also pass if the navigation had not yet been offered.
    ASSERT_TRUE(
        platform::run_until([&] { return events().navigated_to(server_.url("/blocked")); }, kWait));

    EXPECT_TRUE(wait_script(browser(), "document.title", "Page A"));
    EXPECT_EQ(browser().location_url(), server_.url("/a"));
    EXPECT_EQ(browser().title(), "Page A");
    // The refusal comes before the request is sent, so the server never hears of this address.
    EXPECT_EQ(server_.count("/blocked"), 0u);
}

TEST_F(WebBrowserTest, AFrameNavigationIsOfferedAndCanBeCancelled) {
    // Set before the load, since the frame's address is offered while the page around it is still
    // coming in.
    events().cancel_if = [](const std::string& url) {
        return url.find("/frame-blocked") != std::string::npos;
    };
    load("/framed", "Framed", "<iframe src=\"/frame-blocked\"></iframe>");
    ASSERT_TRUE(platform::run_until(
        [&] { return events().navigated_to(server_.url("/frame-blocked")); }, kWait));
    EXPECT_EQ(server_.count("/frame-blocked"), 0u);
    // The location is that of the top page; the frame's address does not replace it.
    EXPECT_EQ(browser().location_url(), server_.url("/framed"));
}

TEST_F(WebBrowserTest, StatusTextIsTheLinkUnderThePointer) {
    // The pointer is put in the corner first, so that a place left by an earlier test cannot lie
    // on the link and fill the status text at once.
    platform::set_cursor_pos(5, 5);
    load("/links", "Links",
         "<a id=\"link\" href=\"/target?x=1\" style=\"display:block;width:400px;height:120px;"
         "font-size:60px\">link</a><div style=\"height:300px\"></div>");
    EXPECT_EQ(browser().status_text(), "");

    // Worked out only now, because the link has no place on the screen until the page is laid out.
    Point over = screen_point_of(browser(), main_.host, "#link");
    platform::set_cursor_pos(over.x, over.y);
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().status_text() == server_.url("/target?x=1"); }, kWait));

    // The link is 120 pixels high with a 300 pixel block below it. From any point in the link, 200
    // pixels further down is 200 to 320 from its top, which is inside that block.
    platform::set_cursor_pos(over.x, over.y + 200);
    ASSERT_TRUE(platform::run_until([&] { return browser().status_text().empty(); }, kWait));
    // The whole list is compared: one event on entering the link, one on leaving it, and no
    // repeats between.
    EXPECT_EQ(events().status, (std::vector<std::string>{server_.url("/target?x=1"), ""}));
}

// A data: address of megabytes: the link under the pointer is taken up to
// 2 047 characters, and an address of more than 2 MiB is never followed nor
// offered to the view, while one of 1 MiB is. (The engine itself follows no
// data: link of a page to the top frame.)
TEST_F(WebBrowserTest, AHugeAddressIsShownInPartAndNotFollowed) {
    constexpr std::size_t kShown = 2047;
    constexpr std::size_t kHuge = 3u << 20;
    // 16 characters, taken off each wanted length so that the whole address has exactly that
    // length: 2047 - 16 = 2031 letters for the status text, 3 145 728 - 16 = 3 145 712 for the
    // link.
    const std::string prefix = "data:text/plain,";
    platform::set_cursor_pos(5, 5);
    // The page builds its long link itself with repeat(), so the page as served stays small. Its
    // onclick leaves a mark that the test reads later.
    load("/huge-link", "Link",
         "<a id=\"link\" style=\"display:block;width:400px;height:200px\" "
         "onclick=\"window.clicked = true\">link</a><script>"
         "document.getElementById('link').href = '" +
             prefix + "' + 'A'.repeat(" + std::to_string(kHuge - prefix.size()) + ");</script>");
    const Point over = screen_point_of(browser(), main_.host, "#link");
    point_at(over);
    ASSERT_TRUE(platform::run_until([&] { return !browser().status_text().empty(); }, kWait));
    // Compared, not printed: the texts are thousands of characters.
    EXPECT_TRUE(browser().status_text() == prefix + std::string(kShown - prefix.size(), 'A'))
        << browser().status_text().size() << " bytes of status text";
    click_at(over);
    // The mark proves that the click landed on the link. Without it, an unchanged address could
    // just mean that the click had missed.
    ASSERT_TRUE(wait_script(browser(), "String(window.clicked)", "true"));
    platform::run_for(300);
    EXPECT_EQ(browser().location_url(), server_.url("/huge-link"));

    struct Case {
        std::size_t bytes;
        bool followed;
    } cases[] = {{1u << 20, true}, {kHuge, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        load("/before", "Before");
        const std::string address = prefix + std::string(c.bytes - prefix.size(), 'B');
        browser().navigate(address);
        if (c.followed) {
            // A plain text page brings no title to wait for, and comparing the length keeps a
            // megabyte of text out of the output.
            ASSERT_TRUE(platform::run_until(
                [&] { return browser().location_url().size() == c.bytes; }, kWait));
        } else {
            // The next address goes, and the huge one was never offered.
            browser().navigate(prefix + "next");
            // Once this later address has arrived, the huge one has had its turn, so no fixed wait
            // is needed to show that it was dropped.
            ASSERT_TRUE(platform::run_until(
                [&] { return browser().location_url() == prefix + "next"; }, kWait));
        }
    }
    // The bound is 2 097 152 bytes. The followed address of 1 048 576 lies under it, while the 3
    // MiB one would break it had it been offered.
    for (const std::string& asked : events().navigations) {
        EXPECT_LT(asked.size(), std::size_t{2} << 20);
    }
}

// Walks One, Two, back and forward again, checking both states at each stop and then the full list
// of state events raised on the way.
TEST_F(WebBrowserTest, BackAndForwardStatesFollowTheHistory) {
    load("/one", "One");
    EXPECT_FALSE(browser().can_go_back());
    load("/two", "Two");
    ASSERT_TRUE(platform::run_until([&] { return browser().can_go_back(); }, kWait));
    EXPECT_FALSE(browser().can_go_forward());

    browser().go_back();
    ASSERT_TRUE(wait_title(browser(), "One"));
    // Both states are waited for together, as each is raised by an event of its own and one may
    // come before the other.
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().can_go_forward() && !browser().can_go_back(); }, kWait));
    EXPECT_EQ(browser().location_url(), server_.url("/one"));

    browser().go_forward();
    ASSERT_TRUE(wait_title(browser(), "Two"));
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().can_go_back() && !browser().can_go_forward(); }, kWait));

    // Each command's state is raised only when it changes.
    const std::vector<std::pair<BrowserCommand, bool>> expected = {
        {BrowserCommand::Back, true},     {BrowserCommand::Back, false},
        {BrowserCommand::Forward, true},  {BrowserCommand::Back, true},
        {BrowserCommand::Forward, false},
    };
    // Groups the events by command and, the sort being stable, keeps the order within each: Back
    // goes true, false, true and Forward true, false. Which of the two is raised first at a step
    // is left open.
    auto sorted_by_command = [](std::vector<std::pair<BrowserCommand, bool>> v) {
        std::stable_sort(v.begin(), v.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return v;
    };
    EXPECT_EQ(sorted_by_command(events().commands), sorted_by_command(expected));
}

// A page's back and forward list goes into another view, which opens at the
// entry the first was at; a state the engine cannot read is refused.
TEST_F(WebBrowserTest, ThePagesBackAndForwardListMovesToAnotherView) {
    EXPECT_EQ(browser().session_state(), "");
    load("/one", "One");
    load("/two", "Two");
    load("/three", "Three");
    // One step back puts the view on the middle entry, with a neighbour on each side, so that the
    // place in the list is tested as well as the list itself.
    browser().go_back();
    ASSERT_TRUE(wait_title(browser(), "Two"));
    const std::string state = browser().session_state();
    ASSERT_FALSE(state.empty());

    Page other;
    ASSERT_TRUE(other.open(frame_));
    // Counted just before the restore: a higher count afterwards shows that the second view asked
    // the server for the page again.
    const std::size_t requests = server_.count("/two");
    ASSERT_TRUE(other.browser->restore_session_state(state));
    ASSERT_TRUE(wait_title(*other.browser, "Two"));
    EXPECT_EQ(other.browser->location_url(), server_.url("/two"));
    EXPECT_GT(server_.count("/two"), requests);
    ASSERT_TRUE(platform::run_until(
        [&] { return other.browser->can_go_back() && other.browser->can_go_forward(); }, kWait));
    // Going to One, then Two, then Three shows that the entries on both sides came over, in their
    // order.
    other.browser->go_back();
    ASSERT_TRUE(wait_title(*other.browser, "One"));
    other.browser->go_forward();
    ASSERT_TRUE(wait_title(*other.browser, "Two"));
    other.browser->go_forward();
    ASSERT_TRUE(wait_title(*other.browser, "Three"));

    // A new view for the refusals, so the list restored above has no part in them.
    Page refused;
    ASSERT_TRUE(refused.open(frame_));
    // Nothing at all, text that was never a state, and the first ten characters of a real one. The
    // size in the message (0, 11 or 10) tells which was taken.
    for (const std::string& bad :
         {std::string(), std::string("not a state"), state.substr(0, 10)}) {
        EXPECT_FALSE(refused.browser->restore_session_state(bad)) << bad.size();
    }
}

// Copy and paste ---------------------------------------------------------------

TEST_F(WebBrowserTest, CopyWithoutASelectionLeavesTheClipboardAlone) {
    load("/copy", "Copy",
         "<p id=\"p\">copied text</p><p id=\"q\">other text</p>"
         "<textarea id=\"t\"></textarea><input id=\"i\" value=\"input text\">");
    browser().focus();
    // The closing 0 gives the script a plain number as its value, whatever the call before it
    // returned.
    const std::string select_p =
        "var r = document.createRange(); r.selectNodeContents(document.getElementById('p'));"
        "getSelection().removeAllRanges(); getSelection().addRange(r); 0";
    eval(browser(), select_p);
    // Puts "copied text" on the clipboard, the mark that the two copies without a selection must
    // leave in place.
    browser().copy();

    // Nothing selected: a collapsed caret, then no range at all.
    eval(browser(),
         "var r = document.createRange(); r.setStart(document.getElementById('q').firstChild, 2);"
         "getSelection().removeAllRanges(); getSelection().addRange(r); 0");
    // The caret sits inside "other text", so a copy that took the paragraph around it would show
    // in the paste below.
    browser().copy();
    eval(browser(), "getSelection().removeAllRanges(); 0");
    browser().copy();

    eval(browser(), "document.getElementById('t').focus(); 0");
    // Pasting is how the test reads the clipboard: the field's value is what the last effective
    // copy left there.
    browser().paste();
    EXPECT_TRUE(wait_script(browser(), "document.getElementById('t').value", "copied text"));

    // A selection inside a text field is one too.
    eval(browser(),
         "var i = document.getElementById('i'); i.focus(); i.setSelectionRange(0, 5); 0");
    // Characters 0 to 5 of "input text" are selected, so "input" replaces the earlier text on the
    // clipboard.
    browser().copy();
    // Emptied first, so that what is read next comes from the second paste alone.
    eval(browser(), "var t = document.getElementById('t'); t.value = ''; t.focus(); 0");
    browser().paste();
    EXPECT_TRUE(wait_script(browser(), "document.getElementById('t').value", "input"));
}

// URL history --------------------------------------------------------------------

TEST_F(WebBrowserTest, CommittedPagesAreRecordedWithTheirTitles) {
    // Walks the whole store and hands back a copy of the entry whose address matches exactly, or
    // nothing. Were there several, the last one visited would win.
    auto entry = [](const std::string& url) {
        std::optional<platform::UrlHistoryEntry> found;
        platform::UrlHistoryStore::user().for_each([&](const platform::UrlHistoryEntry& e) {
            if (e.url == url) {
                found = e;
            }
        });
        return found;
    };
    load("/visited", "Visited Page");
    auto visited = entry(server_.url("/visited"));
    // The entry is dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(visited);
    EXPECT_EQ(visited->title, "Visited Page");
    EXPECT_GT(visited->last_visit, 1600000000);

    browser().navigate("about:blank");
    ASSERT_TRUE(
        platform::run_until([&] { return browser().location_url() == "about:blank"; }, kWait));
    browser().navigate("data:text/html,<title>Data</title>");
    // The title shows that the data: page has really loaded. Looked up any sooner, its absence
    // from the history would prove nothing.
    ASSERT_TRUE(wait_title(browser(), "Data"));
    EXPECT_FALSE(entry("about:blank"));
    EXPECT_FALSE(entry("data:text/html,<title>Data</title>"));
}

}  // namespace
