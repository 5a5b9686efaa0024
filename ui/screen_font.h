// The fonts of the text screens, the plots and the printouts.
//
// The screen font is the face and size the user configured ("Fixedsys" 9 by
// default) with a pixel height of size x vertical logical DPI / 60 and normal
// weight. Where that face is not installed, the system's fixed-pitch font at the
// same pixel height stands in: asking Qt for a missing face by name would get
// whatever the font configuration substitutes, often a proportional face, and
// the screens lay out their text in character cells.
#pragma once

#include <QFont>
#include <QString>

#include <string>

class QWidget;

namespace kvx {

// size x dpiY / 60, at least 1.
int screenFontPixelHeight(int sizePoints, int dpiY);

// The vertical logical DPI of `forDpi`, or of the primary screen when it is null
// (96 without a screen).
int verticalDpi(const QWidget* forDpi);

// A family as the font dialogs give it, without its "[foundry]" suffix.
QString plainFamily(const QString& family);

// True when `family` is one of the installed font families (QFontDatabase::families,
// compared without case and without a "[foundry]" suffix).
bool fontFamilyInstalled(const QString& family);

// The screen font: `name` at `sizePoints` for the DPI of `forDpi`.
QFont screenFont(const std::string& name, int sizePoints, const QWidget* forDpi);

// The width of one character cell of `font`, for the screens that lay their
// texts out in cells: its average character width rounded up to whole
// pixels, so that n characters fit in n cells. (Rounded to the nearest pixel,
// the 8.4 pixels of the screen font's stand-in give cells of 8, and a long
// label runs into the value beside it or loses its last character.)
int cellWidth(const QFont& font);

// The plot font: "Courier New" at size 9 (the same height rule), or the first
// installed of its metric equivalents "Liberation Mono" and "DejaVu Sans Mono",
// else the system's fixed-pitch font.
QFont plotFont(const QWidget* forDpi);

// The printouts' font at `sizePoints` (10 points when the setting is not
// positive): the configured printer font `name` when it is installed and of
// fixed pitch, else its stand-in: the first installed of "Liberation Mono",
// "Nimbus Mono PS" and "DejaVu Sans Mono" (faces of Courier New's widths),
// else the system's fixed-pitch font. The printouts line their columns up
// with blanks, which a proportional face would not keep.
QFont printerFont(const std::string& name, int sizePoints);

}  // namespace kvx
