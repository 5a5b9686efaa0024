// The screen font rule and the plot font: the configured face where it is
// installed (however the font database spells it), else a fixed-pitch font, at
// a pixel height of size x vertical DPI / 60.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

#include "ui/screen_font.h"

namespace {

// Text screens lay their text out in character cells: every character must be
// as wide as every other.
bool fixedPitch(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char('W'));
    return metrics.horizontalAdvance(QLatin1Char('i')) == width
        && metrics.horizontalAdvance(QLatin1Char('.')) == width;
}

QString withoutFoundry(const QString& family)
{
    return family.left(family.indexOf(QLatin1String(" [")));
}

}  // namespace

// The font configuration substitutes a proportional face for a name it does not
// know; the rule wants the system's fixed-pitch font instead.
TEST(ScreenFont, AMissingFaceGivesAFixedPitchFontOfTheRuleHeight)
{
    QWidget widget;
    const int dpi = widget.logicalDpiY();
    for (const char* name : {"No Such Face KVX", ""}) {
        for (int size : {9, 12}) {
            SCOPED_TRACE(testing::Message() << '"' << name << "\" at " << size);
            const QFont font = kvx::screenFont(name, size, &widget);
            EXPECT_TRUE(fixedPitch(font));
            EXPECT_EQ(QFontInfo(font).pixelSize(), size * dpi / 60);
            EXPECT_EQ(QFontInfo(font).weight(), QFont::Normal);
        }
    }
}

// The font database lists families with their foundry ("Nimbus Sans [urw]") and
// the configuration file may spell a face in any case: both still find the face.
TEST(ScreenFont, AnInstalledFaceIsUsedWhateverItsSpelling)
{
    const QStringList families = QFontDatabase::families();
    const auto withFoundry = std::find_if(families.begin(), families.end(), [](const QString& f) {
        return f.contains(QLatin1String(" ["));
    });
    if (withFoundry == families.end())
        GTEST_SKIP() << "no font family listed with its foundry";
    const QString face = withoutFoundry(*withFoundry);
    for (const QString& spelling : {face, face.toLower(), *withFoundry}) {
        SCOPED_TRACE(spelling.toStdString());
        EXPECT_TRUE(kvx::fontFamilyInstalled(spelling));
        const QFont font = kvx::screenFont(spelling.toStdString(), 9, nullptr);
        EXPECT_EQ(withoutFoundry(QFontInfo(font).family()).toLower(), face.toLower());
    }
}

TEST(PlotFont, IsFixedPitchAtNinePointsByTheScreenRule)
{
    QWidget widget;
    const QFont font = kvx::plotFont(&widget);
    EXPECT_TRUE(fixedPitch(font));
    EXPECT_EQ(QFontInfo(font).pixelSize(), 9 * widget.logicalDpiY() / 60);
}
