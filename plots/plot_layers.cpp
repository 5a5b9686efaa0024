#include "plots/plot_layers.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvx {

namespace {

// `across` layers side by side of (width + 1) x (height + 1) logical pixels.
QImage layer(int width, int height, qreal ratio, QImage::Format format, int across = 1)
{
    const int w = std::max(1, static_cast<int>(std::ceil((width + 1) * ratio)));
    const int h = std::max(1, static_cast<int>(std::ceil((height + 1) * ratio)));
    QImage image(across * w, h, format);
    image.setDevicePixelRatio(ratio);
    return image;
}

QPen curvePen(QColor colour, int width)
{
    QPen pen(colour, std::max(width, 1));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

QPainter& PlotLayers::curvePainter()
{
    if (!curvePainter_.isActive()) {
        curvePainter_.begin(&curves_);
        curvePainter_.setRenderHint(QPainter::Antialiasing, ratio_ > 1.0);
        painterStart_ = -1;
    }
    if (painterStart_ != start_) {
        // The picture at its offset, and nothing drawn past its edges.
        curvePainter_.resetTransform();
        curvePainter_.translate(start_ / ratio_, 0);
        curvePainter_.setClipRect(QRectF(0, 0, shown_.width() / ratio_, shown_.height() / ratio_));
        painterStart_ = start_;
    }
    return curvePainter_;
}

void PlotLayers::endCurvePainter()
{
    if (curvePainter_.isActive())
        curvePainter_.end();
}

void PlotLayers::clearColumns(int from, int count)
{
    for (int y = 0; y < curves_.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(curves_.scanLine(y));
        std::fill(row + from, row + from + count, 0u);
    }
}

void PlotLayers::resize(int width, int height, qreal ratio)
{
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    ratio_ = ratio > 0 ? ratio : 1.0;
    scrolled_ = 0;
    start_ = 0;
    endCurvePainter();
    background_ = layer(width_, height_, ratio_, QImage::Format_RGB32);
    // Twice the picture's width, so that the picture can move along it.
    curves_ = layer(width_, height_, ratio_, QImage::Format_ARGB32_Premultiplied, 2);
    shown_ = layer(width_, height_, ratio_, QImage::Format_RGB32);
    background_.fill(Qt::white);
    curves_.fill(Qt::transparent);
    shown_.fill(Qt::white);
}

void PlotLayers::paintBackground(QColor graph, QColor grid, int spacing, std::optional<int> zeroLine)
{
    if (!valid())
        return;
    background_.fill(graph);
    QPainter painter(&background_);
    if (spacing > 0) {
        painter.setPen(QPen(grid, 1, Qt::DotLine));
        for (const int x : verticalGridLines(width_, spacing))
            painter.drawLine(x, 0, x, height_);
        for (const int y : horizontalGridLines(height_))
            painter.drawLine(0, y, width_, y);
    } else if (zeroLine) {
        painter.setPen(QPen(grid, 1));
        painter.drawLine(0, *zeroLine, width_, *zeroLine);
    }
}

void PlotLayers::clearCurves()
{
    endCurvePainter();
    curves_.fill(Qt::transparent);
    scrolled_ = 0;
    start_ = 0;
}

void PlotLayers::scroll(int pixels)
{
    if (pixels <= 0 || !valid())
        return;
    // Device pixels moved: the change in the rounded total, so fractional
    // ratios do not drift against the logical coordinates.
    const int before = static_cast<int>(std::lround(scrolled_ * ratio_));
    scrolled_ += pixels;
    const int shift = static_cast<int>(std::lround(scrolled_ * ratio_)) - before;
    const int w = shown_.width();
    if (shift >= w) {
        endCurvePainter();
        curves_.fill(Qt::transparent);
        start_ = 0;
        return;
    }
    if (start_ + shift + w > curves_.width()) {
        // The picture reached the layer's end: what stays of it goes back to the start.
        endCurvePainter();
        const std::size_t kept = static_cast<std::size_t>(w - shift) * sizeof(std::uint32_t);
        for (int y = 0; y < curves_.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(curves_.scanLine(y));
            std::memmove(row, row + start_ + shift, kept);
        }
        start_ = 0;
        clearColumns(w - shift, curves_.width() - (w - shift));  // in on the right, and beyond
        return;
    }
    // Nothing is drawn right of the picture, so the columns that come in are empty.
    start_ += shift;
}

QRect PlotLayers::drawSegment(PixelPoint from, PixelPoint to, QColor colour, int width)
{
    if (!valid())
        return {};
    QPainter& painter = curvePainter();
    painter.setPen(curvePen(colour, width));
    painter.drawLine(from.x, from.y, to.x, to.y);
    const int pad = width + 1;
    return QRect(QPoint(std::min(from.x, to.x), std::min(from.y, to.y)),
                 QPoint(std::max(from.x, to.x), std::max(from.y, to.y)))
        .adjusted(-pad, -pad, pad, pad)
        .intersected(bounds());
}

QRect PlotLayers::drawPolyline(const std::vector<PixelPoint>& points, QColor colour, int width)
{
    if (!valid() || points.empty())
        return {};
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const PixelPoint& p : points)
        polygon << QPoint(p.x, p.y);
    QPainter& painter = curvePainter();
    painter.setPen(curvePen(colour, width));
    if (polygon.size() == 1)
        painter.drawPoint(polygon.front());
    else
        painter.drawPolyline(polygon);
    const int pad = width + 1;
    return polygon.boundingRect().adjusted(-pad, -pad, pad, pad).intersected(bounds());
}

void PlotLayers::compose(const QRect& area)
{
    if (!valid())
        return;
    const QRect target = area.isEmpty() ? bounds() : area.intersected(bounds());
    QPainter painter(&shown_);
    // Whole layers drawn at the origin under a clip: the ratio is taken the same way for all three.
    painter.setClipRect(target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), background_);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPointF(0, 0), curves_, QRectF(start_, 0, shown_.width(), shown_.height()));
}

}  // namespace kvx
