#pragma once
// The running frame with the real engine: a fixture that loads it in the
// test's private profile, with pages from a loopback server, and reads the
// selected page and the tabs or drives the frame with real input.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/FrameMessages.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Ui.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/XInput.h"
#include "web/CCorvaneView.h"

namespace test_support {

// `Frame` may be a CMainFrame that records what it is sent.
template <typename Frame = CMainFrame>
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui_init());
        theApp.PrepareProfiles();
    }
    void TearDown() override { close_frame(); }

    // Loads the frame and shows it, until the X server shows it; with
    // `first_title`, also waits until the start page has that title.
    void open_frame(const std::string& first_title = "") {
        frame_ = std::make_unique<Frame>();
        theApp.m_pMainWnd = frame_.get();
        ASSERT_TRUE(frame_->LoadFrame());
        frame_->show_window(true);
        ASSERT_TRUE(wait_placed(*frame_)) << "the frame was never shown";
        if (!first_title.empty()) {
            ASSERT_TRUE(platform::run_until([&] { return title() == first_title; }, kPageWait))
                << "title now: " << title();
        }
    }
    // Views delete themselves when their windows go, with the frame's.
    void close_frame() {
        theApp.m_pMainWnd = nullptr;
        frame_.reset();
    }

    CCorvaneView* view() const { return frame_ ? frame_->GetSelectedView() : nullptr; }
    platform::WebBrowser* browser() const {
        CCorvaneView* v = view();
        return v ? dynamic_cast<platform::WebBrowser*>(v->Browser()) : nullptr;
    }
    // The selected page's title as the view last heard it.
    std::string title() const {
        CCorvaneView* v = view();
        return v ? v->m_strPageTitle : "";
    }
    CTabEx& tabs() { return frame_->m_wndTabRow.m_tab; }
    std::string tab_title(int i) {
        const CTabExItem* item = tabs().GetItem(i);
        return item ? item->m_strTitle : "<no tab>";
    }
    bool wait_tab_title(int i, const std::string& expected, int ms = kPageWait) {
        return platform::run_until([&] { return tab_title(i) == expected; }, ms);
    }
    // Opens an address in a new tab, as the frame's own callers do.
    void open_page(const std::string& url) {
        platform::send_message(frame_.get(), WM_OPEN_ADDRESS,
                               reinterpret_cast<platform::WParam>(&url), kOpenNewPage);
    }
    // Runs a script in the selected page; its result as text, "" when none.
    std::string script(const std::string& js) {
        platform::WebBrowser* b = browser();
        return b ? eval(*b, js).value_or("") : "";
    }

    // Real pointer input, placed relative to the frame.
    Pointer pointer() { return Pointer(*frame_); }
    bool click(platform::Point screen, int button = 1, int repeat = 1) {
        return pointer().click(screen, button, repeat);
    }
    bool click(const platform::Window& w, int button = 1) { return pointer().click(w, button); }
    // Makes the frame the active window.
    bool activate() { return pointer().activate(); }

    LoopbackServer server_;
    std::unique_ptr<Frame> frame_;
};

}  // namespace test_support
