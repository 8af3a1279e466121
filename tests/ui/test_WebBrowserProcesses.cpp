// The web browser control's page processes, with the real engine under a
// private X server: a page that goes to another site, a crashed page
// process, the process started for the first page, and the connections the
// engine keeps after its processes ended (the fixture is in
// tests/support/WebBrowserTest.h).
#include "platform/engine/WebBrowser.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/UrlHistoryStore.h"
#include "platform/window/Ui.h"
#include "platform/window/Window.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/TestWindows.h"
#include "tests/support/WebBrowserTest.h"

using platform::Rect;
using platform::WebBrowser;
using test_support::eval;
using test_support::kWait;
using test_support::LoopbackServer;
using test_support::page;
using test_support::Page;
using test_support::wait_script;
using test_support::WebBrowserTest;

namespace {

// The engine's page processes under this test's process.
int page_processes() {
    int count = 0;
    std::vector<pid_t> parents{getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        std::ifstream children("/proc/" + std::to_string(parent) + "/task/" +
                               std::to_string(parent) + "/children");
        for (pid_t child; children >> child;) {
            parents.push_back(child);
            std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
            std::string name;
            std::getline(comm, name);
            count += name.rfind("WebKitWebProces", 0) == 0;
        }
    }
    return count;
}

TEST_F(WebBrowserTest, APageThatGoesToAnotherSiteGoesToAnotherProcess) {
    load("/here", "Here");
    const int before = page_processes();
    ASSERT_GE(before, 1);
    server_.set_html("/elsewhere", page("Elsewhere"));
    browser().navigate("http://localhost:" + std::to_string(server_.port()) + "/elsewhere");
    ASSERT_TRUE(wait_title(browser(), "Elsewhere"));
    // A new process for the other site (the one left may stay a while for
    // reuse, and the engine may start a spare one).
    EXPECT_TRUE(platform::run_until([&] { return page_processes() > before; }, kWait))
        << page_processes() << " page processes";
    load("/back", "Back");
}

// A crashed page process -------------------------------------------------------

TEST_F(WebBrowserTest, ACrashedPageShowsANoticeAndReloadsIntoThePage) {
    auto visits = [&] {
        std::int64_t n = 0;
        platform::UrlHistoryStore::user().for_each([&](const platform::UrlHistoryEntry& e) {
            if (e.url == server_.url("/crash")) {
                n = e.visit_count;
            }
        });
        return n;
    };
    auto notice_shown = [&] {
        return browser().shows_crash_notice() &&
               wait_script(browser(), "document.body.innerText.indexOf('此网页已崩溃') >= 0",
                           "true");
    };
    load("/earlier", "Earlier");
    load("/crash", "Before Crash");
    const std::size_t requests = server_.count("/crash");
    const std::int64_t visited = visits();

    browser().terminate_page_process();
    ASSERT_TRUE(platform::run_until([&] { return browser().shows_crash_notice(); }, kWait));
    EXPECT_TRUE(notice_shown());
    EXPECT_EQ(browser().location_url(), server_.url("/crash"));
    EXPECT_EQ(browser().title(), "Before Crash");
    // The notice is no visit and takes no place in the session history.
    EXPECT_EQ(visits(), visited);
    EXPECT_TRUE(browser().can_go_back());
    browser().go_back();
    EXPECT_TRUE(wait_title(browser(), "Earlier"));
    EXPECT_FALSE(browser().shows_crash_notice());
    browser().go_forward();
    EXPECT_TRUE(wait_title(browser(), "Before Crash"));
    EXPECT_FALSE(browser().can_go_forward());

    browser().terminate_page_process();
    ASSERT_TRUE(platform::run_until([&] { return browser().shows_crash_notice(); }, kWait));
    EXPECT_TRUE(notice_shown());
    const std::int64_t before_reload = visits();
    browser().reload();
    ASSERT_TRUE(platform::run_until([&] { return !browser().shows_crash_notice(); }, kWait));
    EXPECT_TRUE(wait_script(browser(), "document.title", "Before Crash"));
    EXPECT_GT(server_.count("/crash"), requests);
    EXPECT_EQ(browser().location_url(), server_.url("/crash"));
    EXPECT_EQ(visits(), before_reload + 1);
}

// A kill while the notice itself loads, and a kill while another page is
// being opened (also from a page still loading): either way the notice
// shows, the tab names the page the person asked for, and Refresh brings
// that page.
TEST_F(WebBrowserTest, EveryCrashEndsInTheNoticeAndRefreshLoadsWhatWasAskedFor) {
    struct Case {
        const char* shown;
        const char* opening;  // a page that never answers, or null
        bool kill_twice;
        bool still_loading;  // the shown page waits for a picture that never comes
    } cases[] = {
        {"/shown1", nullptr, true, false},
        {"/shown2", "/opening2", false, false},
        {"/shown3", "/opening3", true, false},
        {"/shown4", "/opening4", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown + std::string(c.kill_twice ? " killed twice" : " killed once"));
        if (c.still_loading) {
            test_support::HttpReply never;
            never.never = true;
            server_.set("/never.png", never);
        }
        load(c.shown, "Shown Page", c.still_loading ? "<img src=/never.png>" : "");
        std::string asked = c.shown;
        std::string title = "Shown Page";
        if (c.opening) {
            test_support::HttpReply never;
            never.never = true;
            server_.set(c.opening, never);
            browser().navigate(server_.url(c.opening));
            ASSERT_TRUE(platform::run_until([&] { return server_.count(c.opening) == 1; }, kWait));
            // The page process told this one that the page is being opened
            // before it asked for it, but on its own channel: a round trip
            // on that channel makes sure the news has arrived before the kill.
            ASSERT_EQ(test_support::eval(browser(), "1"), "1");
            asked = c.opening;
            title = server_.url(c.opening);
        }
        browser().terminate_page_process();
        if (c.kill_twice) {
            ASSERT_TRUE(platform::run_until([&] { return browser().shows_crash_notice(); }, kWait));
            browser().terminate_page_process();
        }
        ASSERT_TRUE(platform::run_until([&] { return browser().shows_crash_notice(); }, kWait));
        EXPECT_TRUE(
            wait_script(browser(), "document.body.innerText.indexOf('此网页已崩溃') >= 0", "true"));
        EXPECT_EQ(browser().location_url(), server_.url(asked));
        EXPECT_EQ(browser().title(), title);

        server_.set_html(asked, page("Asked For"));
        const std::size_t requests = server_.count(asked);
        browser().reload();
        ASSERT_TRUE(platform::run_until([&] { return server_.count(asked) > requests; }, kWait));
        EXPECT_TRUE(wait_title(browser(), "Asked For")) << "title now: " << browser().title();
        EXPECT_FALSE(browser().shows_crash_notice());
        EXPECT_EQ(browser().location_url(), server_.url(asked));
    }
}

namespace {

std::string comm_of(const std::filesystem::path& dir) {
    std::ifstream in(dir / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

int parent_of(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The name between the parentheses may hold spaces; the state and the
    // parent follow the last one.
    const auto close = line.rfind(')');
    int ppid = 0;
    if (close != std::string::npos) {
        std::sscanf(line.c_str() + close + 1, " %*c %d", &ppid);
    }
    return ppid;
}

// The engine's helper processes started by this one (through its sandbox)
// whose name is `name`. Processes come and go while /proc is read.
std::vector<int> helper_processes(const std::string& name) {
    std::vector<int> found;
    std::error_code ec;
    const int self = getpid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const int pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0 || comm_of(entry.path()) != name) {
            continue;
        }
        for (int up = parent_of(pid); up > 1; up = parent_of(up)) {
            if (up == self) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

// The engine keeps one receive thread for each connection to a page or
// network process; less one for each such process alive, what is left are
// connections it holds for nothing.
int connections_without_a_process() {
    std::error_code ec;
    int threads = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        threads += comm_of(task.path()) == "ReceiveQueue";
    }
    return threads - static_cast<int>(helper_processes("WebKitWebProces").size() +
                                      helper_processes("WebKitNetworkPr").size());
}

}  // namespace

// The start address's page process starts with the engine, while the window
// is still being made; the first page then loads in it instead of waiting
// for one of its own.
TEST(WebBrowserStart, TheFirstPageLoadsInTheProcessStartedForItsSite) {
    ASSERT_TRUE(platform::ui_init());
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    server.set_html("/first", page("First"));
    const std::string address = server.url("/first");
    WebBrowser::prepare_engine(address);
    std::vector<int> ready;
    ASSERT_TRUE(platform::run_until(
        [&] { return (ready = helper_processes("WebKitWebProces")).size() == 1; }, kWait));
    // Readying it asks the site for nothing.
    EXPECT_TRUE(server.requests().empty());

    platform::Window frame;
    ASSERT_TRUE(test_support::show_frame(frame, "first-page-test", Rect{40, 40, 840, 640}));
    Page first;
    ASSERT_TRUE(first.open(frame));
    first.browser->navigate(address);
    ASSERT_TRUE(platform::run_until([&] { return first.browser->title() == "First"; }, kWait));
    EXPECT_EQ(helper_processes("WebKitWebProces"), ready);
    EXPECT_EQ(server.count("/first"), 1u);
    EXPECT_EQ(first.events.navigations, std::vector<std::string>{address});

    // The page is not bound to that process: another site goes to another.
    server.set_html("/elsewhere", page("Elsewhere"));
    first.browser->navigate("http://localhost:" + std::to_string(server.port()) + "/elsewhere");
    ASSERT_TRUE(platform::run_until([&] { return first.browser->title() == "Elsewhere"; }, kWait));
    EXPECT_NE(helper_processes("WebKitWebProces"), ready);
    first.browser->navigate(address);
    ASSERT_TRUE(platform::run_until([&] { return first.browser->title() == "First"; }, kWait));

    // Only the first page takes it over: the next one of the site starts as
    // any page does.
    const std::vector<int> before = helper_processes("WebKitWebProces");
    Page second;
    ASSERT_TRUE(second.open(frame));
    second.browser->navigate(address);
    ASSERT_TRUE(platform::run_until([&] { return second.browser->title() == "First"; }, kWait));
    const std::vector<int> after = helper_processes("WebKitWebProces");
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](int pid) {
        return std::find(before.begin(), before.end(), pid) == before.end();
    }));
}

// A first page asked for at once, while its readied process is still
// starting, waits for the process's own empty document and then loads there;
// meanwhile it counts as the site's, so pages of the site opened with it can
// share its process.
TEST(WebBrowserStart, AFirstPageAskedForAtOnceLoadsInTheReadiedProcess) {
    ASSERT_TRUE(platform::ui_init());
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    server.set_html("/first", page("First"));
    const std::string address = server.url("/first");
    WebBrowser::prepare_engine(address);
    platform::Window frame;
    ASSERT_TRUE(test_support::show_frame(frame, "first-page-test", Rect{40, 40, 840, 640}));
    Page first;
    ASSERT_TRUE(first.open(frame));
    first.browser->navigate(address);
    EXPECT_EQ(first.browser->process_origin(), WebBrowser::origin_of(address));
    ASSERT_TRUE(platform::run_until([&] { return first.browser->title() == "First"; }, kWait));
    EXPECT_EQ(helper_processes("WebKitWebProces").size(), 1u);
    EXPECT_EQ(server.count("/first"), 1u);
    EXPECT_EQ(first.events.navigations, std::vector<std::string>{address});
}

// Stopped while it waits, the first page loads nothing; what it is asked for
// next loads.
TEST(WebBrowserStart, AFirstPageStoppedWhileItWaitsLoadsNothing) {
    ASSERT_TRUE(platform::ui_init());
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    server.set_html("/first", page("First"));
    server.set_html("/next", page("Next"));
    WebBrowser::prepare_engine(server.url("/first"));
    platform::Window frame;
    ASSERT_TRUE(test_support::show_frame(frame, "first-page-test", Rect{40, 40, 840, 640}));
    Page first;
    ASSERT_TRUE(first.open(frame));
    first.browser->navigate(server.url("/first"));
    first.browser->stop();
    ASSERT_TRUE(platform::run_until([&] { return helper_processes("WebKitWebProces").size() == 1; },
                                    kWait));
    first.browser->navigate(server.url("/next"));
    ASSERT_TRUE(platform::run_until([&] { return first.browser->title() == "Next"; }, kWait));
    EXPECT_EQ(server.count("/first"), 0u);
}

// Pages opened to share the process of a page whose first load has not
// committed yet (a process that may have just started) are not asked for
// until it has; they count as the site's meanwhile. A stop of that page lets
// them go, and so does its commit.
TEST_F(WebBrowserTest, PagesSharingAProcessWaitForTheFirstPageOfIt) {
    test_support::HttpReply stalled = test_support::HttpReply::html("");
    stalled.never = true;
    server_.set("/lead", stalled);
    server_.set_html("/next", page("Next"));
    const char* paths[] = {"/f1", "/f2", "/f3"};
    for (const char* path : paths) {
        server_.set_html(path, page(path));
    }
    Page leader;
    ASSERT_TRUE(leader.open(frame_));
    leader.browser->navigate(server_.url("/lead"));
    std::vector<std::unique_ptr<Page>> followers;
    for (const char* path : paths) {
        auto& p = followers.emplace_back(std::make_unique<Page>());
        ASSERT_TRUE(p->host.create_child(&frame_, Rect{0, 0, 800, 600}, 100));
        p->browser = WebBrowser::create(p->host, p->events, nullptr, leader.browser.get());
        ASSERT_NE(p->browser, nullptr);
        p->browser->navigate(server_.url(path));
        EXPECT_EQ(p->browser->process_origin(), WebBrowser::origin_of(server_.url(path)));
    }
    ASSERT_TRUE(platform::run_until([&] { return server_.count("/lead") == 1; }, kWait));
    const auto asked = [&] {
        std::size_t n = 0;
        for (const char* path : paths) {
            n += server_.count(path);
        }
        return n;
    };
    // Nothing comes while the first page waits for its answer.
    EXPECT_FALSE(platform::run_until([&] { return asked() > 0; }, 1500));
    leader.browser->stop();
    ASSERT_TRUE(platform::run_until(
        [&] {
            return std::all_of(followers.begin(), followers.end(), [&](const auto& p) {
                return !p->browser->title().empty() && p->browser->title()[0] == '/';
            });
        },
        kWait));
    EXPECT_EQ(asked(), 3u);

    // A page opened with one whose first page has committed loads at once.
    leader.browser->navigate(server_.url("/next"));
    ASSERT_TRUE(platform::run_until([&] { return leader.browser->title() == "Next"; }, kWait));
    Page later;
    ASSERT_TRUE(later.host.create_child(&frame_, Rect{0, 0, 800, 600}, 100));
    later.browser = WebBrowser::create(later.host, later.events, nullptr, leader.browser.get());
    later.browser->navigate(server_.url("/f1"));
    ASSERT_TRUE(platform::run_until([&] { return later.browser->title() == "/f1"; }, kWait));
}

// A start page that is not a site's (a blank page, a file) readies no
// process; the first page then starts its own wherever it goes.
TEST(WebBrowserStart, AFirstPageOfNoSiteStartsItsOwnProcess) {
    ASSERT_TRUE(platform::ui_init());
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    server.set_html("/later", page("Later"));
    WebBrowser::prepare_engine("about:blank");
    platform::Window frame;
    ASSERT_TRUE(test_support::show_frame(frame, "first-page-test", Rect{40, 40, 840, 640}));
    Page first;
    ASSERT_TRUE(first.open(frame));
    EXPECT_TRUE(helper_processes("WebKitWebProces").empty());
    first.browser->navigate(server.url("/later"));
    ASSERT_TRUE(platform::run_until([&] { return first.browser->title() == "Later"; }, kWait));
    EXPECT_EQ(helper_processes("WebKitWebProces").size(), 1u);
}

TEST_F(WebBrowserTest, PagesClosedAfterTheirProcessEndedLeaveNoConnectionBehind) {
    // The network process's connection comes with the first page.
    load("/steady", "Steady");
    const std::vector<int> earlier = helper_processes("WebKitWebProces");
    const int before = connections_without_a_process();
    auto theirs = [&] {
        std::vector<int> pids = helper_processes("WebKitWebProces");
        std::erase_if(pids, [&](int pid) {
            return std::find(earlier.begin(), earlier.end(), pid) != earlier.end();
        });
        return pids;
    };
    {
        std::vector<std::unique_ptr<Page>> pages;
        // The engine kept a connection for some of them only, so there are
        // several.
        for (int i = 0; i < 8; ++i) {
            const std::string path = "/ended" + std::to_string(i);
            server_.set_html(path, page("Ended"));
            pages.push_back(std::make_unique<Page>());
            ASSERT_TRUE(pages.back()->open(frame_));
            pages.back()->browser->navigate(server_.url(path));
        }
        for (auto& p : pages) {
            ASSERT_TRUE(wait_title(*p->browser, "Ended"));
        }
        // Ended from outside, as a crash would end them.
        for (int pid : theirs()) {
            kill(pid, SIGKILL);
        }
        for (auto& p : pages) {
            ASSERT_TRUE(wait_script(
                *p->browser, "document.body.innerText.indexOf('此网页已崩溃') >= 0", "true"));
        }
    }
    // The engine keeps one ended page's process of a site for the next
    // page of that site; the others end.
    ASSERT_TRUE(platform::run_until([&] { return theirs().size() <= 1; }, kWait));
    EXPECT_TRUE(
        platform::run_until([&] { return connections_without_a_process() == before; }, kWait))
        << "connections kept: " << connections_without_a_process() - before;
}

}  // namespace
