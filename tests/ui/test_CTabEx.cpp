// The tab strip standing alone in a window: its layout rule, which tab is
// current after a delete, its notifications, and strips with very many tabs
// or almost no room.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/FrameMessages.h"
#include "chrome/CTabEx.h"
#include "platform/Ui.h"

using platform::Point;
using platform::Rect;

namespace {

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
        host_.show_window(true);
        tabs_.m_pNotifyTarget = &host_;
        ASSERT_TRUE(tabs_.create_child(&host_, Rect{0, 0, 500, 28}, kTabStripId));
    }
    void add(int n) {
        for (int i = 0; i < n; ++i) {
            tabs_.InsertItem(tabs_.GetItemCount(), "tab", static_cast<std::uintptr_t>(100 + i));
        }
    }
    void resize(int width) { tabs_.move_window(0, 0, width, 28, true); }
    platform::LParam at(Point p) { return MAKELPARAM(p.x, p.y); }
    Point mid(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    NotifyLog host_;
    CTabEx tabs_;
};

TEST_F(TabStripTest, TabsShareTheWidthUpTo170) {
    struct Case {
        int tabs;
        int width;
    } cases[] = {{0, 170}, {1, 170}, {2, 170}, {10, 44}, {20, 22}, {300, 1}};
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
    platform::run_for(200);
    EXPECT_EQ(tabs_.TabAt({0, 10}), tabs_.m_nFirstVisible);
    EXPECT_EQ(tabs_.FindItemByData(100 + 250), 250);
    while (tabs_.GetItemCount() > 0) {
        tabs_.DeleteItem(tabs_.m_nCurSel >= 0 ? tabs_.m_nCurSel : 0);
    }
    EXPECT_EQ(tabs_.m_nCurSel, -1);
    platform::run_for(100);
}

}  // namespace
