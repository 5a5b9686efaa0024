#include "services/text_page.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvx {
namespace {

TEST(ChangedSpans, EachRowGivesTheSpanOfItsChangedCellsOnce)
{
    TextPage page(10, 3);
    std::vector<PageCell> shown;
    // Nothing shown yet: every row counts as changed over its whole width.
    EXPECT_EQ(takeChangedSpans(page, shown),
              (std::vector<ChangedSpan>{{0, 0, 9}, {1, 0, 9}, {2, 0, 9}}));
    EXPECT_TRUE(takeChangedSpans(page, shown).empty());

    page.write(2, 0, "a");
    page.write(7, 0, "b");
    page.write(4, 2, "x", PageColour::Black, PageColour::Black);
    EXPECT_EQ(takeChangedSpans(page, shown), (std::vector<ChangedSpan>{{0, 2, 7}, {2, 4, 4}}));
    EXPECT_TRUE(takeChangedSpans(page, shown).empty());

    // The same character in another colour is a change too.
    page.write(2, 0, "a", PageColour::Red);
    EXPECT_EQ(takeChangedSpans(page, shown), (std::vector<ChangedSpan>{{0, 2, 2}}));
}

}  // namespace
}  // namespace kvx
