/*
 * Paints a plot's printout onto a page and runs the printer choice around it. printWithChoice lets
 * a chooser set up the printer, then printPlot opens the document and hands a painter to
 * paintPrintout. That measures the painter's font, asks printoutLayout for the rectangles and
 * draws from back to front: title, white plot area, grid, curves with cursor marks, frame, labels,
 * legend. Grid, curves and cursors are given in source pixels and go through printedPoint, so they
 * share one scale. The font has to be set on the painter first, because the layout depends on it.
 */
#include "plots/plot_print.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

#include "link/host.h"
#include "plots/plot_qt.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/dialogs.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

// Curve widths are given for a screen of this density; paintPrintout divides the printer's dpi by
// it to scale the pens.
constexpr int screenDpi = 96;

QPoint at(PixelPoint point)
{
    return {point.x, point.y};
}

// The grid lines are computed in source pixels and then mapped with printedPoint, so they keep
// their place relative to the curves at any printer resolution.
void drawGrid(QPainter& painter, const PlotPrintout& printout, const PrintoutLayout& layout, int penWidth)
{
    painter.setPen(QPen(Qt::gray, penWidth, Qt::DotLine));
    for (const int x : verticalGridLines(printout.sourceWidth, printout.gridSpacing)) {
        const QPoint top = at(printedPoint(printout, layout, {x, 0}));
        painter.drawLine(top, QPoint(top.x(), layout.plot.bottom()));
    }
    for (const int y : horizontalGridLines(printout.sourceHeight)) {
        const QPoint left = at(printedPoint(printout, layout, {0, y}));
        painter.drawLine(left, QPoint(layout.plot.right(), left.y()));
    }
}

void drawCurves(QPainter& painter, const PlotPrintout& printout, const PrintoutLayout& layout, double penScale)
{
    painter.setRenderHint(QPainter::Antialiasing);
    for (const PrintCurve& curve : printout.curves) {
        QPen pen(colourFromBgr(curve.colour), std::max(1.0, curve.width * penScale));
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        // A run is drawn as its own polyline, so the gap between two runs stays open; a run of one
        // point draws nothing.
        for (const auto& run : curve.runs) {
            QPolygon polygon;
            for (const PixelPoint& p : run)
                polygon << at(printedPoint(printout, layout, p));
            if (polygon.size() > 1)
                painter.drawPolyline(polygon);
        }
    }
    painter.setPen(QPen(colourFromBgr(printout.cursorColour), std::max(1.0, penScale)));
    for (const PixelPoint& cursor : printout.cursors) {
        const QPoint p = at(printedPoint(printout, layout, cursor));
        // The mark is two lines, from the left edge and from the bottom edge, that meet at the
        // cursor's point.
        painter.drawLine(QPoint(layout.plot.left, p.y()), p);
        painter.drawLine(QPoint(p.x(), layout.plot.bottom()), p);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void drawLabels(QPainter& painter, const PlotPrintout& printout, const PrintoutLayout& layout,
                const QFontMetrics& metrics)
{
    painter.setPen(Qt::black);
    // One blank's width keeps the right-aligned range labels off the plot's frame.
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    const QRect column(layout.plot.left - layout.labelWidth, layout.plot.top, layout.labelWidth - gap,
                       layout.plot.height);
    painter.drawText(column, Qt::AlignRight | Qt::AlignTop, latin1(printout.topLabel));
    painter.drawText(column, Qt::AlignRight | Qt::AlignBottom, latin1(printout.bottomLabel));
    const QRect under(layout.plot.left, layout.plot.bottom(), layout.plot.width, layout.lineHeight);
    painter.drawText(under, Qt::AlignLeft | Qt::AlignTop, latin1(printout.leftUnder));
    painter.drawText(under, Qt::AlignRight | Qt::AlignTop, latin1(printout.rightUnder));
    const PixelRect& time = layout.timeText;
    painter.drawText(QRect(time.left, time.top, time.width, time.height), Qt::AlignHCenter | Qt::AlignTop,
                     latin1(printout.timeText));
}

// The legend in the font, made smaller when its longest line would pass the page's width.
void drawLegend(QPainter& painter, const PlotPrintout& printout, const PrintoutLayout& layout, double penScale)
{
    std::size_t longest = printout.legendHeader.size();
    for (const PrintLegendRow& row : printout.legend)
        longest = std::max(longest, row.text.size());
    for (const std::string& note : printout.notes)
        longest = std::max(longest, note.size());
    QFont font = painter.font();
    // The width is estimated as the longest line's length times the width of an x, which fits a
    // fixed-width font. With 100 characters of 60 pixels and a legend 4500 wide, 6000 are needed
    // and a 10 point font becomes 7.5 points.
    const int needed = QFontMetrics(font, painter.device()).horizontalAdvance(QLatin1Char('x')) * static_cast<int>(longest);
    // A font sized in pixels reports a point size of -1 and keeps its size.
    if (needed > layout.legend.width && font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * layout.legend.width / needed);
    painter.save();
    painter.setFont(font);
    // Measured again after the shrinking, so that the swatch columns match the characters as
    // drawn.
    const QFontMetrics metrics(font, painter.device());
    const int charWidth = metrics.horizontalAdvance(QLatin1Char('x'));
    int y = layout.legend.top;
    // The pen is set to black for every line because the swatch of the row before leaves its own
    // colour. The step down is the layout's line height, even with a smaller font, so the rows
    // fill the block printoutLayout reserved.
    const auto line = [&](const std::string& s) {
        painter.setPen(Qt::black);
        painter.drawText(layout.legend.left, y + metrics.ascent(), latin1(s));
        y += layout.lineHeight;
    };
    if (!printout.legendHeader.empty())
        line(printout.legendHeader);
    for (const PrintLegendRow& row : printout.legend) {
        // Taken before line() moves y on to the next row.
        const int middle = y + layout.lineHeight / 2;
        line(row.text);
        painter.setPen(QPen(colourFromBgr(row.colour), std::max(1.0, row.width * penScale)));
        painter.drawLine(layout.legend.left + printout.swatchFrom * charWidth, middle,
                         layout.legend.left + printout.swatchTo * charWidth, middle);
    }
    for (const std::string& note : printout.notes)
        line(note);
    painter.restore();
}

}  // namespace

bool printPlot(QPrinter& printer, const QFont& font, const PlotPrintout& printout)
{
    printer.setDocName(QStringLiteral("Parameters"));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(font);
    paintPrintout(painter, printout, printer.pageLayout().paintRectPixels(printer.resolution()), printer.resolution());
    return painter.end();
}

// Only the width and height of page are used: the layout counts from the painter's origin, which
// on a printer is by default the corner of the printable area.
void paintPrintout(QPainter& painter, const PlotPrintout& printout, const QRect& page, int dpi)
{
    const QFontMetrics metrics(painter.font(), painter.device());
    const PrintoutLayout layout = printoutLayout(printout, page.width(), page.height(), dpi, metrics.lineSpacing(),
                                                 metrics.horizontalAdvance(QLatin1Char('x')));
    // At 600 dpi this is 6.25, so a curve of width 2 gets a pen of 12.5 pixels.
    const double penScale = static_cast<double>(dpi) / screenDpi;

    painter.setPen(Qt::black);
    painter.drawText(layout.title.left, layout.title.top + metrics.ascent(), latin1(printout.title));
    const QRect plot(layout.plot.left, layout.plot.top, layout.plot.width, layout.plot.height);
    painter.fillRect(plot, Qt::white);
    // The grid takes half that scale cut to a whole number, 3 at 600 dpi, and at least 1.
    if (printout.grid)
        drawGrid(painter, printout, layout, std::max(1, static_cast<int>(penScale / 2)));
    painter.save();
    // The clip keeps curves and thick pens inside the plot with one pixel to spare; restore()
    // lifts it again, since the labels and the legend lie outside.
    painter.setClipRect(plot.adjusted(-1, -1, 1, 1));
    drawCurves(painter, printout, layout, penScale);
    painter.restore();
    painter.setPen(QPen(Qt::black, std::max(1.0, penScale)));
    painter.drawRect(plot);
    drawLabels(painter, printout, layout, metrics);
    drawLegend(painter, printout, layout, penScale);
}

bool printWithChoice(QWidget* owner, ShellServices& shell, const PlotChoosers& choosers, const PlotPrintout& printout)
{
    // The hold lasts until the function returns, so it covers the printing as well as the dialog.
    const PollingHold hold(shell.session());
    QPrinter printer;
    if (!choosers.printer || !choosers.printer(owner, printer))
        return false;
    shell.host().waitCursor(true);
    const bool printed = printPlot(printer, printerFont(shell.settings().printerFont.name, shell.settings().printerFont.size), printout);
    shell.host().waitCursor(false);
    return printed;
}

PlotChoosers PlotChoosers::standard()
{
    PlotChoosers choosers;
    choosers.openFile = [](QWidget* owner, const std::string& title, const std::string& filter,
                           const std::string& initial) -> std::optional<std::string> {
        const auto chosen = chooseOpenFile(owner, QString::fromStdString(title), filter, QString::fromStdString(initial));
        return chosen ? std::optional<std::string>(chosen->toStdString()) : std::nullopt;
    };
    choosers.saveFile = [](QWidget* owner, const std::string& title, const std::string& filter,
                           const std::string& initial) -> std::optional<std::string> {
        const auto chosen = chooseSaveFile(owner, QString::fromStdString(title), filter, QString::fromStdString(initial));
        return chosen ? std::optional<std::string>(chosen->toStdString()) : std::nullopt;
    };
    choosers.colour = [](QWidget* owner, std::uint32_t colour) { return chooseColour(owner, colour); };
    choosers.printer = [](QWidget* owner, QPrinter& printer) { return choosePrinter(owner, printer); };
    return choosers;
}

}  // namespace kvx
