/*
 * Draws a table's curve on one printer page from a plain snapshot, so the live model is not
 * touched. Lengths come from the printer's resolution and the font's size on that device, and a
 * single plot rectangle anchors grid, curve, labels and titles. Fill, grid and frame go down
 * first, then the curve clipped to the plot, then the text around it.
 */
#include "tables/table_printout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>

#include <algorithm>
#include <cstdio>

#include "tables/table_builder.h"
#include "ui/dialogs.h"

namespace kvx {

namespace {

constexpr int screenDpi = 96;
constexpr int screenGridSpacing = 50;
constexpr int maxDecimals = 10;

// With a precision of zero or more the format must contain a "*", which takes it as an extra int
// before the value; with the default -1 it must not. "%5.*f" with 2.5 and precision 2 gives "
// 2.50".
QString text(const char* format, double value, int precision = -1)
{
    char buffer[64];
    if (precision >= 0)
        std::snprintf(buffer, sizeof buffer, format, precision, value);
    else
        std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

// Paper is white: a text colour chosen for a screen background that is white
// on paper prints black.
QColor inkOf(std::uint32_t bgr)
{
    // The mask ignores the top byte, so just the three colour channels decide.
    return (bgr & 0xFFFFFFu) == 0xFFFFFFu ? QColor(Qt::black) : colourFromBgr(bgr);
}

}  // namespace

bool printTable(QPrinter& printer, const QFont& font, const TablePrintout& p)
{
    printer.setDocName(QStringLiteral("Parameters"));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const TableColours colours = tableColours(p.colours);
    const int dpi = std::max(printer.resolution(), 1);
    const QRect page = printer.pageLayout().paintRectPixels(dpi).translated(-printer.pageLayout().paintRectPixels(dpi).topLeft());
    painter.setFont(font);
    // Measured on the printer, not the screen: at printer resolution, screen metrics would make
    // every text box too small.
    const QFontMetrics metrics(painter.font(), painter.device());
    const int cw = std::max(metrics.averageCharWidth(), 1);
    const int ch = std::max(metrics.height(), 1);
    const int margin = dpi / 2;

    painter.setPen(Qt::black);
    painter.drawText(QRect(margin, margin, page.width() - 2 * margin, 2 * ch), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(p.title));

    // The plot keeps the proportions it had on the screen, within half the page.
    const int left = margin + 10 * cw;
    const int width = std::max(page.width() - margin - left, 1);
    const double aspect = p.plotWidth > 0 && p.plotHeight > 0 ? double(p.plotHeight) / p.plotWidth : 0.6;
    // A 600 by 300 screen plot has aspect 0.5, so a width of 4000 gives height 2000, cut to 1800
    // on a page 3600 high.
    const int height = std::clamp(static_cast<int>(width * aspect), 4 * ch, page.height() / 2);
    const QRect plot(left, margin + 4 * ch, width, height);

    painter.fillRect(plot, colourFromBgr(colours.graph));
    if (p.gridOn) {
        painter.setPen(QPen(colourFromBgr(colours.grid), 0, Qt::DotLine));
        const int columns = std::max(1, p.plotWidth / screenGridSpacing);
        for (int i = 0; i <= columns; ++i) {
            // Multiplying before dividing keeps rounding from adding up, and width - 1 puts the
            // last line exactly on the right edge.
            const int x = plot.left() + i * (plot.width() - 1) / columns;
            painter.drawLine(x, plot.top(), x, plot.bottom());
        }
        for (int i = 0; i <= 4; ++i) {
            const int y = plot.top() + i * (plot.height() - 1) / 4;
            painter.drawLine(plot.left(), y, plot.right(), y);
        }
    }
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(plot);

    // The curve: entry i at i / N of the width; values outside the range at its edges.
    const double range = double(p.valueMax) - p.valueMin;
    const int n = std::max(p.pointCount, 1);
    QPainterPath curve;
    for (std::size_t i = 0; i < p.values.size(); ++i) {
        // Shares count down from the top: with a range of 0 to 10, the value 7.5 lies at 0.25. An
        // empty or inverted range gives a flat line at the top instead of a division by zero.
        const double share = range > 0 ? std::clamp((double(p.valueMax) - p.values[i]) / range, 0.0, 1.0) : 0.0;
        const QPointF point(plot.left() + double(i) * plot.width() / n, plot.top() + share * (plot.height() - 1));
        if (i == 0)
            curve.moveTo(point);
        else
            curve.lineTo(point);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The width is in screen pixels at 96 dpi: 2 becomes 12 at 600 dpi. The minimum of 1 matters
    // below 96 dpi, where width 1 would round to 0.
    painter.setPen(QPen(colourFromBgr(p.lineColour), std::max(1, p.lineWidth * dpi / screenDpi), Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    // Keeps a thick pen from spilling over the frame when values sit at the edges; it must be
    // lifted again before the labels, which lie outside the plot.
    painter.setClipRect(plot);
    painter.drawPath(curve);
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Value range at the left, the times under the grid lines, the axis titles.
    painter.setPen(inkOf(colours.text));
    // Must not be negative, since text() would then leave out the argument that "*" needs.
    const int decimals = std::clamp(p.decimals, 0, maxDecimals);
    const QRect labels(margin, 0, left - margin - cw / 2, ch);
    painter.drawText(labels.translated(0, plot.top() - ch / 2), Qt::AlignRight | Qt::AlignVCenter,
                     text("%5.*f", p.valueMax, decimals));
    painter.drawText(labels.translated(0, plot.bottom() - ch / 2), Qt::AlignRight | Qt::AlignVCenter,
                     text("%5.*f", p.valueMin, decimals));
    // Same formula as the grid, so each time stands under its line; the times are printed even
    // with the grid off.
    const int columns = std::max(1, p.plotWidth / screenGridSpacing);
    for (int i = 0; i <= columns; ++i) {
        const int x = plot.left() + i * (plot.width() - 1) / columns;
        painter.drawText(QPoint(x, plot.bottom() + ch), text("%-5.1f", p.timeSpan * i / columns));
    }
    painter.drawText(QRect(plot.left(), plot.bottom() + ch + ch / 2, plot.width(), ch), Qt::AlignCenter,
                     QStringLiteral("time (s)"));
    painter.save();
    // After the quarter turn the x axis runs up the page, hence a box as wide as the plot is high.
    painter.translate(margin + ch / 2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-plot.height() / 2, -ch, plot.height(), ch), Qt::AlignCenter,
                     QString::fromStdString(p.valueTitle));
    painter.restore();
    return painter.end();
}

}  // namespace kvx
