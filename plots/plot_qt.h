// What the plot windows and dialogs use of Qt alike: the plots' Latin-1 texts
// and rectangles as Qt's, the plot font and its character cell, the caption.
#pragma once

#include <QRect>
#include <QString>

#include <string>

#include "plots/plot_axis.h"

class QWidget;

namespace kvx {

// A text of the plots (Latin-1, as the setup files write it) for Qt.
QString latin1(const std::string& text);
// A plot rectangle as Qt's, its right and bottom pixels included.
QRect qtRect(const PixelRect& rect);
// Gives the widget the plot font; its character cell.
CharCell usePlotFont(QWidget& widget);
void setCaption(QWidget& window, const std::string& caption);

}  // namespace kvx
