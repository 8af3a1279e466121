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
#include "common/SearchEngines.h"
#include "platform/core/Profile.h"
#include "platform/window/Ui.h"
#include "resources/ImageTable.h"
#include "tests/support/Loop.h"
#include "tests/support/TestWindows.h"
#include "tests/support/XInput.h"

using platform::Point;
using platform::Rect;
using test_support::flush_queue;

namespace {

// The frame the buttons sit in; it also counts the presses of one key, a
// marker that real input sent after the pointer's has arrived.
struct Parent : test_support::CommandRecorder {
    int marker_keys = 0;
    bool pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) override {
        // Letter keys carry the code of their capital, so the plain q that a test types is counted
        // here.
        marker_keys += msg == WM_KEYDOWN && wp == 'Q' ? 1 : 0;
        return CommandRecorder::pre_translate_message(msg, wp, lp);
    }
};

// The button, counting the ticks of its hover poll.
struct PollCountingButton : CSkinButton {
    int ticks = 0;
    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override {
        // Counted before the base handles the tick, so the tick that ends a hover is included;
        // ticks of other timers are not.
        ticks += msg == WM_TIMER && wp == kHoverTimer ? 1 : 0;
        return CSkinButton::window_proc(msg, wp, lp);
    }
};

constexpr const char* kParentTitle = "buttons";

class SkinButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui_init());
        theApp.PrepareProfiles();
        ASSERT_TRUE(parent_.create_frame(kParentTitle, Rect{100, 100, 500, 300}));
        // The button is made 20 by 20, a size neither tested bitmap has, so the size seen later
        // must come from SetBitmaps.
        ASSERT_TRUE(button_.create(&parent_, platform::ControlKind::OwnerDraw, "",
                                   Rect{40, 30, 60, 50}, kId));
        button_.SetBitmaps(resources::IDB_BACK, resources::IDB_BACK_HOVER,
                           resources::IDB_BACK_PRESSED, "");
        ASSERT_TRUE(test_support::show_frame(parent_));
        // Parks the real pointer outside the frame, which is asked for at 100, 100, so that a
        // pointer left there by an earlier test does not start a hover.
        ASSERT_TRUE(test_support::xdotool("mousemove 10 10"));
    }

    Point center() const { return test_support::center_of(button_.window_rect()); }
    static platform::LParam at(int x, int y) { return MAKELPARAM(x, y); }

    static constexpr int kId = 1000;
    // Declared before the button and so destroyed after it: the child goes while its parent still
    // exists.
    Parent parent_;
    PollCountingButton button_;
};

TEST_F(SkinButtonTest, TakesTheSizeOfItsNormalBitmapAtItsCorner) {
    Point origin = parent_.client_to_screen({40, 30});
    EXPECT_EQ(button_.window_rect(), (Rect{origin.x, origin.y, origin.x + 30, origin.y + 23}));
    button_.SetBitmaps(resources::IDB_SEARCH, resources::IDB_SEARCH, resources::IDB_SEARCH, "");
    EXPECT_EQ(button_.window_rect(), (Rect{origin.x, origin.y, origin.x + 48, origin.y + 25}));
}

TEST_F(SkinButtonTest, HoverLastsUntilThePollFindsThePointerOutside) {
    // The real pointer must be over the button before the move message is sent: the poll goes by
    // the pointer's position, not by the message, and would otherwise end the hover at a later
    // tick.
    platform::set_cursor_pos(center().x, center().y);
    button_.window_proc(WM_MOUSEMOVE, 0, at(5, 5));
    EXPECT_TRUE(button_.IsHovering());
    EXPECT_FALSE(button_.IsPollIdle());
    EXPECT_EQ(button_.FaceFor(false), resources::IDB_BACK_HOVER);

    // Several ticks with the pointer still inside.
    const int ticks = button_.ticks;
    ASSERT_TRUE(platform::run_until([&] { return button_.ticks >= ticks + 3; }, 3000));
    EXPECT_TRUE(button_.IsHovering());

    // Only the pointer moves; the test sends the button no message, so it is the poll that must
    // end the hover and then go idle.
    platform::set_cursor_pos(10, 10);
    EXPECT_TRUE(platform::run_until([&] { return !button_.IsHovering(); }, 1000));
    EXPECT_TRUE(button_.IsPollIdle());
    EXPECT_EQ(button_.FaceFor(false), resources::IDB_BACK);
}

TEST_F(SkinButtonTest, PressDragOffAndReleaseOutsideClicksNothing) {
    button_.window_proc(WM_LBUTTONDOWN, 0, at(5, 5));
    EXPECT_TRUE(button_.is_pressed());
    EXPECT_EQ(button_.FaceFor(button_.is_pressed()), resources::IDB_BACK_PRESSED);
    // The button is 30 by 23, so x 80 is off it. The press is suspended, not ended: moving back to
    // 6, 6 restores it without a new button press.
    button_.window_proc(WM_MOUSEMOVE, 0, at(80, 5));
    EXPECT_FALSE(button_.is_pressed());
    button_.window_proc(WM_MOUSEMOVE, 0, at(6, 6));
    EXPECT_TRUE(button_.is_pressed());
    button_.window_proc(WM_MOUSEMOVE, 0, at(-20, 40));
    button_.window_proc(WM_LBUTTONUP, 0, at(-20, 40));
    EXPECT_FALSE(button_.is_pressed());
    ASSERT_TRUE(flush_queue());
    EXPECT_TRUE(parent_.commands.empty());
    // The same button clicks once released inside.
    button_.window_proc(WM_LBUTTONDOWN, 0, at(5, 5));
    button_.window_proc(WM_LBUTTONUP, 0, at(5, 5));
    // Read with no wait: the left button's click reaches the parent before window_proc returns.
    EXPECT_EQ(parent_.commands.size(), 1u);
}

TEST_F(SkinButtonTest, PressAndReleaseInsideClicksOnce) {
    button_.window_proc(WM_LBUTTONDOWN, 0, at(5, 5));
    button_.window_proc(WM_LBUTTONUP, 0, at(6, 6));
    ASSERT_EQ(parent_.commands.size(), 1u);
    EXPECT_EQ(parent_.commands[0].id(), kId);
    EXPECT_EQ(parent_.commands[0].code(), BN_CLICKED);
}

TEST_F(SkinButtonTest, RightButtonActsAsTheLeftOne) {
    button_.window_proc(WM_RBUTTONDOWN, 0, at(5, 5));
    button_.window_proc(WM_RBUTTONUP, 0, at(5, 5));
    // Unlike the left button's click, this one is given up to a second to arrive, with messages
    // handled meanwhile.
    EXPECT_TRUE(platform::run_until([&] { return !parent_.commands.empty(); }, 1000));
    EXPECT_EQ(parent_.commands.size(), 1u);
}

TEST_F(SkinButtonTest, RealClicksOfEitherButtonReachTheParent) {
    test_support::Pointer pointer(parent_);
    for (int mouse_button : {1, 3}) {
        parent_.commands.clear();
        ASSERT_TRUE(pointer.click(center(), mouse_button));
        EXPECT_TRUE(platform::run_until([&] { return !parent_.commands.empty(); }, 3000))
            << "button " << mouse_button;
        // The wait above ends at the first command; emptying the queue gives a duplicate the
        // chance to show in the count.
        ASSERT_TRUE(flush_queue());
        EXPECT_EQ(parent_.commands.size(), 1u) << "button " << mouse_button;
    }
}

TEST_F(SkinButtonTest, DisabledButtonIgnoresThePointer) {
    button_.enable_window(false);
    test_support::Pointer pointer(parent_);
    ASSERT_TRUE(pointer.activate());
    ASSERT_TRUE(pointer.click(center()));
    // A key pressed after the click arrives after it.
    ASSERT_TRUE(test_support::press("q"));
    // An empty command list right after the click could mean only that the click was still on its
    // way. Once the later key is counted, the click has been delivered, so an empty list means it
    // was ignored.
    ASSERT_TRUE(platform::run_until([&] { return parent_.marker_keys == 1; }, 3000));
    ASSERT_TRUE(flush_queue());
    EXPECT_TRUE(parent_.commands.empty());
    EXPECT_FALSE(button_.IsHovering());
}

TEST(EngineOverlay, OnlyTheThreeEnginesHaveAnIcon) {
    EXPECT_EQ(EngineIconId(0), resources::IDI_ENGINE_GOOGLE);
    EXPECT_EQ(EngineIconId(1), resources::IDI_ENGINE_BAIDU);
    EXPECT_EQ(EngineIconId(2), resources::IDI_ENGINE_TAOBAO);
    // The numbers just outside 0 to 2 give 0, which stands for no icon.
    EXPECT_EQ(EngineIconId(3), 0);
    EXPECT_EQ(EngineIconId(-1), 0);
}

}  // namespace
