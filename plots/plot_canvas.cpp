/*
 * Gathers what the ticks draw until the next frame, and turns the mouse into cursor moves, zoom
 * and pan of the model. A tick draws on the layers and reports it through drawn, which requests a
 * frame; showFrame then composes the waiting part and asks Qt to repaint it. Zoom, pan and resize
 * go through rebuild instead, which each window implements. The layers and pending_ are in plot
 * pixels while Qt's events and updates are in client pixels, so positions are converted on the
 * way.
 */
#include "plots/plot_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

#include "plots/plot_qt.h"
#include "plots/plot_model.h"
#include "plots/strip_chart.h"
#include "ui/dialogs.h"

namespace kvx {

PlotCanvas::PlotCanvas(PlotModel& plot, FrameClock& frames, QWidget* parent)
    : QWidget(parent), plot_(plot), frames_(frames, *this, [this] { showFrame(); })
{
    // Qt no longer erases the widget before a paint, so each paint has to cover what is exposed,
    // as the fill in paintPicture does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and the picked cursor
    // could not follow a free pointer.
    setMouseTracking(true);
    cell_ = usePlotFont(*this);
}

void PlotCanvas::drawn(const QRect& dirty, bool whole, bool shown)
{
    pending_ |= dirty;
    // A held tick marks the whole picture as waiting. The mark survives until a tick with `shown`
    // true clears held_, so that frame composes everything drawn in between, not just its own
    // rectangle.
    wholePending_ = wholePending_ || whole || !shown;
    held_ = !shown;
    frames_.request();
}

void PlotCanvas::shownWhole()
{
    pending_ = QRect();
    wholePending_ = false;
}

void PlotCanvas::showFrame()
{
    // Cleared before the early return, so a frame without layers reports no region.
    lastTickRegion_ = QRegion();
    if (!layers_.valid())
        return;
    // While held, the pending state is kept for later, but the parts beside the plot are still
    // repainted below.
    if (!held_) {
        if (wholePending_) {
            layers_.compose();
            lastTickRegion_ += plotRect();
        } else if (!pending_.isEmpty()) {
            layers_.compose(pending_);
            // pending_ is in plot pixels, update() takes client pixels.
            lastTickRegion_ += pending_.translated(plotRect().topLeft());
        }
        shownWhole();
    }
    lastTickRegion_ += changedBesidePlot();
    if (!lastTickRegion_.isEmpty())
        update(lastTickRegion_);
}

QRect PlotCanvas::plotRect() const
{
    return qtRect(plotArea());
}

// The result is negative or beyond the plot for a point beside it; the mouse handlers test
// plotArea().contains first.
PixelPoint PlotCanvas::plotPixel(QPoint at) const
{
    const PixelRect plot = plotArea();
    return {at.x() - plot.left, at.y() - plot.top};
}

void PlotCanvas::resetLayers(int gridSpacing, std::optional<int> zeroLine)
{
    const PixelRect plot = plotArea();
    // The ratio given here is what paintPicture later compares with the widget's to find layers
    // drawn for another screen.
    layers_.resize(plot.width, plot.height, devicePixelRatioF());
    const PlotScheme scheme = visibleScheme(plot_.scheme());
    layers_.paintBackground(colourFromBgr(scheme.graph), colourFromBgr(scheme.grid), gridSpacing, zeroLine);
}

QColor PlotCanvas::traceColour(const PlotTrace& trace) const
{
    return colourFromBgr(visibleCurveColour(trace.colour, plot_.scheme()));
}

void PlotCanvas::drawTrace(const std::vector<std::vector<PixelPoint>>& runs, const PlotTrace& trace)
{
    const QColor colour = traceColour(trace);
    for (const auto& run : runs)
        layers_.drawPolyline(run, colour, trace.width);
}

QRect PlotCanvas::drawStep(const ChartStep& step, const StripChart& chart)
{
    // The scroll has to come before the segments, or it would carry the new ones along with the
    // old curves. The rectangle returned covers the segments only, not what the scroll moved, and
    // is null without segments.
    layers_.scroll(step.scroll);
    QRect dirty;
    for (int s = 0; s < step.segmentCount; ++s) {
        const CurveSegment& segment = step.segments[static_cast<std::size_t>(s)];
        const PlotTrace& trace = chart.trace(segment.trace);
        dirty |= layers_.drawSegment(segment.from, segment.to, traceColour(trace), trace.width);
    }
    return dirty;
}

PlotScheme PlotCanvas::paintPicture(QPainter& painter, const QRect& exposed)
{
    // Moved to a screen of another pixel ratio since the layers were drawn.
    if (layers_.valid() && layers_.ratio() != devicePixelRatioF())
        rebuild();
    const PlotScheme shown = visibleScheme(plot_.scheme());
    painter.fillRect(exposed, colourFromBgr(shown.background));
    if (layers_.valid()) {
        // Read after the possible rebuild above, which may have changed the layout.
        const PixelRect plot = plotArea();
        painter.drawImage(QPoint(plot.left, plot.top), layers_.shown());
    }
    return shown;
}

void PlotCanvas::drawRange(QPainter& painter, const QRect& column, const std::string& top, const std::string& bottom)
{
    painter.drawText(column, Qt::AlignRight | Qt::AlignTop, latin1(top));
    painter.drawText(column, Qt::AlignRight | Qt::AlignBottom, latin1(bottom));
}

// Each cursor: a line from the plot's left edge to its point and one up from the plot's bottom.
void PlotCanvas::drawCursors(QPainter& painter)
{
    const std::vector<PixelPoint> points = plot_.cursorPoints();
    if (points.empty())
        return;
    const PixelRect plot = plotArea();
    painter.save();
    painter.translate(plot.left, plot.top);
    // One pixel larger than the plot each way, so that lines at x = width or y = height, where
    // valueToY puts the minimum, are not cut off.
    painter.setClipRect(0, 0, plot.width + 1, plot.height + 1);
    painter.setPen(colourFromBgr(cursorColour(plot_.scheme())));
    for (const PixelPoint& p : points) {
        painter.drawLine(0, p.y, p.x, p.y);
        painter.drawLine(p.x, plot.height, p.x, p.y);
    }
    painter.restore();
}

void PlotCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void PlotCanvas::notifyCursors()
{
    // The cursors are painted over the picture and are not on the layers, so a repaint is enough
    // and no rebuild is needed.
    update();
    if (cursorsMoved)
        cursorsMoved();
}

void PlotCanvas::mousePressEvent(QMouseEvent* event)
{
    if (plot_.busy())
        return;
    const QPoint at = event->position().toPoint();
    const bool inPlot = plotArea().contains(at.x(), at.y());
    // Tested before the plain left button, so a click with Shift neither picks a cursor nor
    // reaches leftClickBeside.
    const bool pan = event->button() == Qt::MiddleButton ||
                     (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier));
    if (pan) {
        if (inPlot && plot_.paused())
            panFrom_ = at;
    } else if (event->button() == Qt::RightButton) {
        if (!inPlot)
            rightClickBeside();
        else if (plot_.placeCursors())
            notifyCursors();
    } else if (event->button() == Qt::LeftButton) {
        if (!inPlot) {
            leftClickBeside(at);
        } else if (plot_.clickAt(plotPixel(at))) {
            cursorPicked();
            notifyCursors();
        }
    }
}

// While paused the picked cursor follows the pointer over the plot, a button
// held or not; while a pan is dragged the view follows instead.
void PlotCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (plot_.busy())
        return;
    const QPoint at = event->position().toPoint();
    if (panFrom_) {
        const QPoint moved = at - *panFrom_;
        // Moves on with each event, even when panBy returns false, so the next call gets only the
        // distance since this one. The pointer may leave the plot during the drag.
        panFrom_ = at;
        if (plot_.panBy(moved.x(), moved.y()))
            rebuild();
        return;
    }
    const bool inPlot = plotArea().contains(at.x(), at.y());
    pointerMoved(inPlot ? std::optional<PixelPoint>(plotPixel(at)) : std::nullopt);
    if (inPlot && plot_.dragTo(plotPixel(at)))
        notifyCursors();
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // Does not ask whether the plot is busy, so a drag ends even if work began during it.
    if (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)
        panFrom_.reset();
    QWidget::mouseReleaseEvent(event);
}

void PlotCanvas::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The division truncates towards zero: with 120 units to a step, -240 gives -2, while 60 gives
    // 0 and the event is left to the parent.
    const int steps = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    if (plot_.busy() || steps == 0 || !plotArea().contains(at.x(), at.y())) {
        event->ignore();
        return;
    }
    event->accept();
    // Negative steps give the reciprocal factor, so two steps back undo two forward.
    if (plot_.zoomAt(plotPixel(at), std::pow(zoomStep, steps)))
        rebuild();
}

}  // namespace kvx
