// Keeping a window's place and size within the desktop.
#include <gtest/gtest.h>

#include "services/screen_area.h"

namespace kvx::test {
namespace {

// Runs clampToArea over a table of frames and desktop areas and compares all four numbers of each
// result, naming the case that fails.
TEST(ScreenArea, FramesAreBroughtWithinTheArea)
{
    struct Case {
        const char* name;
        ScreenRect frame;
        ScreenRect area;
        ScreenRect expected;
    };
    // A frame keeps its size if it fits and is moved just far enough: 900 + 400 passes 1024, so
    // left becomes 1024 - 400 = 624, and top 768 - 300 = 468. In the extreme case left + width
    // does not fit in an int, so the sum must not be formed before the size is cut to the area.
    const Case cases[] = {
        {"inside stays", {5, 5, 625, 381}, {0, 0, 1024, 768}, {5, 5, 625, 381}},
        {"huge shrinks to the area", {5, 5, 30000, 30000}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {"off the right edge moves back", {900, 700, 400, 300}, {0, 0, 1024, 768}, {624, 468, 400, 300}},
        {"off the top left moves in", {-4000, -30, 400, 300}, {0, 0, 1024, 768}, {0, 0, 400, 300}},
        {"a left screen's negative place stays", {-1500, 100, 400, 300}, {-1920, 0, 3840, 1080},
         {-1500, 100, 400, 300}},
        {"no size gets one pixel", {10, 10, 0, -5}, {0, 0, 1024, 768}, {10, 10, 1, 1}},
        {"extreme numbers do not overflow", {2147483647, -2147483647 - 1, 2147483647, 2147483647},
         {0, 24, 1024, 744}, {0, 24, 1024, 744}},
        {"no screen known: as it was", {5, 5, 30000, 30000}, {0, 0, 0, 0}, {5, 5, 30000, 30000}},
    };
    for (const Case& c : cases) {
        const ScreenRect got = clampToArea(c.frame, c.area);
        EXPECT_EQ(got.left, c.expected.left) << c.name;
        EXPECT_EQ(got.top, c.expected.top) << c.name;
        EXPECT_EQ(got.width, c.expected.width) << c.name;
        EXPECT_EQ(got.height, c.expected.height) << c.name;
    }
}

}  // namespace
}  // namespace kvx::test
