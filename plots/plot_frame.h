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
#include "plots/plot_colours.h"
#include "ui/command_frame.h"

class QPainter;
class QWidget;

namespace kvx {

class LiveScreen;
class PlotLayers;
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
// The "&File" menu of the plot frames: Open, Save, Print, Exit.
PopupSpec plotFileMenu(int open, int save, int print, int exit);
// The start of a plot client's paint: the background in the exposed area and
// the plot's picture. Gives the scheme as drawn (its text colour for the labels).
PlotScheme paintPlotPicture(QPainter& painter, const QRect& exposed, const PlotScheme& scheme,
                            const PlotLayers& layers, const PixelRect& plot);
// Whether the window moved to a screen of another pixel ratio since its layers were drawn.
bool ratioChanged(const PlotLayers& layers, const QWidget& widget);

// For a plot window's closeEvent: whether the close goes ahead now.
bool plotCloseGoesAhead(ScreenWindow& window, LiveScreen& live, bool paused);

}  // namespace kvx
