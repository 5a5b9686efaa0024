// The client every plot window draws in: the plot font and its character
// cell, the off-screen layers of the plot area and the region the last frame
// asked to repaint. Ticks draw on the layers as they sample; what they drew
// is composed and repainted at the next frame, while the window is on the
// screen. A paint starts with the background and the plot's picture
// (drawn anew first when the window moved to a screen of another pixel
// ratio); a resize lays the client out anew. The mouse drives the cursors of
// a paused plot: a right click in the plot places them, a left click there
// picks the nearer one, and the picked one follows the pointer over the plot;
// what a click beside the plot does is each window's own.
#pragma once

#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plots/plot_axis.h"
#include "plots/plot_colours.h"
#include "plots/plot_layers.h"
#include "ui/window_frames.h"

class QPainter;

namespace kvx {

class FrameClock;
class PlotModel;
class StripChart;
struct ChartStep;
struct PlotTrace;

class PlotCanvas : public QWidget {
public:
    const PlotLayers& layers() const { return layers_; }
    CharCell cell() const { return cell_; }
    // What the last frame asked to repaint, in client pixels (for tests).
    const QRegion& lastTickRegion() const { return lastTickRegion_; }
    bool ready() const { return layers_.valid(); }
    // Lays the client out anew and draws every layer from the recording.
    virtual void rebuild() = 0;
    // The mouse placed or moved a cursor.
    std::function<void()> cursorsMoved;

protected:
    PlotCanvas(PlotModel& plot, FrameClock& frames, QWidget* parent);

    // A tick drew `dirty` on the layers (plot pixels), or changed the whole
    // picture; with `shown` false the picture is held (a trigger waits) and
    // goes out whole once it is shown again. It is shown at the next frame.
    void drawn(const QRect& dirty, bool whole, bool shown = true);
    // The layers were composed and the client repainted whole: nothing waits.
    void shownWhole();
    // What else a frame repaints beside the plot (legend values that changed).
    virtual QRegion changedBesidePlot() { return {}; }

    // The plot area in client pixels, as the last layout put it.
    virtual PixelRect plotArea() const = 0;
    // What the mouse does beside the plot, after a cursor was picked, and
    // when it moves (nothing when the pointer is beside the plot).
    virtual void rightClickBeside() {}
    virtual void leftClickBeside(QPoint) {}
    virtual void cursorPicked() {}
    virtual void pointerMoved(std::optional<PixelPoint>) {}

    // The layers at the plot area's size over the scheme's graph colour, with
    // a grid every `gridSpacing` pixels (none for 0) or else the zero line.
    void resetLayers(int gridSpacing, std::optional<int> zeroLine = std::nullopt);
    // A curve on the curve layer in the trace's colour and width.
    void drawTrace(const std::vector<std::vector<PixelPoint>>& runs, const PlotTrace& trace);
    QColor traceColour(const PlotTrace& trace) const;
    // A strip chart's tick: the curves scroll, the new segments are drawn; the rectangle they touched.
    QRect drawStep(const ChartStep& step, const StripChart& chart);
    // The start of a paint: the background where exposed and the plot's
    // picture; the scheme as drawn (its text colour for the labels).
    PlotScheme paintPicture(QPainter& painter, const QRect& exposed);
    // The Y range beside the plot: `top` level with its top, `bottom` with its bottom, right-aligned in `column`.
    void drawRange(QPainter& painter, const QRect& column, const std::string& top, const std::string& bottom);
    void drawCursors(QPainter& painter);
    PixelPoint plotPixel(QPoint at) const;
    QRect plotRect() const;

    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Zoom and pan of a paused plot: the wheel zooms about the pointer, the
    // middle button (or Shift and the left one) drags the view.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    PlotModel& plot_;
    CharCell cell_;
    PlotLayers layers_;
    QRegion lastTickRegion_;

private:
    void notifyCursors();
    std::optional<QPoint> panFrom_;

    void showFrame();

    QRect pending_;              // drawn since the last frame, in plot pixels
    bool wholePending_ = false;  // the whole picture is to be composed
    bool held_ = false;          // the last tick held the picture back
    WindowFrames frames_;
};

}  // namespace kvx
