// The web browser control with the real engine under a private X server:
// the events a page view relies on, window.external, new and closed
// windows, copy without a selection, a crashed page process, the engine
// settings and the URL history. Pages come only from data:, file:, about:
// and a loopback server the test starts.
#include "platform/engine/WebBrowser.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/DownloadNames.h"
#include "platform/core/Files.h"
#include "platform/engine/Downloads.h"
#include "platform/engine/EngineSettings.h"
#include "platform/engine/LoginDialog.h"
#include "platform/services/UrlHistoryStore.h"
#include "platform/window/FileDialog.h"
#include "platform/window/Ui.h"
#include "platform/window/Window.h"
#include "tests/support/Loop.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/TestWindows.h"
#include "tests/support/TlsServer.h"
#include "tests/support/XInput.h"
#include "tests/support/core/TestFiles.h"

using platform::BrowserCommand;
using platform::BrowserControl;
using platform::Point;
using platform::Rect;
using platform::WebBrowser;
using test_support::eval;
using test_support::LoopbackServer;
using test_support::page;
using test_support::test_root;
using test_support::wait_script;

namespace {

constexpr int kWait = test_support::kPageWait;

// Every event the control raised, in order, and the answers the test gives.
struct EventLog : platform::BrowserEvents {
    std::vector<std::string> navigations;
    std::vector<std::string> status;
    std::vector<std::pair<long, long>> progress;
    std::vector<std::pair<BrowserCommand, bool>> commands;
    std::vector<std::string> titles;
    std::vector<std::string> external;
    int new_windows = 0;
    int closed = 0;
    // Cancels the navigations it answers true for.
    std::function<bool(const std::string&)> cancel_if;
    // Makes the control for a new window, or returns null to cancel it.
    std::function<BrowserControl*(BrowserControl& opener)> open_window;
    std::function<void()> when_closed;

    void on_before_navigate(const std::string& url, bool& cancel) override {
        navigations.push_back(url);
        cancel = cancel_if && cancel_if(url);
    }
    void on_status_text_change(const std::string& text) override { status.push_back(text); }
    void on_progress_change(long p, long max) override { progress.emplace_back(p, max); }
    void on_command_state_change(BrowserCommand c, bool enabled) override {
        commands.emplace_back(c, enabled);
    }
    void on_title_change(const std::string& title) override { titles.push_back(title); }
    void on_new_window(BrowserControl& opener, BrowserControl*& created, bool& cancel) override {
        ++new_windows;
        created = open_window ? open_window(opener) : nullptr;
        cancel = created == nullptr;
    }
    void on_window_closed() override {
        ++closed;
        if (when_closed) {
            when_closed();
        }
    }
    void on_external_call(const std::string& name) override { external.push_back(name); }

    bool navigated_to(const std::string& url) const {
        return std::find(navigations.begin(), navigations.end(), url) != navigations.end();
    }
};

// A page in a child window of its own inside the test's frame, the way the
// browser keeps its tabs.
struct Page {
    platform::Window host;
    EventLog events;
    std::unique_ptr<WebBrowser> browser;

    bool open(platform::Window& frame, WebBrowser* related_to = nullptr) {
        if (!host.create_child(&frame, Rect{0, 0, 800, 600}, 100)) {
            return false;
        }
        browser = WebBrowser::create(host, events, related_to);
        return browser != nullptr;
    }
    ~Page() { browser.reset(); }
};

class WebBrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui_init());
        ASSERT_NE(server_.port(), 0);
        ASSERT_TRUE(test_support::show_frame(frame_, "web-browser-test", Rect{40, 40, 840, 640}));
        ASSERT_TRUE(main_.open(frame_));
    }

    void TearDown() override {
        popups_.clear();
        main_.browser.reset();
        platform::change_engine_settings(platform::EngineSettings());
    }

    WebBrowser& browser() { return *main_.browser; }
    EventLog& events() { return main_.events; }

    static bool wait_title(WebBrowser& b, const std::string& title) {
        return platform::run_until([&] { return b.title() == title; }, kWait);
    }

    // Loads a page from the loopback server and waits for its title.
    void load(const std::string& path, const std::string& title, const std::string& body = "") {
        show(path, page(title, body), title);
    }

    // Loads `html` from the loopback server and waits for the title its
    // scripts end with.
    void show(const std::string& path, const std::string& html, const std::string& final_title) {
        server_.set_html(path, html);
        browser().navigate(server_.url(path));
        ASSERT_TRUE(wait_title(browser(), final_title)) << "title now: " << browser().title();
    }

    // Waits until the current load has finished.
    bool wait_loaded(const std::string& url) {
        return platform::run_until(
            [&] {
                return browser().location_url() == url && !events().progress.empty() &&
                       events().progress.back().first == 100;
            },
            kWait);
    }

    // The screen position of the centre of the page element `selector`.
    Point screen_point_of(WebBrowser& b, platform::Window& host, const std::string& selector) {
        auto xy = eval(
            b, "(function(){var r=document.querySelector('" + selector +
                   "').getBoundingClientRect();"
                   "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()");
        Point p{};
        if (xy) {
            std::sscanf(xy->c_str(), "%d,%d", &p.x, &p.y);
        }
        return host.client_to_screen(p);
    }

    static void click_at(Point p) {
        ASSERT_TRUE(test_support::xdotool("mousemove " + test_support::at(p) + " click 1"));
    }

    // Points at a spot of the main page until the page has seen the pointer
    // there, so that a click that follows reaches it.
    void point_at(Point p) {
        ASSERT_TRUE(test_support::hover_until_seen(browser(), p, [](Point at) {
            platform::set_cursor_pos(at.x, at.y);
            return true;
        }));
    }

    // Opens new windows as pages of their own, made related to the opener.
    void open_popups_from(EventLog& log) {
        log.open_window = [this](BrowserControl& opener) -> BrowserControl* {
            auto p = std::make_unique<Page>();
            if (!p->open(frame_, static_cast<WebBrowser*>(&opener))) {
                return nullptr;
            }
            popups_.push_back(std::move(p));
            return popups_.back()->browser.get();
        };
    }

    LoopbackServer server_;
    platform::Window frame_;
    Page main_;
    std::vector<std::unique_ptr<Page>> popups_;
};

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
    for (const auto& c : cases) {
        EXPECT_EQ(WebBrowser::complete_address(c.typed), c.expected) << "typed: " << c.typed;
    }
}

// Loading --------------------------------------------------------------------

TEST_F(WebBrowserTest, LoadsALoopbackPageWithProgressTitleAndAddress) {
    EXPECT_EQ(browser().location_url(), "");
    EXPECT_EQ(browser().status_text(), "");
    load("/a", "Page A");

    EXPECT_EQ(browser().location_url(), server_.url("/a"));
    EXPECT_TRUE(events().navigated_to(server_.url("/a")));
    ASSERT_FALSE(events().titles.empty());
    EXPECT_EQ(events().titles.back(), "Page A");
    ASSERT_FALSE(events().progress.empty());
    for (auto [p, max] : events().progress) {
        EXPECT_EQ(max, 100);
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
    }
    ASSERT_TRUE(platform::run_until(
        [&] { return events().progress.back() == std::make_pair(100L, 100L); }, kWait));
    for (std::size_t i = 1; i < events().progress.size(); ++i) {
        EXPECT_NE(events().progress[i], events().progress[i - 1]) << "raised without a change";
    }
    for (std::size_t i = 1; i < events().titles.size(); ++i) {
        EXPECT_NE(events().titles[i], events().titles[i - 1]) << "raised without a change";
    }
}

TEST_F(WebBrowserTest, AnAddressChangeWithinThePageIsReportedWithTheTitle) {
    load("/spa", "Single Page");
    const auto titles_before = events().titles.size();

    browser().run_script("history.pushState({}, '', '/spa/next')");
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().location_url() == server_.url("/spa/next"); }, kWait));
    browser().run_script("location.hash = 'part'");
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().location_url() == server_.url("/spa/next#part"); }, kWait));

    // The view reads the address at each title change, so each new address
    // comes with one, though the title stayed.
    EXPECT_EQ(events().titles.size(), titles_before + 2);
    EXPECT_EQ(events().titles.back(), "Single Page");
    EXPECT_EQ(server_.count("/spa/next"), 0u);
}

TEST_F(WebBrowserTest, NavigateCompletesWhatWasTyped) {
    server_.set_html("/typed", page("Typed"));
    browser().navigate("  " + server_.host() + "/typed  ");
    ASSERT_TRUE(wait_title(browser(), "Typed"));
    EXPECT_EQ(browser().location_url(), server_.url("/typed"));

    const std::string file = test_root() + "/local page.html";
    ASSERT_TRUE(platform::write_file_atomic(file, page("Local File")));
    browser().navigate(file);
    ASSERT_TRUE(wait_title(browser(), "Local File"));
    EXPECT_EQ(browser().location_url(), "file://" + test_root() + "/local%20page.html");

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
    ASSERT_GT(events().navigations.size(), before);
    EXPECT_EQ(events().navigations[before], server_.url("/after"));
}

TEST_F(WebBrowserTest, ARedirectEndsAtItsTarget) {
    server_.set("/old", test_support::HttpReply::redirect("/new", 301));
    server_.set_html("/new", page("New Place"));
    browser().navigate(server_.url("/old"));
    ASSERT_TRUE(wait_title(browser(), "New Place"));
    EXPECT_EQ(browser().location_url(), server_.url("/new"));
    EXPECT_TRUE(events().navigated_to(server_.url("/old")));
}

TEST_F(WebBrowserTest, StopEndsALoadThatNeverAnswers) {
    load("/a", "Page A");
    test_support::HttpReply never;
    never.never = true;
    server_.set("/never", never);
    browser().navigate(server_.url("/never"));
    ASSERT_TRUE(platform::run_until([&] { return server_.count("/never") == 1; }, kWait));
    browser().stop();
    ASSERT_TRUE(platform::run_until(
        [&] { return events().progress.back() == std::make_pair(100L, 100L); }, kWait));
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
        LoopbackServer gone;
        refused = gone.url("/gone");
    }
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
        load("/before", "Before");
        browser().navigate(c.url);
        ASSERT_TRUE(platform::run_until(
            [&] { return browser().notice() == WebBrowser::PageNotice::LoadError; }, kWait));
        EXPECT_TRUE(wait_script(browser(), "document.querySelector('h1').textContent", c.heading));
        EXPECT_EQ(browser().location_url(), c.url);
        // The tab names the address, not the page before.
        EXPECT_EQ(events().titles.back(), c.url);
        EXPECT_EQ(eval(browser(), "document.querySelector('a').href"), c.url);
    }

    // Reload goes to the address, now answering.
    server_.set_html("/loop", page("Loop Fixed"));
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
    ASSERT_NE(tls.port(), 0);
    browser().navigate(tls.url("/"));
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().notice() == WebBrowser::PageNotice::Certificate; }, kWait));
    EXPECT_EQ(browser().location_url(), tls.url("/"));
    EXPECT_TRUE(wait_script(browser(),
                            "document.body.innerText.indexOf('127.0.0.1') >= 0 && "
                            "document.body.innerText.indexOf('受信任') >= 0",
                            "true"));
    EXPECT_EQ(tls.answered(), 0);

    // A script following the link is no click: the warning stays.
    browser().run_script("document.querySelector('a').click()");
    browser().run_script("location.href = document.querySelector('a').href");
    platform::run_for(300);
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::Certificate);
    EXPECT_EQ(tls.answered(), 0);

    // The address of another warning's link is no way on either.
    browser().run_script("location.href = 'tarnel-proceed:0123456789abcdef0123456789abcdef'");
    platform::run_for(100);
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::Certificate);

    click_at(screen_point_of(browser(), main_.host, "a"));
    ASSERT_TRUE(wait_title(browser(), "Secure Page"));
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::None);
    EXPECT_EQ(browser().location_url(), tls.url("/"));

    // Trusted for this run: another page of the host asks no more.
    load("/between", "Between");
    browser().navigate(tls.url("/again"));
    ASSERT_TRUE(wait_title(browser(), "Secure Page"));
    EXPECT_EQ(tls.answered(), 2);
}

// A login request names its host and realm; the answer reaches the server,
// and a refused answer asks again, saying so. Cancelling ends the load as
// Stop would.
TEST_F(WebBrowserTest, ALoginRequestIsAskedWithHostAndRealm) {
    test_support::HttpReply login = test_support::HttpReply::html(page("Denied"), 401);
    login.headers = {{"WWW-Authenticate", "Basic realm=\"Staff Area\""}};
    server_.set("/staff", login);
    std::vector<platform::LoginPrompt> prompts;
    platform::set_login_responder(
        [&](const platform::LoginPrompt& p) -> std::optional<platform::LoginAnswer> {
            prompts.push_back(p);
            if (p.retry) {
                return std::nullopt;
            }
            return platform::LoginAnswer{"anna", "s3cret"};
        });
    browser().navigate(server_.url("/staff"));
    ASSERT_TRUE(platform::run_until([&] { return prompts.size() == 2; }, kWait));
    ASSERT_TRUE(platform::run_until(
        [&] { return events().progress.back() == std::make_pair(100L, 100L); }, kWait));
    platform::set_login_responder({});
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::None);

    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].host, server_.host());
    EXPECT_EQ(prompts[0].realm, "Staff Area");
    EXPECT_FALSE(prompts[0].proxy);
    EXPECT_FALSE(prompts[0].retry);
    EXPECT_TRUE(prompts[1].retry);
    bool sent = false;
    for (const auto& r : server_.requests()) {
        // "anna:s3cret" in Base64.
        sent = sent || r.header("Authorization") == "Basic YW5uYTpzM2NyZXQ=";
    }
    EXPECT_TRUE(sent);
}

// Downloads --------------------------------------------------------------------

namespace {

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<platform::FolderEntry> entries;
    platform::list_folder(folder, entries);
    std::vector<std::string> names;
    for (const auto& e : entries) {
        names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

test_support::HttpReply attachment(std::string body, const std::string& name) {
    test_support::HttpReply r;
    r.headers = {{"Content-Type", "application/octet-stream"},
                 {"Content-Disposition", "attachment; filename=\"" + name + "\""}};
    r.body = std::move(body);
    return r;
}

// Answers the save chooser with a file in `folder`, and keeps what it was
// asked.
struct ChooserAnswers {
    std::vector<platform::SaveRequest> asked;
    std::optional<std::string> answer;
    std::size_t filter = 0;

    ChooserAnswers() {
        platform::set_save_responder(
            [this](const platform::SaveRequest& r) -> std::optional<platform::SaveChoice> {
                asked.push_back(r);
                if (!answer) {
                    return std::nullopt;
                }
                return platform::SaveChoice{*answer, filter};
            });
    }
    ~ChooserAnswers() { platform::set_save_responder({}); }
};

bool wait_download(std::size_t index, platform::DownloadStatus status) {
    return platform::run_until(
        [&] {
            auto list = platform::downloads();
            return list.size() > index && list[index].status == status;
        },
        kWait);
}

}  // namespace

TEST_F(WebBrowserTest, ADownloadAsksWhereAndSavesTheRightBytesThere) {
    const std::string folder = test_root() + "/chosen";
    ASSERT_TRUE(platform::create_folder(folder));
    std::string body;
    for (int i = 0; i < 300000; ++i) {
        body += static_cast<char>('a' + i % 26);
    }
    server_.set("/files/report", attachment(body, "../../.bashrc"));
    ChooserAnswers chooser;
    chooser.answer = folder + "/report.bin";
    const std::size_t first = platform::downloads().size();

    load("/before", "Before");
    browser().navigate(server_.url("/files/report"));
    ASSERT_TRUE(wait_download(first, platform::DownloadStatus::Finished));

    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].folder, platform::download_folder());
    EXPECT_EQ(chooser.asked[0].name, platform::sanitize_download_name(chooser.asked[0].name));
    EXPECT_EQ(chooser.asked[0].name.find('/'), std::string::npos);
    EXPECT_NE(chooser.asked[0].name.front(), '.');
    std::string saved;
    ASSERT_TRUE(platform::read_file(folder + "/report.bin", saved));
    EXPECT_TRUE(saved == body) << "saved " << saved.size() << " bytes of " << body.size();
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"report.bin"});
    EXPECT_EQ(platform::downloads()[first].received, body.size());
    // Nothing went anywhere by itself, and the page stayed.
    EXPECT_FALSE(platform::file_exists(platform::download_folder() + "/" + chooser.asked[0].name));
    EXPECT_EQ(browser().location_url(), server_.url("/before"));
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::None);
}

// A download cancelled in the chooser, cancelled while it runs, or cut off
// by the server leaves no file behind.
TEST_F(WebBrowserTest, AnUnfinishedDownloadLeavesNoFile) {
    const std::string folder = test_root() + "/unfinished";
    ASSERT_TRUE(platform::create_folder(folder));
    auto stalled = attachment(std::string(200000, 's'), "stalled.bin");
    stalled.stall_after = 1000;
    auto cut = attachment(std::string(200000, 'c'), "cut.bin");
    cut.cut_after = 1000;
    server_.set("/refused-by-person", attachment("x", "no.bin"));
    server_.set("/stalled", stalled);
    server_.set("/cut", cut);
    struct Case {
        const char* path;
        bool answered;
        platform::DownloadStatus end;
    } cases[] = {
        {"/refused-by-person", false, platform::DownloadStatus::Cancelled},
        {"/stalled", true, platform::DownloadStatus::Cancelled},
        {"/cut", true, platform::DownloadStatus::Failed},
    };
    ChooserAnswers chooser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t index = platform::downloads().size();
        chooser.answer.reset();
        if (c.answered) {
            chooser.answer = folder + c.path;
        }
        browser().navigate(server_.url(c.path));
        if (c.end == platform::DownloadStatus::Cancelled && c.answered) {
            ASSERT_TRUE(platform::run_until(
                [&] {
                    auto list = platform::downloads();
                    return list.size() > index && list[index].received >= 1000;
                },
                kWait));
            // A server that stops sending: the row shows what arrived, and
            // no speed.
            EXPECT_TRUE(platform::run_until(
                [&] {
                    const platform::DownloadInfo d = platform::downloads()[index];
                    return d.shown == platform::download_progress_text(d.received, d.total, 0);
                },
                kWait))
                << platform::downloads()[index].shown;
            platform::cancel_download(index);
        }
        ASSERT_TRUE(wait_download(index, c.end));
        ASSERT_TRUE(platform::run_until([&] { return names_in(folder).empty(); }, kWait))
            << names_in(folder).front();
    }
    EXPECT_EQ(chooser.asked.size(), 3u);

    // When the browser closes, the part goes at once, not when the engine
    // gets to it.
    chooser.answer = folder + "/abandoned.bin";
    const std::size_t index = platform::downloads().size();
    browser().navigate(server_.url("/stalled"));
    ASSERT_TRUE(platform::run_until(
        [&] {
            auto list = platform::downloads();
            return list.size() > index && list[index].received >= 1000;
        },
        kWait));
    ASSERT_FALSE(names_in(folder).empty());
    platform::abandon_downloads();
    EXPECT_TRUE(names_in(folder).empty());
}

// A download chosen to go where another is still being written fails by
// itself: the first goes on and keeps its part. Each row offers what fits
// its state, also after further rows came.
TEST_F(WebBrowserTest, ADownloadNeverTakesTheFileOfOneUnderWay) {
    using platform::DownloadStatus;
    const std::string folder = test_root() + "/taken";
    ASSERT_TRUE(platform::create_folder(folder));
    auto stalled = attachment(std::string(200000, 's'), "stalled.bin");
    stalled.stall_after = 1000;
    server_.set("/stalled", stalled);
    server_.set("/small", attachment("small", "small.bin"));
    ChooserAnswers chooser;
    const std::size_t first = platform::downloads().size();
    chooser.answer = folder + "/small.bin";
    browser().navigate(server_.url("/small"));
    ASSERT_TRUE(wait_download(first, DownloadStatus::Finished));

    chooser.answer = folder + "/same.bin";
    browser().navigate(server_.url("/stalled"));
    ASSERT_TRUE(platform::run_until(
        [&] {
            auto list = platform::downloads();
            return list.size() > first + 1 && list[first + 1].received >= 1000;
        },
        kWait));
    browser().navigate(server_.url("/stalled"));
    ASSERT_TRUE(wait_download(first + 2, DownloadStatus::Failed));
    const auto list = platform::downloads();
    EXPECT_EQ(list[first + 1].status, DownloadStatus::Running);
    EXPECT_EQ(names_in(folder),
              (std::vector<std::string>{"same.bin", "same.bin.wkdownload", "small.bin"}));
    struct Row {
        std::size_t index;
        bool cancel;
        bool folder;
    } rows[] = {{first, false, true}, {first + 1, true, false}, {first + 2, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index - first);
        EXPECT_EQ(list[r.index].offers_cancel, r.cancel);
        EXPECT_EQ(list[r.index].offers_folder, r.folder);
    }

    platform::cancel_download(first + 1);
    ASSERT_TRUE(wait_download(first + 1, DownloadStatus::Cancelled));
    EXPECT_TRUE(platform::run_until(
        [&] { return names_in(folder) == std::vector<std::string>{"small.bin"}; }, kWait));
}

// Downloads a page starts by itself: the first is asked about, the rest
// are refused; a click on the page is asked about again.
TEST_F(WebBrowserTest, DownloadsAPageStartsBeyondTheFirstAreRefused) {
    const std::string folder = test_root() + "/page-started";
    ASSERT_TRUE(platform::create_folder(folder));
    for (const char* path : {"/dl/1", "/dl/2", "/dl/3", "/dl/clicked"}) {
        server_.set(path, attachment(path, "file.bin"));
    }
    ChooserAnswers chooser;
    chooser.answer = folder + "/saved.bin";
    const std::size_t first = platform::downloads().size();
    load("/starter", "Starter",
         "<a id=\"link\" download href=\"/dl/clicked\" style=\"font-size:40px\">get</a>"
         // One navigation of a frame replaces the one before it, so the page
         // spaces them out.
         "<script>for (const n of [1, 2, 3]) setTimeout(() => {"
         "const a = document.createElement('a'); a.href = '/dl/' + n; a.download = '';"
         "document.body.appendChild(a); a.click(); }, (n - 1) * 1000);</script>");
    ASSERT_TRUE(
        platform::run_until([&] { return platform::downloads().size() >= first + 3; }, kWait))
        << platform::downloads().size() - first << " asked " << chooser.asked.size() << " reqs "
        << server_.count("/dl/1") << server_.count("/dl/2") << server_.count("/dl/3");
    ASSERT_TRUE(platform::run_until([&] { return chooser.asked.size() == 1; }, kWait));
    platform::run_for(200);
    auto list = platform::downloads();
    ASSERT_EQ(list.size(), first + 3);
    int refused = 0;
    for (std::size_t i = first; i < list.size(); ++i) {
        refused += list[i].status == platform::DownloadStatus::Refused;
    }
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(chooser.asked.size(), 1u);

    chooser.answer = folder + "/clicked.bin";
    click_at(screen_point_of(browser(), main_.host, "#link"));
    ASSERT_TRUE(platform::run_until([&] { return chooser.asked.size() == 2; }, kWait));
    ASSERT_TRUE(wait_download(first + 3, platform::DownloadStatus::Finished));
    std::string saved;
    ASSERT_TRUE(platform::read_file(folder + "/clicked.bin", saved));
    EXPECT_EQ(saved, "/dl/clicked");
}

// Print and save ---------------------------------------------------------------

TEST_F(WebBrowserTest, PrintingToAPdfFileCarriesThePageText) {
    load("/print", "Print Me", "<p>Printable words 可打印的文字</p>");
    const std::string pdf = test_root() + "/page.pdf";
    WebBrowser::set_print_file(pdf);
    browser().print();
    WebBrowser::set_print_file("");
    // The file is copied out in small pieces on the main loop; it is whole
    // once it ends with the PDF end marker.
    std::string written;
    ASSERT_TRUE(platform::run_until(
        [&] {
            return platform::read_file(pdf, written) && written.size() > 6 &&
                   written.find("%%EOF", written.size() - 8) != std::string::npos;
        },
        kWait));
    const std::string text = test_root() + "/page.txt";
    ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()), 0);
    std::string words;
    ASSERT_TRUE(platform::read_file(text, words));
    EXPECT_NE(words.find("Printable words"), std::string::npos) << words;
    EXPECT_NE(words.find("可打印的文字"), std::string::npos) << words;
}

TEST_F(WebBrowserTest, SavingAPageWritesMhtmlOrItsHtmlWhereChosen) {
    const std::string html = page("Keep Me", "<p>Words to keep</p>");
    server_.set_html("/keep", html);
    browser().navigate(server_.url("/keep"));
    ASSERT_TRUE(wait_title(browser(), "Keep Me"));
    ChooserAnswers chooser;
    struct Case {
        std::size_t filter;
        const char* file;
    } cases[] = {{0, "/kept.mhtml"}, {1, "/kept.html"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        chooser.answer = test_root() + c.file;
        chooser.filter = c.filter;
        browser().save_page();
        std::string saved;
        ASSERT_TRUE(platform::run_until(
            [&] { return platform::read_file(*chooser.answer, saved) && !saved.empty(); }, kWait));
        if (c.filter == 0) {
            EXPECT_NE(saved.find("multipart/related"), std::string::npos);
            // The text is quoted-printable, with soft line breaks.
            EXPECT_NE(saved.find("<title>Keep Me</title>"), std::string::npos) << saved;
        } else {
            EXPECT_EQ(saved, html);
        }
    }
    ASSERT_EQ(chooser.asked.size(), 2u);
    EXPECT_EQ(chooser.asked[0].name, "Keep Me.mhtml");
    ASSERT_EQ(chooser.asked[0].filters.size(), 2u);
}

TEST_F(WebBrowserTest, ALargeSlowPageArrivesWhole) {
    auto reply = test_support::HttpReply::html(page("Large", std::string(4 << 20, 'x')));
    reply.delay_ms = 300;
    server_.set("/large", reply);
    browser().navigate(server_.url("/large"));
    ASSERT_TRUE(wait_title(browser(), "Large"));
    EXPECT_TRUE(wait_script(browser(), "String(document.body.textContent.length)",
                            std::to_string(4 << 20)));
}

TEST_F(WebBrowserTest, ACancelledNavigationKeepsTheOldPage) {
    load("/a", "Page A");
    server_.set_html("/blocked", page("Blocked"));
    events().cancel_if = [](const std::string& url) {
        return url.find("/blocked") != std::string::npos;
    };
    browser().navigate(server_.url("/blocked"));
    ASSERT_TRUE(
        platform::run_until([&] { return events().navigated_to(server_.url("/blocked")); }, kWait));

    EXPECT_TRUE(wait_script(browser(), "document.title", "Page A"));
    EXPECT_EQ(browser().location_url(), server_.url("/a"));
    EXPECT_EQ(browser().title(), "Page A");
    EXPECT_EQ(server_.count("/blocked"), 0u);
}

TEST_F(WebBrowserTest, AFrameNavigationIsOfferedAndCanBeCancelled) {
    events().cancel_if = [](const std::string& url) {
        return url.find("/frame-blocked") != std::string::npos;
    };
    load("/framed", "Framed", "<iframe src=\"/frame-blocked\"></iframe>");
    ASSERT_TRUE(platform::run_until(
        [&] { return events().navigated_to(server_.url("/frame-blocked")); }, kWait));
    EXPECT_EQ(server_.count("/frame-blocked"), 0u);
    EXPECT_EQ(browser().location_url(), server_.url("/framed"));
}

TEST_F(WebBrowserTest, StatusTextIsTheLinkUnderThePointer) {
    platform::set_cursor_pos(5, 5);
    load("/links", "Links",
         "<a id=\"link\" href=\"/target?x=1\" style=\"display:block;width:400px;height:120px;"
         "font-size:60px\">link</a><div style=\"height:300px\"></div>");
    EXPECT_EQ(browser().status_text(), "");

    Point over = screen_point_of(browser(), main_.host, "#link");
    platform::set_cursor_pos(over.x, over.y);
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().status_text() == server_.url("/target?x=1"); }, kWait));

    platform::set_cursor_pos(over.x, over.y + 200);
    ASSERT_TRUE(platform::run_until([&] { return browser().status_text().empty(); }, kWait));
    EXPECT_EQ(events().status, (std::vector<std::string>{server_.url("/target?x=1"), ""}));
}

TEST_F(WebBrowserTest, BackAndForwardStatesFollowTheHistory) {
    load("/one", "One");
    EXPECT_FALSE(browser().can_go_back());
    load("/two", "Two");
    ASSERT_TRUE(platform::run_until([&] { return browser().can_go_back(); }, kWait));
    EXPECT_FALSE(browser().can_go_forward());

    browser().go_back();
    ASSERT_TRUE(wait_title(browser(), "One"));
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
    auto sorted_by_command = [](std::vector<std::pair<BrowserCommand, bool>> v) {
        std::stable_sort(v.begin(), v.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return v;
    };
    EXPECT_EQ(sorted_by_command(events().commands), sorted_by_command(expected));
}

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
        const std::size_t before = popups_.size();
        main_.host.bring_to_top();
        const Point target = screen_point_of(browser(), main_.host, selector);
        point_at(target);
        click_at(target);
        ASSERT_TRUE(platform::run_until([&] { return popups_.size() == before + 1; }, kWait));
        WebBrowser& popup = *popups_.back()->browser;
        ASSERT_TRUE(wait_title(popup, "Popup"));
        EXPECT_EQ(popup.location_url(), server_.url("/popup"));
        EXPECT_TRUE(wait_script(popup, "typeof window.external.goNextPage", "function"));
    }
    EXPECT_EQ(events().new_windows, 2);
    EXPECT_EQ(browser().title(), "Opener");

    // The opened window may close itself; only its own control hears of it.
    Page& popup = *popups_.front();
    popup.browser->run_script("window.close()");
    ASSERT_TRUE(platform::run_until([&] { return popup.events.closed == 1; }, kWait));
    EXPECT_EQ(events().closed, 0);
}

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

TEST_F(WebBrowserTest, ANewWindowTheViewRefusesIsNotOpened) {
    events().open_window = [](BrowserControl&) -> BrowserControl* { return nullptr; };
    server_.set_html("/popup", page("Popup"));
    load("/opener", "Opener",
         "<button id=\"open\" style=\"width:500px;height:200px\" "
         "onclick=\"document.title = window.open('/popup') ? 'opened' : 'refused'\">open</button>");
    click_at(screen_point_of(browser(), main_.host, "#open"));
    ASSERT_TRUE(wait_title(browser(), "refused"));
    EXPECT_EQ(events().new_windows, 1);
    EXPECT_EQ(server_.count("/popup"), 0u);
}

TEST_F(WebBrowserTest, AWindowOpenedWithoutAClickIsBlocked) {
    open_popups_from(events());
    server_.set_html("/popup", page("Popup"));
    show("/opener",
         page("Opener",
              "<script>document.title = window.open('/popup') ? 'opened' : "
              "'blocked';</script>"),
         "blocked");
    EXPECT_EQ(events().new_windows, 0);
    EXPECT_TRUE(popups_.empty());
}

// A handler that opens many windows at one click or key press gets one; the
// rest are refused as if no one had clicked, and the next gesture gets one
// more. Where pop-ups without a click are allowed, so are the rest.
TEST_F(WebBrowserTest, OneGestureOpensOneWindow) {
    open_popups_from(events());
    server_.set_html("/popup", page("Popup"));
    load("/flood", "Flood",
         "<button id=\"open\" style=\"width:500px;height:200px\" onclick=\""
         "var n = 0; for (var i = 0; i < 20; ++i) { if (window.open('/popup')) ++n; }"
         " document.title = (++window.presses) + ': ' + n;\">open</button>"
         "<script>window.presses = 0;</script>");
    const Point button = screen_point_of(browser(), main_.host, "#open");
    struct Step {
        const char* how;
        bool popups_allowed;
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
        platform::EngineSettings settings;
        settings.set(platform::EngineSetting::PopUps, step.popups_allowed ? 1 : 0);
        platform::change_engine_settings(settings);
        main_.host.bring_to_top();
        point_at(button);
        if (std::string(step.how) == "click") {
            click_at(button);
        } else {
            eval(browser(), "document.getElementById('open').focus(); 0");
            ASSERT_TRUE(test_support::press("space"));
        }
        const std::string prefix = std::to_string(++presses) + ": ";
        ASSERT_TRUE(
            platform::run_until([&] { return browser().title().rfind(prefix, 0) == 0; }, kWait))
            << "title now: " << browser().title();
        EXPECT_EQ(browser().title(), prefix + std::to_string(step.opened));
        windows += static_cast<std::size_t>(step.opened);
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
    EXPECT_EQ(server_.count("/a"), 1u);
}

// window.external --------------------------------------------------------------

TEST_F(WebBrowserTest, ExternalKnowsThreeNamesAndRaisesTwo) {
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
    ASSERT_TRUE(platform::run_until([&] { return events().external.size() == 2; }, kWait));
    EXPECT_EQ(events().external, (std::vector<std::string>{"goNextPage", "gbLastPage"}));
}

TEST_F(WebBrowserTest, APageCannotReplaceExternal) {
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
    EXPECT_EQ(events().external, (std::vector<std::string>{"goNextPage"}));
}

TEST_F(WebBrowserTest, ExternalIsThereInEveryKindOfFrame) {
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
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"gbLastPage", "goNextPage"}));

    browser().navigate("about:blank");
    ASSERT_TRUE(
        platform::run_until([&] { return browser().location_url() == "about:blank"; }, kWait));
    EXPECT_TRUE(wait_script(browser(), "typeof window.external.addFavorite", "function"));

    const std::string file = test_root() + "/external.html";
    ASSERT_TRUE(platform::write_file_atomic(
        file, page("file", "<script>window.external.gbLastPage();</script>")));
    browser().navigate(file);
    ASSERT_TRUE(platform::run_until([&] { return events().external.size() == 3; }, kWait));
    EXPECT_EQ(events().external.back(), "gbLastPage");
}

// The channel behind window.external is out of the page's reach: posting to
// it straight would bypass the bound on the calls below.
TEST_F(WebBrowserTest, PagesCannotReachTheExternalChannel) {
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
    show("/flood", page("start", R"(<script>
        for (var i = 0; i < 20000; i++) {
            window.external.goNextPage();
            window.external.gbLastPage();
        }
        document.title = 'looped';
        setTimeout(function () { window.external.gbLastPage(); }, 300);
        </script>)"),
         "looped");
    ASSERT_TRUE(platform::run_until([&] { return events().external.size() >= 4; }, kWait));
    EXPECT_EQ(events().external,
              (std::vector<std::string>{"goNextPage", "gbLastPage", "goNextPage", "gbLastPage"}));
}

// Copy and paste ---------------------------------------------------------------

TEST_F(WebBrowserTest, CopyWithoutASelectionLeavesTheClipboardAlone) {
    load("/copy", "Copy",
         "<p id=\"p\">copied text</p><p id=\"q\">other text</p>"
         "<textarea id=\"t\"></textarea><input id=\"i\" value=\"input text\">");
    browser().focus();
    const std::string select_p =
        "var r = document.createRange(); r.selectNodeContents(document.getElementById('p'));"
        "getSelection().removeAllRanges(); getSelection().addRange(r); 0";
    eval(browser(), select_p);
    browser().copy();

    // Nothing selected: a collapsed caret, then no range at all.
    eval(browser(),
         "var r = document.createRange(); r.setStart(document.getElementById('q').firstChild, 2);"
         "getSelection().removeAllRanges(); getSelection().addRange(r); 0");
    browser().copy();
    eval(browser(), "getSelection().removeAllRanges(); 0");
    browser().copy();

    eval(browser(), "document.getElementById('t').focus(); 0");
    browser().paste();
    EXPECT_TRUE(wait_script(browser(), "document.getElementById('t').value", "copied text"));

    // A selection inside a text field is one too.
    eval(browser(),
         "var i = document.getElementById('i'); i.focus(); i.setSelectionRange(0, 5); 0");
    browser().copy();
    eval(browser(), "var t = document.getElementById('t'); t.value = ''; t.focus(); 0");
    browser().paste();
    EXPECT_TRUE(wait_script(browser(), "document.getElementById('t').value", "input"));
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

// URL history --------------------------------------------------------------------

TEST_F(WebBrowserTest, CommittedPagesAreRecordedWithTheirTitles) {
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
    ASSERT_TRUE(visited);
    EXPECT_EQ(visited->title, "Visited Page");
    EXPECT_GT(visited->last_visit, 1600000000);

    browser().navigate("about:blank");
    ASSERT_TRUE(
        platform::run_until([&] { return browser().location_url() == "about:blank"; }, kWait));
    browser().navigate("data:text/html,<title>Data</title>");
    ASSERT_TRUE(wait_title(browser(), "Data"));
    EXPECT_FALSE(entry("about:blank"));
    EXPECT_FALSE(entry("data:text/html,<title>Data</title>"));
}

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

TEST_F(WebBrowserTest, TheSettingsDialogStoresAndAppliesOnlyWhenConfirmed) {
    {
        SettingsDialogAnswer answer("space Escape");
        EXPECT_FALSE(platform::show_engine_settings_dialog(&frame_));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(platform::EngineSettings::load().javascript());

    {
        SettingsDialogAnswer answer("space Tab Tab Tab Tab Return");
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

    // Already in force for the open page.
    server_.set_html("/after-dialog", page("static", "<script>document.title = 'ran';</script>"));
    browser().navigate(server_.url("/after-dialog"));
    ASSERT_TRUE(wait_loaded(server_.url("/after-dialog")));
    EXPECT_TRUE(wait_script(browser(), "document.title", "static"));
}

}  // namespace
