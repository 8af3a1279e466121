// The find row's "n/m" count and the zoom scale: pure arithmetic at the
// ends, where the faults would be.
#include <gtest/gtest.h>

#include <string>

#include "chrome/CFindRow.h"
#include "web/CCorvaneView.h"

TEST(FindPosition, CountsFromTheFirstMatchAndStepsRoundBothEnds) {
    CFindPosition pos;
    pos.NewSearch();
    EXPECT_EQ(pos.Text(), "");
    pos.Step(true);  // before the page answered: nothing to step through
    pos.Counted(3);
    EXPECT_EQ(pos.Text(), "1/3");
    struct Step {
        bool forward;
        const char* shown;
    };
    for (const Step& s : {Step{true, "2/3"}, Step{true, "3/3"}, Step{true, "1/3"},
                          Step{false, "3/3"}, Step{false, "2/3"}}) {
        pos.Step(s.forward);
        EXPECT_EQ(pos.Text(), s.shown);
    }
    // A new search starts at the first match again.
    pos.NewSearch();
    pos.Counted(5);
    EXPECT_EQ(pos.Text(), "1/5");
}

TEST(FindPosition, NoMatchesAndAPageThatShrankUnderTheSearch) {
    CFindPosition pos;
    pos.NewSearch();
    pos.Counted(0);
    EXPECT_EQ(pos.Text(), "0/0");
    pos.Step(true);
    pos.Step(false);
    EXPECT_EQ(pos.Text(), "0/0");

    pos.NewSearch();
    pos.Counted(4);
    pos.Step(false);
    EXPECT_EQ(pos.Text(), "4/4");
    // The page lost matches (a script removed them): the shown one stays
    // within the count.
    pos.Counted(2);
    EXPECT_EQ(pos.Text(), "1/2");

    // The page has more matches than a search counts.
    pos.NewSearch();
    pos.Counted(CFindPosition::kMaxCount - 1);
    EXPECT_EQ(pos.Text(), "1/999");
    pos.Counted(CFindPosition::kMaxCount);
    pos.Step(false);
    EXPECT_EQ(pos.Text(), "1000/1000+");
}

TEST(Zoom, StepsAlongTheScaleAndStopsAtItsEnds) {
    struct Case {
        double from;
        int direction;
        double to;
    };
    const Case cases[] = {
        {1.0, 1, 1.1}, {1.0, -1, 0.9}, {1.1, -1, 1.0},       {0.3, -1, 0.3},
        {3.0, 1, 3.0}, {2.7, 1, 3.0},  {2.7, -1, 2.5},       {5.0, -1, 3.0},
        {0.1, 1, 0.3}, {2.5, 0, 1.0},  {1.0999999, 1, 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.direction));
        EXPECT_DOUBLE_EQ(CCorvaneView::NextZoom(c.from, c.direction), c.to);
    }
}
