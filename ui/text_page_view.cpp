/*
 * Shows a text page cell by cell. After the page changes, the owner calls refresh, which compares
 * it with the cells last scheduled and asks Qt to repaint only the differing spans; paintEvent
 * later draws from the page itself. The view keeps a reference, so the page must outlive it.
 */
#include "ui/text_page_view.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace kvx {

TextPageView::TextPageView(const TextPage& page, const QFont& font, QWidget* parent)
    : TextPageView(page, font, parent, Look{})
{
}

TextPageView::TextPageView(const TextPage& page, const QFont& font, QWidget* parent, Look look)
    : QWidget(parent), page_(page), painter_(font), look_(std::move(look))
{
    setFont(font);
    // Qt then skips erasing the background, so paintEvent has to fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The first paint shows the whole page; changes are counted from here.
    takeChangedSpans(page_, shown_);
    page_.markPainted();
}

QSize TextPageView::sizeHint() const
{
    const QSize cell = cellSize();
    return {cell.width() * page_.columns(), cell.height() * page_.rows()};
}

int TextPageView::rowTop(int row) const
{
    return look_.origin.y() + row * cellSize().height();
}

QRegion TextPageView::refresh()
{
    if (!page_.changed())
        return {};
    const QSize cell = cellSize();
    QRegion region;
    // A span's last column is inclusive, hence the + 1: columns 3 to 5 are three cells wide.
    for (const ChangedSpan& span : takeChangedSpans(page_, shown_))
        region += QRect(look_.origin.x() + span.first * cell.width(), rowTop(span.row),
                        (span.last - span.first + 1) * cell.width(), cell.height());
    page_.markPainted();
    if (!region.isEmpty())
        update(region);
    return region;
}

void TextPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, look_.fill);
    paintBeneath(painter, area);
    const QSize cell = cellSize();
    const int firstColumn = std::max(0, (area.left() - look_.origin.x()) / cell.width());
    const int lastColumn = std::min(page_.columns() - 1, (area.right() - look_.origin.x()) / cell.width());
    // Each row is tested against the area rather than computed from it, since a subclass may
    // override rowTop and space the rows differently.
    for (int row = 0; row < page_.rows(); ++row) {
        const int top = rowTop(row);
        if (top > area.bottom() || top + cell.height() <= area.top())
            continue;
        painter_.drawRow(painter, page_, row, firstColumn, lastColumn, look_.origin.x(), top, look_.showThrough);
    }
}

}  // namespace kvx
