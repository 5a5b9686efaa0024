/*
 * Paints the legend box through a borrowed painter, turning rows and character columns into pixels
 * by the cell size. Construction fills the whole box, so it comes before the rows are drawn.
 * headers() and readouts() both go through text(), which skips what the exposed region does not
 * reach. For a selected row invert() has to come before the text, or its black fill covers it.
 */
#include "plots/plot_legend_painter.h"

#include <QFontMetrics>
#include <QPainter>

#include "plots/plot_qt.h"

namespace kvx {

namespace {

QColor inkColour(legend::Ink ink)
{
    switch (ink) {
    case legend::Ink::Second: return Qt::blue;
    case legend::Ink::Difference: return Qt::red;
    case legend::Ink::Black: break;
    }
    return Qt::black;
}

}  // namespace

LegendPainter::LegendPainter(QPainter& painter, const QRect& box, CharCell cell, const QRegion& exposed)
    : painter_(painter), box_(box), cell_(cell), exposed_(exposed), ascent_(QFontMetrics(painter.font()).ascent())
{
    painter_.fillRect(box_, Qt::white);
    painter_.setPen(Qt::black);
    // A one-pixel outline extends a pixel past the rectangle's right and bottom, so it is shrunk
    // to stay inside the box.
    painter_.drawRect(box_.adjusted(0, 0, -1, -1));
}

void LegendPainter::headers(bool readoutsOnly)
{
    for (const legend::Header& header : legend::headers)
        if (!readoutsOnly || legend::isReadoutHeader(header))
            text(0, header.column, header.text, inkColour(header.ink));
}

bool LegendPainter::rowExposed(int row) const
{
    return exposed_.intersects(QRect(box_.left(), box_.top() + row * cell_.height, box_.width(), cell_.height));
}

void LegendPainter::text(int row, int column, const std::string& text, QColor colour)
{
    if (text.empty())
        return;
    // Where the text can reach: a character of the font may be a little wider than its cell.
    const QRect reach(box_.left() + column * cell_.width, box_.top() + row * cell_.height,
                      static_cast<int>(text.size() + 1) * (cell_.width + 1), cell_.height);
    if (!exposed_.intersects(reach))
        return;
    painter_.setPen(colour);
    // drawText() takes the baseline, so the ascent, measured once from the font set at
    // construction, is added to the row's top.
    painter_.drawText(box_.left() + column * cell_.width, box_.top() + row * cell_.height + ascent_, latin1(text));
}

void LegendPainter::readouts(int row, const legend::Readouts& readouts)
{
    for (const legend::ReadoutColumn& column : legend::readoutColumns)
        text(row, column.column, readouts.*column.text, inkColour(column.ink));
}

void LegendPainter::invert(int row, int column, int width)
{
    painter_.fillRect(box_.left() + column * cell_.width, box_.top() + row * cell_.height, width * cell_.width,
                      cell_.height, Qt::black);
}

void LegendPainter::swatch(int row, int from, int to, QColor colour, int width)
{
    painter_.setPen(QPen(colour, width));
    // With cells 16 high, row 2 gives 32 + 8 = 40 pixels below the box's top.
    const int middle = box_.top() + row * cell_.height + cell_.height / 2;
    painter_.drawLine(box_.left() + from * cell_.width, middle, box_.left() + to * cell_.width, middle);
}

}  // namespace kvx
