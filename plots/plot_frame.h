// What the plot windows do alike: the plot font and its character cell, the
// caption, the state of the Run and Pause commands, the cursor marks, and the
// close (a paused plot closes at once, a running one on its source's next tick).
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <string>
#include <vector>

#include "plots/plot_axis.h"

class QPainter;
class QWidget;

namespace kvx {

class CommandFrame;
class LiveScreen;
class ScreenWindow;

// A text of the plots (Latin-1, as the setup files write it) for Qt.
QString latin1(const std::string& text);
// A plot rectangle as Qt's, its right and bottom pixels included.
QRect qtRect(const PixelRect& rect);

// Gives the widget the plot font; its character cell.
CharCell usePlotFont(QWidget& widget);
void setCaption(QWidget& window, const std::string& caption);
// Run and Pause enabled as given; a greyed command's button is shown pressed in.
void showRunAndPause(CommandFrame& frame, int run, int pause, bool runnable, bool pausable);
// Each cursor: a line from the plot's left edge to its point and one up from the plot's bottom.
void drawCursorMarks(QPainter& painter, const PixelRect& plot, const std::vector<PixelPoint>& points, QColor colour);
// For a plot window's closeEvent: whether the close goes ahead now.
bool plotCloseGoesAhead(ScreenWindow& window, LiveScreen& live, bool paused);

}  // namespace kvx
