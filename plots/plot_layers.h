// The off-screen layers a plot draws on, at the screen's device pixel ratio so
// that grid and curves stay crisp on a HiDPI screen: the background (graph
// colour and grid), the curves (transparent where nothing is drawn) and the
// picture shown, composed from the two. A tick draws its new segment on the
// curve layer and composes only the rectangle it touched. The curve layer is
// twice as wide as the plot, with the picture at an offset in it: scrolling
// moves the offset; only when the picture reaches the layer's end is it moved
// back to the start, once in a plot's width of scrolling.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <optional>
#include <vector>

#include "plots/plot_axis.h"

namespace kvx {

class PlotLayers {
public:
    // Layers of (width + 1) x (height + 1) logical pixels at `ratio` device pixels each.
    void resize(int width, int height, qreal ratio);
    bool valid() const { return !shown_.isNull(); }
    int width() const { return width_; }
    int height() const { return height_; }
    qreal ratio() const { return ratio_; }

    // The graph colour with, when `spacing` > 0, dotted vertical lines every
    // `spacing` pixels (at most 50) and dotted horizontal lines at the quarters;
    // `zeroLine`: a solid line at that height instead.
    void paintBackground(QColor graph, QColor grid, int spacing, std::optional<int> zeroLine);
    void clearCurves();
    // The curves move left by `pixels`; the strip uncovered on the right is cleared.
    void scroll(int pixels);
    // Draws on the curve layer; returns the rectangle touched (logical pixels).
    QRect drawSegment(PixelPoint from, PixelPoint to, QColor colour, int width);
    QRect drawPolyline(const std::vector<PixelPoint>& points, QColor colour, int width);
    // The shown picture = background with the curves over it, in `area` (all when empty).
    void compose(const QRect& area = QRect());

    const QImage& shown() const { return shown_; }
    const QImage& background() const { return background_; }

private:
    QRect bounds() const { return QRect(0, 0, width_ + 1, height_ + 1); }
    // The painter of the curves as they stand on the screen: from the
    // picture's offset, kept within its edges. It stays on the layer from
    // one segment to the next; what changes the layer otherwise ends it first.
    QPainter& curvePainter();
    void endCurvePainter();
    void clearColumns(int from, int count);

    int width_ = 0;
    int height_ = 0;
    qreal ratio_ = 1.0;
    double scrolled_ = 0;  // logical pixels scrolled, for fractional ratios
    int start_ = 0;        // the curve layer's device column shown at the plot's left edge
    QImage background_;
    QImage curves_;
    QImage shown_;
    // Last, so that it ends before the layer it paints on goes.
    QPainter curvePainter_;
    int painterStart_ = -1;  // the offset its transform and clip were set for
};

}  // namespace kvx
