#pragma once
// The fixture of the web browser control's tests, which
// tests/ui/test_WebBrowser*.cpp share: the real engine under a private X
// server, a page in a child window of the test's frame, every event its
// control raised, and pages from a loopback server the test starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/BrowserControl.h"
#include "platform/engine/EngineSettings.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Ui.h"
#include "platform/window/Window.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/TestWindows.h"
#include "tests/support/XInput.h"

namespace test_support {

// The layer's names the fixture writes short, as its tests do.
using platform::BrowserCommand;
using platform::BrowserControl;
using platform::Point;
using platform::Rect;
using platform::WebBrowser;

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
    // Links asked for in tabs of their own, with whether in front.
    std::vector<std::pair<std::string, bool>> new_tabs;
    std::vector<bool> loading;
    std::vector<platform::PageSecurity> security;
    int entered_full_screen = 0;
    int left_full_screen = 0;
    int resubmits_asked = 0;
    std::vector<std::string> popups_blocked;
    int permission_prompt_changes = 0;
    int notifications_clicked = 0;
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
    void on_open_in_new_tab(const std::string& url, bool foreground) override {
        new_tabs.emplace_back(url, foreground);
    }
    void on_loading_change(bool now) override { loading.push_back(now); }
    void on_security_change(platform::PageSecurity now) override { security.push_back(now); }
    void on_enter_full_screen() override { ++entered_full_screen; }
    void on_leave_full_screen() override { ++left_full_screen; }
    void on_resubmit_form() override { ++resubmits_asked; }
    void on_popup_blocked(const std::string& url) override { popups_blocked.push_back(url); }
    void on_permission_prompt_change() override { ++permission_prompt_changes; }
    void on_notification_clicked() override { ++notifications_clicked; }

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

}  // namespace test_support
