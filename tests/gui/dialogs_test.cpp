// Colours as the program's files keep them (0x00BBGGRR), and its file filters.
#include <gtest/gtest.h>

#include "ui/dialogs.h"
#include "ui/qt_host.h"

namespace kvx::test {
namespace {

TEST(DialogsTest, ColoursKeepTheirChannelOrder)
{
    const QColor colour = colourFromBgr(0x00123456);
    EXPECT_EQ(colour.red(), 0x56);
    EXPECT_EQ(colour.green(), 0x34);
    EXPECT_EQ(colour.blue(), 0x12);
    EXPECT_EQ(bgrFromColour(colour), 0x00123456u);
}

TEST(DialogsTest, FiltersBecomeQtFilters)
{
    EXPECT_EQ(qtFileFilter("ini Files(*.ini;*.set)|*.ini;*.set|"), "ini Files (*.ini *.set)");
    EXPECT_EQ(qtFileFilter("Layout Files|*.lay|SEK Files|*.SEK|"), "Layout Files (*.lay);;SEK Files (*.SEK)");
}

}  // namespace
}  // namespace kvx::test
