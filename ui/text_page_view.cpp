#include "ui/text_page_view.h"

#include <QFontMetrics>
#include <QPainter>

namespace kvx {

namespace {

QColor qtColour(PageColour colour)
{
    return QColor::fromRgb(static_cast<QRgb>(colour));
}

}  // namespace

TextPageView::TextPageView(const TextPage& page, const QFont& font, QWidget* parent) : QWidget(parent), page_(page)
{
    setFont(font);
    setAutoFillBackground(false);
}

QSize TextPageView::cellSize() const
{
    const QFontMetrics metrics(font());
    return {std::max(metrics.horizontalAdvance('M'), 1), std::max(metrics.height(), 1)};
}

QSize TextPageView::sizeHint() const
{
    const QSize cell = cellSize();
    return {cell.width() * page_.columns(), cell.height() * page_.rows()};
}

int TextPageView::rowTop(int row) const
{
    return row * cellSize().height();
}

void TextPageView::refresh()
{
    if (page_.changed())
        update();
}

void TextPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    const QSize cell = cellSize();
    const int ascent = QFontMetrics(font()).ascent();
    painter.fillRect(rect(), Qt::white);
    for (int row = 0; row < page_.rows(); ++row)
        for (int column = 0; column < page_.columns(); ++column) {
            const PageCell& c = page_.cell(column, row);
            const QRect box(column * cell.width(), rowTop(row), cell.width(), cell.height());
            if (c.background != PageColour::White)
                painter.fillRect(box, qtColour(c.background));
            if (c.character != ' ') {
                painter.setPen(qtColour(c.foreground));
                painter.drawText(box.x(), box.y() + ascent, QString(QChar::fromLatin1(c.character)));
            }
        }
    page_.markPainted();
}

}  // namespace kvx
