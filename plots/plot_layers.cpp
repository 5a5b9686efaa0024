#include "plots/plot_layers.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvx {

namespace {

QImage layer(int width, int height, qreal ratio, QImage::Format format)
{
    const int w = std::max(1, static_cast<int>(std::ceil((width + 1) * ratio)));
    const int h = std::max(1, static_cast<int>(std::ceil((height + 1) * ratio)));
    QImage image(w, h, format);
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

void PlotLayers::resize(int width, int height, qreal ratio)
{
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    ratio_ = ratio > 0 ? ratio : 1.0;
    scrolled_ = 0;
    background_ = layer(width_, height_, ratio_, QImage::Format_RGB32);
    curves_ = layer(width_, height_, ratio_, QImage::Format_ARGB32_Premultiplied);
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
    curves_.fill(Qt::transparent);
    scrolled_ = 0;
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
    const int w = curves_.width();
    const int h = curves_.height();
    if (shift >= w) {
        curves_.fill(Qt::transparent);
        return;
    }
    const std::size_t pixelBytes = 4;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(curves_.scanLine(y));
        std::memmove(row, row + shift, static_cast<std::size_t>(w - shift) * pixelBytes);
        std::fill(row + (w - shift), row + w, 0u);
    }
}

QRect PlotLayers::drawSegment(PixelPoint from, PixelPoint to, QColor colour, int width)
{
    if (!valid())
        return {};
    QPainter painter(&curves_);
    painter.setRenderHint(QPainter::Antialiasing, ratio_ > 1.0);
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
    QPainter painter(&curves_);
    painter.setRenderHint(QPainter::Antialiasing, ratio_ > 1.0);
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
    painter.drawImage(QPoint(0, 0), curves_);
}

}  // namespace kvx
