// The skin button's states under a real X server: hover from the pointer
// poll, the pressed face, dragging off, the right button as the left, and
// sizing to the normal bitmap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/CCorvaneApp.h"
#include "chrome/CSkinButton.h"
#include "navbar/SearchEngines.h"
#include "platform/Ui.h"
#include "platform/core/Profile.h"
#include "resources/ImageTable.h"

using platform::Point;
using platform::Rect;

namespace {

struct CommandLog : platform::Window {
    std::vector<platform::WParam> commands;
    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override {
        if (msg == WM_COMMAND) {
            commands.push_back(wp);
        }
        return default_proc(msg, wp, lp);
    }
};

class SkinButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui_init());
        theApp.PrepareProfiles();
        ASSERT_TRUE(parent_.create_frame("buttons", Rect{100, 100, 500, 300}));
        parent_.show_window(true);
        ASSERT_TRUE(button_.create(&parent_, platform::ControlKind::OwnerDraw, "",
                                   Rect{40, 30, 60, 50}, kId));
        button_.SetBitmaps(resources::IDB_BACK, resources::IDB_BACK_HOVER,
                           resources::IDB_BACK_PRESSED, "");
        // Wait until the window manager has placed the frame.
        platform::run_until([&] { return parent_.is_visible(); }, 2000);
        platform::run_for(300);
        ASSERT_EQ(std::system("xdotool mousemove 10 10"), 0);
        platform::run_for(50);
    }

    Point center() const {
        Rect r = button_.window_rect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static platform::LParam at(int x, int y) { return MAKELPARAM(x, y); }

    static constexpr int kId = 1000;
    CommandLog parent_;
    CSkinButton button_;
};

TEST_F(SkinButtonTest, TakesTheSizeOfItsNormalBitmapAtItsCorner) {
    Point origin = parent_.client_to_screen({40, 30});
    EXPECT_EQ(button_.window_rect(), (Rect{origin.x, origin.y, origin.x + 30, origin.y + 23}));
    button_.SetBitmaps(resources::IDB_SEARCH, resources::IDB_SEARCH, resources::IDB_SEARCH, "");
    EXPECT_EQ(button_.window_rect(), (Rect{origin.x, origin.y, origin.x + 48, origin.y + 25}));
}

TEST_F(SkinButtonTest, HoverLastsUntilThePollFindsThePointerOutside) {
    platform::set_cursor_pos(center().x, center().y);
    button_.window_proc(WM_MOUSEMOVE, 0, at(5, 5));
    EXPECT_TRUE(button_.IsHovering());
    EXPECT_FALSE(button_.IsPollIdle());
    EXPECT_EQ(button_.FaceFor(false), resources::IDB_BACK_HOVER);

    platform::run_for(100);  // several ticks with the pointer still inside
    EXPECT_TRUE(button_.IsHovering());

    platform::set_cursor_pos(10, 10);
    EXPECT_TRUE(platform::run_until([&] { return !button_.IsHovering(); }, 1000));
    EXPECT_TRUE(button_.IsPollIdle());
    EXPECT_EQ(button_.FaceFor(false), resources::IDB_BACK);
}

TEST_F(SkinButtonTest, PressDragOffAndReleaseOutsideClicksNothing) {
    button_.window_proc(WM_LBUTTONDOWN, 0, at(5, 5));
    EXPECT_TRUE(button_.is_pressed());
    EXPECT_EQ(button_.FaceFor(button_.is_pressed()), resources::IDB_BACK_PRESSED);
    button_.window_proc(WM_MOUSEMOVE, 0, at(80, 5));
    EXPECT_FALSE(button_.is_pressed());
    button_.window_proc(WM_MOUSEMOVE, 0, at(6, 6));
    EXPECT_TRUE(button_.is_pressed());
    button_.window_proc(WM_MOUSEMOVE, 0, at(-20, 40));
    button_.window_proc(WM_LBUTTONUP, 0, at(-20, 40));
    EXPECT_FALSE(button_.is_pressed());
    platform::run_for(50);
    EXPECT_TRUE(parent_.commands.empty());
}

TEST_F(SkinButtonTest, PressAndReleaseInsideClicksOnce) {
    button_.window_proc(WM_LBUTTONDOWN, 0, at(5, 5));
    button_.window_proc(WM_LBUTTONUP, 0, at(6, 6));
    ASSERT_EQ(parent_.commands.size(), 1u);
    EXPECT_EQ(parent_.commands[0] & 0xFFFF, static_cast<platform::WParam>(kId));
    EXPECT_EQ(parent_.commands[0] >> 16, BN_CLICKED);
}

TEST_F(SkinButtonTest, RightButtonActsAsTheLeftOne) {
    button_.window_proc(WM_RBUTTONDOWN, 0, at(5, 5));
    button_.window_proc(WM_RBUTTONUP, 0, at(5, 5));
    EXPECT_TRUE(platform::run_until([&] { return !parent_.commands.empty(); }, 1000));
    EXPECT_EQ(parent_.commands.size(), 1u);
}

TEST_F(SkinButtonTest, RealClicksOfEitherButtonReachTheParent) {
    for (int mouse_button : {1, 3}) {
        parent_.commands.clear();
        // The pointer is placed relative to the frame as the window manager
        // shows it.
        std::string cmd = "xdotool search --name '^buttons$' mousemove --window %1 55 41 click " +
                          std::to_string(mouse_button);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_TRUE(platform::run_until([&] { return !parent_.commands.empty(); }, 3000))
            << "button " << mouse_button;
        platform::run_for(100);
        EXPECT_EQ(parent_.commands.size(), 1u) << "button " << mouse_button;
    }
}

TEST_F(SkinButtonTest, DisabledButtonIgnoresThePointer) {
    button_.enable_window(false);
    ASSERT_EQ(std::system("xdotool search --name '^buttons$' mousemove --window %1 55 41 click 1"),
              0);
    platform::run_for(400);
    EXPECT_TRUE(parent_.commands.empty());
    EXPECT_FALSE(button_.IsHovering());
}

TEST(EngineOverlay, OnlyTheThreeEnginesHaveAnIcon) {
    EXPECT_EQ(EngineIconId(0), resources::IDI_ENGINE_GOOGLE);
    EXPECT_EQ(EngineIconId(1), resources::IDI_ENGINE_BAIDU);
    EXPECT_EQ(EngineIconId(2), resources::IDI_ENGINE_TAOBAO);
    EXPECT_EQ(EngineIconId(3), 0);
    EXPECT_EQ(EngineIconId(-1), 0);
}

}  // namespace
