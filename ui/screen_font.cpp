/*
 * Turns a configured face name and size into a font that is really installed, for screens, plots
 * and printouts. Screen and plot fonts share one path: the DPI gives a pixel height, and the first
 * installed candidate, or the system's fixed-pitch font, is set to it. The printer font is sized
 * in points instead, and its named candidates must also be of fixed pitch.
 */
#include "ui/screen_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QtMath>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace kvx {
namespace {

// A family as QFontDatabase lists it may carry its foundry: "Courier [Adobe]".
QString withoutFoundry(const QString& family)
{
    // The search includes the blank before the bracket, so "Courier [Adobe]" is cut at 7 and
    // leaves "Courier" with no trailing blank.
    const qsizetype bracket = family.indexOf(QLatin1String(" ["));
    return bracket < 0 ? family : family.left(bracket);
}

// The first installed face of `faces` at the given pixel height, else the
// system's fixed-pitch font at that height.
QFont firstInstalled(const QStringList& faces, int pixelHeight)
{
    QFont font;
    const auto found = std::find_if(faces.begin(), faces.end(), fontFamilyInstalled);
    if (found != faces.end()) {
        font = QFont(*found);
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    // Set after the choice, because the system font comes with a size, weight and slant of its
    // own.
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

}  // namespace

int screenFontPixelHeight(int sizePoints, int dpiY)
{
    // Multiplying first means only the end result is truncated: size 9 at 96 DPI gives 864 / 60 =
    // 14. The floor of 1 keeps a zero or negative size from reaching setPixelSize, which needs a
    // positive height.
    return std::max(1, sizePoints * dpiY / 60);
}

int verticalDpi(const QWidget* forDpi)
{
    if (forDpi)
        return forDpi->logicalDpiY();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return static_cast<int>(screen->logicalDotsPerInchY());
    return 96;
}

QString plainFamily(const QString& family)
{
    return withoutFoundry(family);
}

bool fontFamilyInstalled(const QString& family)
{
    const QString wanted = withoutFoundry(family.trimmed());
    // A blank setting counts as not installed, so callers move on to their next candidate.
    if (wanted.isEmpty())
        return false;
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(), [&](const QString& installed) {
        return withoutFoundry(installed).compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

QFont screenFont(const std::string& name, int sizePoints, const QWidget* forDpi)
{
    return firstInstalled({QString::fromStdString(name)},
                          screenFontPixelHeight(sizePoints, verticalDpi(forDpi)));
}

int cellWidth(const QFont& font)
{
    const QFontMetrics rounded(font);
    // For an average of 8.4 the integer metrics give 8 and the ceiling 9, so 9 wins.
    return std::max({1, rounded.averageCharWidth(), qCeil(QFontMetricsF(font).averageCharWidth())});
}

QFont plotFont(const QWidget* forDpi)
{
    return firstInstalled({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                           QStringLiteral("DejaVu Sans Mono")},
                          screenFontPixelHeight(9, verticalDpi(forDpi)));
}

QFont printerFont(const std::string& name, int sizePoints)
{
    constexpr int defaultPoints = 10;
    const QString configured = QString::fromStdString(name);
    const QStringList faces = {configured, QStringLiteral("Liberation Mono"), QStringLiteral("Nimbus Mono PS"),
                               QStringLiteral("DejaVu Sans Mono")};
    // The configured face is tried first, and a proportional one is passed over even when
    // installed.
    const auto found = std::find_if(faces.begin(), faces.end(), [](const QString& face) {
        return fontFamilyInstalled(face) && QFontDatabase::isFixedPitch(withoutFoundry(face.trimmed()));
    });
    QFont font = found != faces.end() ? QFont(withoutFoundry(found->trimmed()))
                                      : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setPointSize(sizePoints > 0 ? sizePoints : defaultPoints);
    return font;
}

}  // namespace kvx
