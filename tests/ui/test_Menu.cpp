// The main menu (247) shown over a frame under a real X server: its items
// and the owner's check marks, choosing an item, closing without a choice,
// and the keyboard choosing through the toolkit's own menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/FrameCommands.h"
#include "platform/Menu.h"
#include "platform/Ui.h"
#include "resources/Menus.h"

#include "tests/support/Later.h"

using namespace platform;

namespace {

using test_support::Later;

// Closes a menu that nothing else closed, so a failing case shows a wrong
// result instead of hanging the test.
class Guard : public MessageTarget {
  public:
    Guard() { set_timer(this, 1, 10000); }
    LResult window_proc(unsigned msg, WParam, LParam) override {
        if (msg == WM_TIMER) {
            kill_timer(this, 1);
            fired = true;
            choose_shown_menu_item(0);
        }
        return 0;
    }
    bool fired = false;
};

// Found by xdotool to click at a point of its client area, wherever a window
// manager placed it.
constexpr const char* kOwnerTitle = "tarnel-menu-test-owner";

// The frame's part: check marks and enabled states when asked, and the
// commands that arrive.
class Owner : public Window {
  public:
    LResult window_proc(unsigned msg, WParam wp, LParam lp) override {
        if (msg == WM_INITMENUPOPUP) {
            ++init_calls;
            auto* state = reinterpret_cast<MenuState*>(wp);
            state->set_check(ID_INFO_BAR, info_bar);
            if (!update_enabled) {
                state->set_enabled(ID_CHECK_UPDATE, false);
            }
            return 0;
        }
        if (msg == WM_COMMAND) {
            commands.push_back(wp);
        }
        return default_proc(msg, wp, lp);
    }

    bool info_bar = true;
    bool update_enabled = true;
    int init_calls = 0;
    std::vector<WParam> commands;
};

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ui_init());
        ASSERT_TRUE(owner_.create_frame(kOwnerTitle, Rect{100, 100, 700, 500}));
        owner_.show_window(true);
        run_for(100);
        ASSERT_TRUE(shown_menu_items().empty());
    }

    int show() {
        return track_popup_menu(*resources::menu(resources::IDR_MAIN_MENU),
                                owner_.client_to_screen(Point{20, 20}), &owner_);
    }

    Owner owner_;
};

}  // namespace

TEST_F(MenuTest, ShowsTheTemplatesItemsInOrderWithTheOwnersCheckMark) {
    struct Case {
        bool info_bar;
        bool update_enabled;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "info bar " << c.info_bar << ", update enabled " << c.update_enabled);
        owner_.info_bar = c.info_bar;
        owner_.update_enabled = c.update_enabled;
        owner_.init_calls = 0;
        std::vector<ShownMenuItem> shown;
        int init_calls_when_shown = -1;
        Later look([&] {
            shown = shown_menu_items();
            init_calls_when_shown = owner_.init_calls;
            choose_shown_menu_item(0);
        });
        Guard guard;
        EXPECT_EQ(show(), 0);
        EXPECT_FALSE(guard.fired);
        EXPECT_EQ(init_calls_when_shown, 1);

        const MenuTemplate& menu = *resources::menu(resources::IDR_MAIN_MENU);
        ASSERT_EQ(shown.size(), menu.items.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            int command = menu.items[i].command;
            EXPECT_EQ(shown[i].command, command);
            EXPECT_EQ(shown[i].text, menu.items[i].text);
            EXPECT_EQ(shown[i].checked, command == ID_INFO_BAR && c.info_bar);
            EXPECT_EQ(shown[i].enabled, command != ID_CHECK_UPDATE || c.update_enabled);
        }
        EXPECT_TRUE(shown_menu_items().empty()) << "nothing is shown once it closed";
    }
}

TEST_F(MenuTest, ChoosingAnItemReturnsItAndPostsItToTheOwner) {
    for (int command : {ID_ABOUT, ID_NEW_TAB, ID_INFO_BAR}) {
        SCOPED_TRACE(command);
        owner_.commands.clear();
        Later choose([&] { choose_shown_menu_item(command); });
        Guard guard;
        EXPECT_EQ(show(), command);
        EXPECT_FALSE(guard.fired);
        // Posted, not sent: it arrives once the queue runs.
        EXPECT_TRUE(owner_.commands.empty());
        EXPECT_TRUE(run_until([&] { return !owner_.commands.empty(); }, 3000));
        run_for(50);
        EXPECT_EQ(owner_.commands, std::vector<WParam>{static_cast<WParam>(command)});
    }
}

TEST_F(MenuTest, ClosingWithoutAChoiceReturnsZeroAndPostsNothing) {
    Later close([] { choose_shown_menu_item(0); });
    Guard guard;
    EXPECT_EQ(show(), 0);
    EXPECT_FALSE(guard.fired);
    run_for(100);
    EXPECT_TRUE(owner_.commands.empty());
}

TEST_F(MenuTest, DisabledItemCannotBeChosen) {
    owner_.update_enabled = false;
    bool still_open = false;
    Later choose([&] {
        choose_shown_menu_item(ID_CHECK_UPDATE);
        run_for(50);
        still_open = !shown_menu_items().empty();
        choose_shown_menu_item(0);
    });
    Guard guard;
    EXPECT_EQ(show(), 0);
    EXPECT_FALSE(guard.fired);
    EXPECT_TRUE(still_open);
    run_for(100);
    EXPECT_TRUE(owner_.commands.empty());
}

// The toolkit takes the menu down before it activates the chosen item; the
// choice made from the keyboard must still come back. A click elsewhere
// closes the menu with no choice.
TEST_F(MenuTest, RealInputChoosesOrCloses) {
    struct Case {
        const char* input;  // xdotool commands
        int expected;
    };
    const std::string click_away =
        std::string("search --name '^") + kOwnerTitle + "$' mousemove --window %1 560 360 click 1";
    const Case cases[] = {
        {"key Down Return", ID_NEW_TAB},
        {"key Down Down Return", ID_SHOW_HISTORY},
        {"key Escape", 0},
        {click_away.c_str(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        owner_.commands.clear();
        Later press([&] {
            // The menu holds the keyboard and the pointer, so the input
            // reaches it wherever the focus was.
            run_for(100);
            std::string cmd = std::string("xdotool ") + c.input + " >/dev/null 2>&1";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
        });
        Guard guard;
        EXPECT_EQ(show(), c.expected);
        EXPECT_FALSE(guard.fired);
        run_for(100);
        if (c.expected) {
            EXPECT_EQ(owner_.commands, std::vector<WParam>{static_cast<WParam>(c.expected)});
        } else {
            EXPECT_TRUE(owner_.commands.empty());
        }
    }
}
