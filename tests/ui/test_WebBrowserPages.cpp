// The control's pages as a person meets them, under a private X server with
// the real engine: links asked for in tabs of their own, the loading state,
// how a page came, a form that would be sent again, windows refused and the
// sites allowed them, documents without a title, the page's full screen, the
// engine's link menu in the locale's language, and the user agent.
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/PopupSites.h"
#include "platform/services/UrlHistoryStore.h"
#include "platform/window/Menu.h"
#include "tests/support/TlsServer.h"
#include "tests/support/WebBrowserTest.h"

namespace {

using test_support::eval;
using test_support::page;
using test_support::wait_script;
using namespace test_support;

std::size_t posts_to(const LoopbackServer& server, const std::string& path) {
    std::size_t n = 0;
    for (const auto& r : server.requests()) {
        n += r.method == "POST" && r.path == path ? 1 : 0;
    }
    return n;
}

// Real clicks with keys held, through the X server.
void click_with(Point p, int button, const std::string& held) {
    std::string cmd = "mousemove " + at(p);
    for (const char* key : {"ctrl", "shift"}) {
        if (held.find(key) != std::string::npos) {
            cmd += std::string(" keydown ") + key;
        }
    }
    cmd += " click " + std::to_string(button);
    for (const char* key : {"shift", "ctrl"}) {
        if (held.find(key) != std::string::npos) {
            cmd += std::string(" keyup ") + key;
        }
    }
    ASSERT_TRUE(xdotool(cmd)) << cmd;
}

// Links and tabs ----------------------------------------------------------

TEST_F(WebBrowserTest, NewTabClicksAskForATabAndLeaveThePageWhereItIs) {
    const std::string links =
        "<p style='font-size:40px'><a id='l1' href='/t1'>one</a><br><a id='l2' href='/t2'>two</a>"
        "<br><a id='l3' href='/t3'>three</a><br><a id='l4' href='/t4' target='_blank'>four</a></p>";
    load("/links", "Links", links);
    struct Case {
        const char* link;
        int button;
        const char* held;
        bool foreground;
    };
    const Case cases[] = {
        {"#l1", 2, "", false},           // a middle click
        {"#l2", 1, "ctrl", false},       // a click with Ctrl
        {"#l3", 1, "ctrl+shift", true},  // with Shift as well: in front
        {"#l4", 2, "", false},           // a link of a new window, middle-clicked
        {"#l1", 2, "shift", true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.link) + " " + c.held);
        const Point p = screen_point_of(browser(), main_.host, c.link);
        ASSERT_NO_FATAL_FAILURE(point_at(p));
        ASSERT_NO_FATAL_FAILURE(click_with(p, c.button, c.held));
        ASSERT_TRUE(platform::run_until([&] { return events().new_tabs.size() == i + 1; }, kWait));
        const std::string href =
            *eval(browser(), std::string("document.querySelector('") + c.link + "').href");
        EXPECT_EQ(events().new_tabs.back(), std::make_pair(href, c.foreground));
    }
    // The page itself went nowhere and opened no window.
    EXPECT_EQ(browser().location_url(), server_.url("/links"));
    EXPECT_EQ(events().new_windows, 0);
    for (const char* path : {"/t1", "/t2", "/t3", "/t4"}) {
        EXPECT_EQ(server_.count(path), 0u) << path;
    }

    // A page's own script clicking its links so asks for no tab; the last,
    // plain click shows the clicks were made.
    browser().run_script(
        "for (const id of ['l1', 'l2']) {"
        "  const a = document.getElementById(id);"
        "  a.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, button: 1}));"
        "  a.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true,"
        "                                           ctrlKey: true}));"
        "}"
        "document.getElementById('l3').click();");
    ASSERT_TRUE(
        platform::run_until([&] { return browser().location_url() == server_.url("/t3"); }, kWait));
    EXPECT_EQ(events().new_tabs.size(), std::size(cases));
}

// The engine's menu on a link, under a Chinese locale: its own items in
// Chinese, and ours after "打开链接", which asks for a tab behind the page.
TEST_F(WebBrowserTest, TheLinkMenuIsInTheLocalesLanguageAndOpensALinkInANewTab) {
    // The locale comes with the page process, which a page made now starts.
    struct Locale {
        Locale() {
            for (const char* name : {"LC_ALL", "LANG", "LANGUAGE"}) {
                const char* value = std::getenv(name);
                saved.emplace_back(name, value ? value : "");
                ::setenv(name, name == std::string("LANGUAGE") ? "zh_CN" : "zh_CN.UTF-8", 1);
            }
            installed = std::setlocale(LC_ALL, "zh_CN.UTF-8") != nullptr;
        }
        ~Locale() {
            for (const auto& [name, value] : saved) {
                if (value.empty()) {
                    ::unsetenv(name.c_str());
                } else {
                    ::setenv(name.c_str(), value.c_str(), 1);
                }
            }
            std::setlocale(LC_ALL, "");
        }
        std::vector<std::pair<std::string, std::string>> saved;
        bool installed = false;
    } chinese;
    ASSERT_TRUE(chinese.installed)
        << "the locale zh_CN.UTF-8 is not installed; scripts/install-deps.sh --tests makes it";

    Page chinese_page;
    ASSERT_TRUE(chinese_page.open(frame_));
    WebBrowser& b = *chinese_page.browser;
    server_.set_html("/menu", page("Menu",
                                   "<a id='l' href='/target' style='font-size:40px'>"
                                   "a link</a>"));
    // Another site than the other tests' pages, whose page process may
    // still be kept for reuse with the locale it started with.
    const std::string menu = "http://localhost:" + std::to_string(server_.port()) + "/menu";
    b.navigate(menu);
    ASSERT_TRUE(wait_title(b, "Menu"));
    const Point p = screen_point_of(b, chinese_page.host, "#l");
    ASSERT_TRUE(hover_until_seen(b, p, [](Point at) {
        platform::set_cursor_pos(at.x, at.y);
        return true;
    }));
    ASSERT_TRUE(xdotool("mousemove " + at(p) + " click 3"));
    std::vector<platform::ToolkitMenuItem> items;
    ASSERT_TRUE(platform::run_until(
        [&] {
            items = platform::shown_toolkit_menu_items();
            return !items.empty();
        },
        kWait));
    std::vector<std::string> labels;
    for (const auto& item : items) {
        labels.push_back(item.label);
    }
    std::size_t open = 0;
    while (open < labels.size() && labels[open] != "打开链接(_O)") {
        ++open;
    }
    ASSERT_LT(open + 1, labels.size()) << ::testing::PrintToString(labels);
    EXPECT_EQ(labels[open + 1], "在新标签页中打开链接");
    EXPECT_NE(std::find(labels.begin(), labels.end(), "在新窗口中打开链接(_W)"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "复制链接地址(_A)"), labels.end());

    // Chosen with the pointer, as a person would.
    const Point item = center_of(items[open + 1].rect);
    ASSERT_TRUE(xdotool("mousemove " + at(item) + " sleep 0.2 mousemove " +
                        at({item.x + 1, item.y}) + " click 1"));
    ASSERT_TRUE(
        platform::run_until([&] { return chinese_page.events.new_tabs.size() == 1; }, kWait));
    EXPECT_EQ(
        chinese_page.events.new_tabs.front(),
        std::make_pair("http://localhost:" + std::to_string(server_.port()) + "/target", false));
    EXPECT_TRUE(
        platform::run_until([] { return platform::shown_toolkit_menu_items().empty(); }, kWait));
    EXPECT_EQ(b.location_url(), menu);
}

// Loading -----------------------------------------------------------------

TEST_F(WebBrowserTest, LoadingIsToldFromItsStartToItsEndAlsoWhenStopped) {
    load("/a", "A");
    ASSERT_TRUE(platform::run_until([&] { return !browser().loading(); }, kWait));
    ASSERT_FALSE(events().loading.empty());
    EXPECT_EQ(events().loading.front(), true);
    EXPECT_EQ(events().loading.back(), false);

    // A page that never comes: the load goes on until it is stopped, and
    // the page there was stays, under its own address.
    HttpReply never;
    never.never = true;
    server_.set("/never", never);
    events().loading.clear();
    browser().navigate(server_.url("/never"));
    ASSERT_TRUE(platform::run_until([&] { return server_.count("/never") == 1; }, kWait));
    ASSERT_TRUE(platform::run_until([&] { return browser().loading(); }, kWait));
    EXPECT_EQ(events().loading, std::vector<bool>{true});
    browser().stop();
    ASSERT_TRUE(platform::run_until([&] { return !browser().loading(); }, kWait));
    EXPECT_EQ(events().loading, (std::vector<bool>{true, false}));
    EXPECT_EQ(browser().location_url(), server_.url("/a"));
    EXPECT_EQ(browser().title(), "A");
}

// How the page came -------------------------------------------------------

TEST_F(WebBrowserTest, TheSecurityOfAPageFollowsItsConnection) {
    EXPECT_EQ(browser().security(), platform::PageSecurity::None);
    load("/plain", "Plain");
    EXPECT_EQ(browser().security(), platform::PageSecurity::Plain);

    // The warning is a page of ours: no connection to speak of. Past it,
    // the site is the one whose certificate was passed by hand.
    TlsServer tls(std::string(TARNEL_TEST_DATA) + "/tls/self-signed.crt",
                  std::string(TARNEL_TEST_DATA) + "/tls/self-signed.key", page("Secure Page"));
    ASSERT_NE(tls.port(), 0);
    browser().navigate(tls.url("/"));
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().notice() == WebBrowser::PageNotice::Certificate; }, kWait));
    EXPECT_EQ(browser().security(), platform::PageSecurity::None);
    ASSERT_TRUE(wait_script(browser(), "String(document.querySelector('a') !== null)", "true"));
    click_at(screen_point_of(browser(), main_.host, "a"));
    ASSERT_TRUE(wait_title(browser(), "Secure Page"));
    EXPECT_EQ(browser().security(), platform::PageSecurity::CertificatePassed);

    // A page of no site has no mark.
    browser().navigate("about:blank");
    ASSERT_TRUE(platform::run_until(
        [&] { return browser().security() == platform::PageSecurity::None; }, kWait));
    const std::vector<platform::PageSecurity> seen = {
        platform::PageSecurity::Plain, platform::PageSecurity::None,
        platform::PageSecurity::CertificatePassed, platform::PageSecurity::None};
    EXPECT_EQ(events().security, seen);
}

// A form sent again ---------------------------------------------------------

TEST_F(WebBrowserTest, AReloadOfAFormsAnswerWaitsForThePersonsAnswer) {
    server_.set_html("/result", page("Result"));
    load("/form", "Form",
         "<form method='post' action='/result'><input name='q' value='x'>"
         "<button id='send' style='font-size:40px'>send</button></form>");
    const Point send = screen_point_of(browser(), main_.host, "#send");
    ASSERT_NO_FATAL_FAILURE(point_at(send));
    click_at(send);
    ASSERT_TRUE(wait_title(browser(), "Result"));
    ASSERT_EQ(posts_to(server_, "/result"), 1u);

    // Asked; refused: the page stays, and nothing was sent.
    browser().reload();
    ASSERT_TRUE(platform::run_until([&] { return events().resubmits_asked == 1; }, kWait));
    browser().answer_resubmit(false);
    ASSERT_TRUE(platform::run_until([&] { return !browser().loading(); }, kWait));
    EXPECT_EQ(browser().location_url(), server_.url("/result"));
    // Sent: the answer comes again.
    browser().reload();
    ASSERT_TRUE(platform::run_until([&] { return events().resubmits_asked == 2; }, kWait));
    EXPECT_EQ(posts_to(server_, "/result"), 1u);
    browser().answer_resubmit(true);
    ASSERT_TRUE(platform::run_until([&] { return posts_to(server_, "/result") == 2; }, kWait));
    ASSERT_TRUE(wait_title(browser(), "Result"));
    // The title is the answer's before as after: the script below must run
    // in the page the answer sent again, not in the one it replaces.
    ASSERT_TRUE(platform::run_until([&] { return !browser().loading(); }, kWait));

    // The page's own script may neither send it again nor ask: it is
    // refused quietly (the navigation asked for shows the script ran).
    const std::size_t asked = events().navigations.size();
    browser().run_script("location.reload()");
    ASSERT_TRUE(platform::run_until([&] { return events().navigations.size() > asked; }, kWait));
    EXPECT_EQ(events().navigations.back(), server_.url("/result"));
    EXPECT_EQ(events().resubmits_asked, 2);
    EXPECT_EQ(posts_to(server_, "/result"), 2u);

    // A page that answered no form reloads without a question.
    load("/plain", "Plain");
    const std::size_t before = server_.count("/plain");
    browser().reload();
    ASSERT_TRUE(platform::run_until([&] { return server_.count("/plain") == before + 1; }, kWait));
    EXPECT_EQ(events().resubmits_asked, 2);
}

// Windows without a click -----------------------------------------------

TEST_F(WebBrowserTest, AWindowRefusedIsToldAndASiteAllowedOpensItsWindows) {
    open_popups_from(events());
    server_.set_html("/popup", page("Popup"));
    show("/opener",
         "<!DOCTYPE html><title>loading</title><script>"
         "document.title = window.open('/popup') ? 'opened' : 'refused';</script>",
         "refused");
    EXPECT_EQ(events().popups_blocked, std::vector<std::string>{server_.url("/popup")});
    EXPECT_TRUE(popups_.empty());

    // Allowed for the site: from now on, and for the next run, it opens.
    ASSERT_TRUE(browser().allow_popups());
    const std::string site = WebBrowser::origin_of(server_.url("/"));
    EXPECT_TRUE(platform::PopupSites::user().allowed(site));
    platform::PopupSites next_run(platform::PopupSites::user().file());
    EXPECT_TRUE(next_run.allowed(site));
    browser().reload();
    ASSERT_TRUE(wait_title(browser(), "opened"));
    ASSERT_EQ(popups_.size(), 1u);
    ASSERT_TRUE(wait_title(*popups_.front()->browser, "Popup"));
    EXPECT_EQ(events().popups_blocked.size(), 1u);

    // Clearing the sites' data forgets the choice.
    ASSERT_TRUE(WebBrowser::clear_website_data(platform::WebsitePermissions));
    EXPECT_FALSE(platform::PopupSites::user().allowed(site));
    EXPECT_FALSE(platform::PopupSites(platform::PopupSites::user().file()).allowed(site));
    browser().reload();
    ASSERT_TRUE(wait_title(browser(), "refused"));
    EXPECT_EQ(events().popups_blocked.size(), 2u);

    // A page of no site cannot be allowed.
    browser().navigate("about:blank");
    ASSERT_TRUE(
        platform::run_until([&] { return browser().location_url() == "about:blank"; }, kWait));
    EXPECT_FALSE(browser().allow_popups());
}

// Documents without a title ------------------------------------------------

// A PDF of one empty page, without the table of its parts, which readers
// rebuild.
const std::string kPdf =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
    "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
    "trailer<</Root 1 0 R>>\n%%EOF\n";

TEST_F(WebBrowserTest, ADocumentWithoutATitleIsNamedAfterItsFile) {
    std::string png;
    {
        std::ifstream in(std::string(TARNEL_TEST_DATA) + "/icons/blue16.png", std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(png.empty());
    struct Case {
        const char* path;
        const char* type;
        std::string body;
        const char* title;
    };
    const Case cases[] = {
        {"/docs/%E8%AF%B4%E6%98%8E.txt", "text/plain; charset=utf-8", "说明", "说明.txt"},
        {"/img/picture.png?size=16", "image/png", png, "picture.png"},
        {"/plain/page.html", "text/html", "<p>no title here</p>", "page.html"},
        // Shown by the engine's own viewer, which gives it no title.
        {"/papers/report.pdf", "application/pdf", kPdf, "report.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpReply reply;
        reply.headers = {{"Content-Type", c.type}};
        reply.body = c.body;
        server_.set(c.path, reply);
        browser().navigate(server_.url(c.path));
        // The engine names a picture itself once it is decoded, after its
        // file and with its size: that name stands.
        const auto named = [&](const std::string& title) { return title.rfind(c.title, 0) == 0; };
        ASSERT_TRUE(platform::run_until([&] { return named(browser().title()); }, kWait))
            << browser().title();
        // In the history too, under the page's address.
        std::string recorded;
        platform::UrlHistoryStore::user().flush(std::chrono::milliseconds(5000));
        platform::UrlHistoryStore::user().for_each([&](const platform::UrlHistoryEntry& e) {
            if (e.url == server_.url(c.path)) {
                recorded = e.title;
            }
        });
        EXPECT_TRUE(named(recorded)) << recorded;
    }
    // A page of its own title keeps it.
    load("/titled.txt", "Titled");
}

// The page's full screen ----------------------------------------------------

TEST_F(WebBrowserTest, APageAsksForTheScreenAndGivesItBack) {
    load("/video", "Video",
         "<button id='b' style='font-size:40px' onclick=\"document.documentElement"
         ".requestFullscreen().then(() => document.title = 'full', "
         "() => document.title = 'refused')\">full</button>");
    const Point b = screen_point_of(browser(), main_.host, "#b");
    ASSERT_NO_FATAL_FAILURE(point_at(b));
    click_at(b);
    ASSERT_TRUE(wait_title(browser(), "full"));
    EXPECT_EQ(events().entered_full_screen, 1);
    EXPECT_EQ(events().left_full_screen, 0);
    EXPECT_TRUE(wait_script(browser(), "String(!!document.fullscreenElement)", "true"));

    // Given back when asked, although the page defined its own exit.
    browser().run_script("document.exitFullscreen = function () {}; 0");
    browser().leave_full_screen();
    ASSERT_TRUE(platform::run_until([&] { return events().left_full_screen == 1; }, kWait));
    EXPECT_TRUE(wait_script(browser(), "String(!!document.fullscreenElement)", "false"));

    // And again, by the person's click.
    ASSERT_NO_FATAL_FAILURE(point_at(b));
    click_at(b);
    ASSERT_TRUE(platform::run_until([&] { return events().entered_full_screen == 2; }, kWait));
    EXPECT_TRUE(wait_script(browser(), "String(!!document.fullscreenElement)", "true"));
    // The page's own exit is told too.
    browser().run_script("Document.prototype.exitFullscreen.call(document)");
    ASSERT_TRUE(platform::run_until([&] { return events().left_full_screen == 2; }, kWait));
}

// Identity ------------------------------------------------------------------

TEST_F(WebBrowserTest, TheUserAgentNamesTheBrowserBesideTheEngine) {
    WebBrowser::set_application("Tarnel", "9.8.7");
    load("/ua", "UA");
    std::string sent;
    for (const auto& r : server_.requests()) {
        if (r.path == "/ua") {
            sent = r.header("User-Agent");
        }
    }
    EXPECT_NE(sent.find("AppleWebKit/"), std::string::npos) << sent;
    EXPECT_NE(sent.find(" Tarnel/9.8.7"), std::string::npos) << sent;
    EXPECT_EQ(eval(browser(), "navigator.userAgent").value_or(""), sent);
}

}  // namespace
