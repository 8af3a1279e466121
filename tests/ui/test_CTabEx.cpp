// The tab strip standing alone in a window: its layout rule, which tab is
// current after a delete, its notifications, and strips with very many tabs
// or almost no room.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "chrome/CTabEx.h"
#include "common/FrameMessages.h"
#include "platform/window/Ui.h"
#include "resources/Dialogs.h"
#include "tests/support/TestWindows.h"
#include "tests/support/XInput.h"

using platform::Point;
using platform::Rect;

namespace {

// The strip, counting its paints.
struct CountingTabs : CTabEx {
    int paints = 0;
    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override {
        paints += msg == WM_PAINT ? 1 : 0;
        return CTabEx::window_proc(msg, wp, lp);
    }
    // Asks for a paint and waits until it has happened.
    bool paint_now() {
        const int before = paints;
        invalidate(false);
        return platform::run_until([&] { return paints > before; }, 3000);
    }
};

struct NotifyLog : platform::Window {
    struct Seen {
        int code;
        int item;
        std::uintptr_t data;
    };
    std::vector<Seen> seen;
    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override {
        if (msg == WM_NOTIFY) {
            auto* rec = reinterpret_cast<const NMTABEX*>(lp);
            seen.push_back({rec->hdr.code, rec->nItem, rec->dwData});
        }
        return default_proc(msg, wp, lp);
    }
};

class TabStripTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui_init());
        ASSERT_TRUE(host_.create_frame("strip", Rect{50, 50, 650, 150}));
        tabs_.m_pNotifyTarget = &host_;
        ASSERT_TRUE(tabs_.create_child(&host_, Rect{0, 0, 500, 28}, resources::IDC_TAB_STRIP));
        ASSERT_TRUE(test_support::show_frame(host_));
    }
    void add(int n) {
        for (int i = 0; i < n; ++i) {
            tabs_.InsertItem(tabs_.GetItemCount(), "tab", static_cast<std::uintptr_t>(100 + i));
        }
    }
    void resize(int width) { tabs_.move_window(0, 0, width, 28, true); }
    platform::LParam at(Point p) { return MAKELPARAM(p.x, p.y); }
    Point mid(const Rect& r) { return test_support::center_of(r); }

    NotifyLog host_;
    CountingTabs tabs_;
};

TEST_F(TabStripTest, TabsShareTheWidthUpTo170DownToAMinimum) {
    struct Case {
        int tabs;
        int width;
    } cases[] = {{0, 170}, {1, 170}, {2, 170}, {10, 44}, {20, 23}, {300, CTabEx::kMinTabWidth}};
    for (const auto& c : cases) {
        tabs_.m_items.clear();
        tabs_.m_nCurSel = -1;
        add(c.tabs);
        EXPECT_EQ(tabs_.m_nTabWidth, c.width) << c.tabs << " tabs";
        if (c.tabs > 0) {
            const CTabExItem* last = tabs_.GetItem(c.tabs - 1);
            EXPECT_EQ(last->m_rcTab.left, (c.tabs - 1) * c.width);
            EXPECT_EQ(last->m_rcTab.height(), 28);
            EXPECT_EQ(last->m_rcClose,
                      (Rect{last->m_rcTab.right - 23, 4, last->m_rcTab.right - 5, 22}));
        }
    }
}

TEST_F(TabStripTest, NarrowStripsNeverDivideByZeroOrLoop) {
    add(5);
    tabs_.SetCurSel(4);
    for (int width : {60, 40, 1, 0, 61, 500}) {
        resize(width);
        EXPECT_GE(tabs_.m_nFirstVisible, 0) << width;
        EXPECT_LT(tabs_.m_nFirstVisible, 5) << width;
    }
    EXPECT_EQ(tabs_.m_nFirstVisible, 0);
}

TEST_F(TabStripTest, DeletingPicksTheNewCurrentTab) {
    struct Case {
        int count;
        int current;
        int deleted;
        int expected;
    } cases[] = {
        {1, 0, 0, -1},  // the only tab
        {3, 2, 2, 1},   // current and last: the left neighbour
        {3, 1, 1, 0},   // current in the middle: the left neighbour
        {3, 0, 0, 0},   // current and first: the one after it, now first
        {3, 2, 0, 1},   // left of the current one: the index moves down
        {3, 0, 2, 0},   // right of the current one: unchanged
    };
    for (const auto& c : cases) {
        tabs_.m_items.clear();
        tabs_.m_nCurSel = -1;
        add(c.count);
        tabs_.SetCurSel(c.current);
        EXPECT_EQ(tabs_.DeleteItem(c.deleted), c.expected);
        for (int i = 0; i < tabs_.GetItemCount(); ++i) {
            EXPECT_EQ(tabs_.GetItem(i)->m_bSelected, i == c.expected);
        }
    }
    EXPECT_EQ(tabs_.DeleteItem(7), -1);
    EXPECT_EQ(tabs_.InsertItem(9, "x", 0), -2);
    EXPECT_EQ(tabs_.SetItemText(-1, "x"), -2);
    EXPECT_EQ(tabs_.SetCurSel(5), -2);
}

TEST_F(TabStripTest, SelectItemNotifiesOnChangeOrWhenForced) {
    add(3);
    tabs_.SetCurSel(1);
    host_.seen.clear();
    tabs_.SelectItem(1, "", true);
    EXPECT_TRUE(host_.seen.empty());
    tabs_.SelectItem(1, "yes", true);
    ASSERT_EQ(host_.seen.size(), 1u);
    EXPECT_EQ(host_.seen[0].code, kTabSelected);
    EXPECT_EQ(host_.seen[0].data, 101u);
    tabs_.SelectItem(2, "", false);
    EXPECT_EQ(host_.seen.size(), 1u);
    EXPECT_EQ(tabs_.m_nCurSel, 2);
}

TEST_F(TabStripTest, MouseRulesForTabsCloseBoxesAndTheNewTabButton) {
    add(3);
    tabs_.SetCurSel(0);
    host_.seen.clear();
    // A press on another tab selects it at once.
    tabs_.window_proc(WM_LBUTTONDOWN, 0, at(mid(tabs_.GetItem(2)->m_rcText)));
    ASSERT_EQ(host_.seen.size(), 1u);
    EXPECT_EQ(host_.seen.back().code, kTabSelected);
    EXPECT_EQ(host_.seen.back().item, 2);

    // Close box: press and release on it closes; release elsewhere does not.
    Point close1 = mid(tabs_.GetItem(1)->m_rcClose);
    tabs_.window_proc(WM_LBUTTONDOWN, 0, at(close1));
    tabs_.window_proc(WM_LBUTTONUP, 0, at(mid(tabs_.GetItem(0)->m_rcText)));
    EXPECT_EQ(host_.seen.size(), 1u);
    tabs_.window_proc(WM_LBUTTONDOWN, 0, at(close1));
    tabs_.window_proc(WM_LBUTTONUP, 0, at(close1));
    ASSERT_EQ(host_.seen.size(), 2u);
    EXPECT_EQ(host_.seen.back().code, kTabCloseClicked);
    EXPECT_EQ(host_.seen.back().item, 1);

    // New-tab button: a press dragged off it opens nothing.
    Point plus = mid(tabs_.PlusRect());
    tabs_.window_proc(WM_LBUTTONDOWN, 0, at(plus));
    tabs_.window_proc(WM_MOUSEMOVE, 0, at({plus.x, 200}));
    tabs_.window_proc(WM_LBUTTONUP, 0, at({plus.x, 200}));
    EXPECT_EQ(host_.seen.size(), 2u);
    tabs_.window_proc(WM_LBUTTONDOWN, 0, at(plus));
    tabs_.window_proc(WM_LBUTTONUP, 0, at(plus));
    ASSERT_EQ(host_.seen.size(), 3u);
    EXPECT_EQ(host_.seen.back().code, kTabNewClicked);

    // A double click on an unselected tab selects it, then closes it.
    host_.seen.clear();
    tabs_.window_proc(WM_LBUTTONDBLCLK, 0, at(mid(tabs_.GetItem(0)->m_rcText)));
    ASSERT_EQ(host_.seen.size(), 2u);
    EXPECT_EQ(host_.seen[0].code, kTabSelected);
    EXPECT_EQ(host_.seen[1].code, kTabCloseClicked);
    EXPECT_EQ(host_.seen[1].item, 0);
}

TEST_F(TabStripTest, HundredsOfTabsPaintAndHitTest) {
    add(400);
    tabs_.SelectItem(399, "", true);
    ASSERT_TRUE(tabs_.paint_now());
    EXPECT_EQ(tabs_.TabAt({0, 10}), tabs_.m_nFirstVisible);
    EXPECT_EQ(tabs_.FindItemByData(100 + 250), 250);
    while (tabs_.GetItemCount() > 0) {
        tabs_.DeleteItem(tabs_.m_nCurSel >= 0 ? tabs_.m_nCurSel : 0);
    }
    EXPECT_EQ(tabs_.m_nCurSel, -1);
    EXPECT_TRUE(tabs_.paint_now());
}

// Past the minimum width the strip scrolls: it shows whole tabs from
// m_nFirstVisible on, keeps the selected tab in view, and the wheel moves
// through the rest without changing the selection.
TEST_F(TabStripTest, FiveHundredTabsStayWideEnoughAndScroll) {
    add(500);
    const int width = tabs_.client_rect().width();
    // The tabs shown: consecutive from the first visible one, each as wide
    // as the minimum with its close box inside, and never only a sliver.
    auto check_shown = [&](int sel) {
        SCOPED_TRACE("selected " + std::to_string(sel));
        EXPECT_EQ(tabs_.m_nTabWidth, CTabEx::kMinTabWidth);
        ASSERT_EQ(tabs_.GetItem(sel)->m_nVisible, 2);
        EXPECT_GE(tabs_.GetItem(sel)->m_rcTab.left, 0);
        EXPECT_LE(tabs_.GetItem(sel)->m_rcTab.right, width - 24);
        int shown = 0;
        for (int i = 0; i < tabs_.GetItemCount(); ++i) {
            const CTabExItem& item = *tabs_.GetItem(i);
            if (item.m_nVisible == 0 || item.m_rcTab.left >= width) {
                continue;
            }
            EXPECT_EQ(i, tabs_.m_nFirstVisible + shown);
            EXPECT_EQ(item.m_rcTab.width(), CTabEx::kMinTabWidth);
            EXPECT_GE(item.m_rcClose.left, item.m_rcTab.left) << i;
            EXPECT_LE(item.m_rcClose.right, item.m_rcTab.right) << i;
            EXPECT_EQ(tabs_.TabAt(mid(item.m_rcIcon)), i);
            ++shown;
        }
        EXPECT_GE(shown, (width - 24) / CTabEx::kMinTabWidth);
    };
    for (int sel : {0, 499, 250, 3, 251}) {
        tabs_.SelectItem(sel, "", false);
        check_shown(sel);
    }
    for (int w : {300, 120, 500}) {
        resize(w);
        ASSERT_TRUE(platform::run_until([&] { return tabs_.client_rect().width() == w; }, 2000));
        check_shown(251);
    }

    // The wheel, turned over the strip: one tab per notch, never past either
    // end, the selection unchanged; a click then selects the tab under it.
    const Rect strip = tabs_.window_rect();
    const Point over{strip.left + 100, strip.top + 10};
    test_support::Pointer pointer(host_);
    const int before = tabs_.m_nFirstVisible;
    ASSERT_TRUE(pointer.move_to(over, "click 5"));
    ASSERT_TRUE(platform::run_until([&] { return tabs_.m_nFirstVisible != before; }, 5000));
    const int first = tabs_.m_nFirstVisible;
    EXPECT_EQ(first, before + 1);
    ASSERT_TRUE(pointer.move_to(over, "click --repeat 2 --delay 30 5"));
    ASSERT_TRUE(platform::run_until([&] { return tabs_.m_nFirstVisible == first + 2; }, 5000));
    EXPECT_EQ(tabs_.m_nCurSel, 251);
    ASSERT_TRUE(pointer.move_to(over, "click --repeat 3 --delay 30 4"));
    ASSERT_TRUE(platform::run_until([&] { return tabs_.m_nFirstVisible == first - 1; }, 5000));
    // A retitled tab leaves the strip where the wheel put it.
    tabs_.SetItemText(251, "retitled");
    tabs_.SetItemText(499, "retitled");
    EXPECT_EQ(tabs_.m_nFirstVisible, first - 1);

    const int fit = (width - 24) / CTabEx::kMinTabWidth;
    for (int notch = 0; notch < 600; ++notch) {
        tabs_.pre_translate_message(WM_MOUSEWHEEL, MAKELPARAM(0, -120), 0);
    }
    EXPECT_EQ(tabs_.m_nFirstVisible, 500 - fit);
    EXPECT_EQ(tabs_.GetItem(499)->m_nVisible, 2);
    for (int notch = 0; notch < 600; ++notch) {
        tabs_.pre_translate_message(WM_MOUSEWHEEL, MAKELPARAM(0, WHEEL_DELTA), 0);
    }
    EXPECT_EQ(tabs_.m_nFirstVisible, 0);
    host_.seen.clear();
    // Below the close box, which covers most of so narrow a tab.
    tabs_.window_proc(WM_LBUTTONDOWN, 0, at({tabs_.GetItem(2)->m_rcTab.left + 2, 25}));
    EXPECT_EQ(tabs_.m_nCurSel, 2);
    ASSERT_EQ(host_.seen.size(), 1u);
    EXPECT_EQ(host_.seen[0].item, 2);
    EXPECT_TRUE(tabs_.paint_now());
}

}  // namespace
