// The main menu (247) shown over a frame under a real X server: its items
// and the owner's check marks, choosing an item, closing without a choice,
// and the keyboard choosing through the toolkit's own menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/FrameCommands.h"
#include "platform/window/Menu.h"
#include "platform/window/Ui.h"
#include "resources/Menus.h"

#include "tests/support/Loop.h"
#include "tests/support/TestWindows.h"
#include "tests/support/XInput.h"

using namespace platform;

namespace {

using test_support::flush_queue;
using test_support::Later;

// Closes a menu that nothing else closed, so a failing case shows a wrong
// result instead of hanging the test.
class Guard : public test_support::Guard {
  public:
    Guard() : test_support::Guard([] { choose_shown_menu_item(0); }) {}
};

// Found by xdotool to click at a point of its client area, wherever a window
// manager placed it.
constexpr const char* kOwnerTitle = "tarnel-menu-test-owner";

// The frame's part: check marks and enabled states when asked, and the
// commands that arrive.
class Owner : public test_support::CommandRecorder {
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
        return CommandRecorder::window_proc(msg, wp, lp);
    }

    bool info_bar = true;
    bool update_enabled = true;
    int init_calls = 0;
};

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ui_init());
        ASSERT_TRUE(test_support::show_frame(owner_, kOwnerTitle, Rect{100, 100, 700, 500}));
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
        EXPECT_FALSE(guard.fired());
        EXPECT_EQ(init_calls_when_shown, 1);

        // A submenu's items are listed after the item that opens it.
        const MenuTemplate& menu = *resources::menu(resources::IDR_MAIN_MENU);
        std::vector<MenuItemTemplate> items;
        for (const MenuItemTemplate& item : menu.items) {
            items.push_back(item);
            if (item.submenu) {
                items.insert(items.end(), item.submenu->items.begin(), item.submenu->items.end());
            }
        }
        ASSERT_EQ(shown.size(), items.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            int command = items[i].command;
            EXPECT_EQ(shown[i].command, command);
            EXPECT_EQ(shown[i].text, items[i].text);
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
        EXPECT_FALSE(guard.fired());
        // Posted, not sent: it arrives once the queue runs, within one
        // flush of the queue, which is how the cases that post nothing wait.
        EXPECT_TRUE(owner_.commands.empty());
        ASSERT_TRUE(flush_queue());
        EXPECT_EQ(owner_.words(), std::vector<WParam>{static_cast<WParam>(command)});
    }
}

TEST_F(MenuTest, ClosingWithoutAChoiceReturnsZeroAndPostsNothing) {
    Later close([] { choose_shown_menu_item(0); });
    Guard guard;
    EXPECT_EQ(show(), 0);
    EXPECT_FALSE(guard.fired());
    ASSERT_TRUE(flush_queue());
    EXPECT_TRUE(owner_.commands.empty());
}

TEST_F(MenuTest, DisabledItemCannotBeChosen) {
    owner_.update_enabled = false;
    bool still_open = false;
    Later choose([&] {
        choose_shown_menu_item(ID_CHECK_UPDATE);
        flush_queue();
        still_open = !shown_menu_items().empty();
        choose_shown_menu_item(0);
    });
    Guard guard;
    EXPECT_EQ(show(), 0);
    EXPECT_FALSE(guard.fired());
    EXPECT_TRUE(still_open);
    ASSERT_TRUE(flush_queue());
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
        "mousemove --window " + test_support::find_window(kOwnerTitle) + " 560 360 click 1";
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
            // The menu holds the keyboard and the pointer from the moment it
            // shows, so the input reaches it wherever the focus was.
            EXPECT_TRUE(test_support::xdotool(c.input));
        });
        Guard guard;
        EXPECT_EQ(show(), c.expected);
        EXPECT_FALSE(guard.fired());
        ASSERT_TRUE(flush_queue());
        if (c.expected) {
            EXPECT_EQ(owner_.words(), std::vector<WParam>{static_cast<WParam>(c.expected)});
        } else {
            EXPECT_TRUE(owner_.commands.empty());
        }
    }
}
