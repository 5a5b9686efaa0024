/*
 * Draws a grid of characters and works out which pixels need drawing again. The constructor
 * measures one cell and copies the page; refresh() compares the page with that copy and schedules
 * the differing rectangles, and Qt later calls paintEvent for them. Painting reads the live page,
 * not the copy. The page is held by reference, so it must outlive the widget.
 */
#include "ui/changed_cells_view.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace kvx {

ChangedCellsView::ChangedCellsView(const TextPage& page, const QFont& font, QWidget* parent)
    : QWidget(parent), page_(page)
{
    setFont(font);
    // Qt no longer clears the background, so paintEvent has to cover its whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QFontMetrics metrics(font);
    // At least one pixel each way, because paintEvent divides by both.
    cell_ = {std::max(metrics.horizontalAdvance('M'), 1), std::max(metrics.height(), 1)};
    ascent_ = metrics.ascent();
    // The first cell is just a filler; the loops overwrite it row by row, so column 5 of row 2 on
    // an 80-column page lands at 165.
    shown_.assign(static_cast<std::size_t>(page_.columns()) * static_cast<std::size_t>(page_.rows()), page_.cell(0, 0));
    for (int row = 0; row < page_.rows(); ++row)
        for (int column = 0; column < page_.columns(); ++column)
            shown_[static_cast<std::size_t>(row * page_.columns() + column)] = page_.cell(column, row);
}

QSize ChangedCellsView::cellSize() const
{
    return cell_;
}

QSize ChangedCellsView::sizeHint() const
{
    return {cell_.width() * page_.columns(), cell_.height() * page_.rows()};
}

QRegion ChangedCellsView::refresh()
{
    if (!page_.changed())
        return {};
    QRegion region;
    // Spans include their last column: 3 to 5 with cells 8 wide gives x 24 and width 24.
    for (const ChangedSpan& span : takeChangedSpans(page_, shown_))
        region += QRect(span.first * cell_.width(), span.row * cell_.height(),
                        (span.last - span.first + 1) * cell_.width(), cell_.height());
    page_.markPainted();
    if (!region.isEmpty())
        update(region);
    return region;
}

void ChangedCellsView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = event->rect();
    // Fills what lies beyond the grid too, when the widget is larger than the page.
    painter.fillRect(area, palette().window());
    const int firstRow = std::max(0, area.top() / cell_.height());
    // QRect's bottom is the last row of pixels inside, so 47 with cells 16 high gives row 2.
    const int lastRow = std::min(page_.rows() - 1, area.bottom() / cell_.height());
    const int firstColumn = std::max(0, area.left() / cell_.width());
    const int lastColumn = std::min(page_.columns() - 1, area.right() / cell_.width());
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const PageCell& c = page_.cell(column, row);
            const QRect box(column * cell_.width(), row * cell_.height(), cell_.width(), cell_.height());
            painter.fillRect(box, QColor::fromRgb(static_cast<QRgb>(c.background)));
            if (c.character != ' ') {
                painter.setPen(QColor::fromRgb(static_cast<QRgb>(c.foreground)));
                // drawText takes the baseline, hence the ascent added to the cell's top.
                painter.drawText(box.x(), box.y() + ascent_, QString(QChar::fromLatin1(c.character)));
            }
        }
}

}  // namespace kvx
