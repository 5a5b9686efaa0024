/*
 * Draws the etched frame and the raised strip entirely from filled rectangles, which leaves the
 * painter's pen alone. Both functions normalize the rectangle first, so one with negative width or
 * height is drawn too.
 */
#include "ui/etched_frame.h"

#include <QColor>
#include <QPainter>
#include <QRect>

namespace kvx {
namespace {

// The outline of the rectangle from (left, top) to (right, bottom), both corners
// inclusive, one pixel wide.
void outline(QPainter& painter, int left, int top, int right, int bottom, const QColor& colour)
{
    // Both corners count: from 2 to 5 is 4 pixels, hence the + 1.
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    painter.fillRect(QRect(left, top, width, 1), colour);
    painter.fillRect(QRect(left, bottom, width, 1), colour);
    painter.fillRect(QRect(left, top, 1, height), colour);
    painter.fillRect(QRect(right, top, 1, height), colour);
}

}  // namespace

void drawEtchedFrame(QPainter& painter, const QRect& rect)
{
    const QRect r = rect.normalized();
    if (r.width() < 2 || r.height() < 2)
        return;
    // For a 10 by 10 rectangle at 0 the white outline runs from 0 to 8 and the black one from 1 to
    // 9. Black comes second and wins where they cross.
    outline(painter, r.left(), r.top(), r.right() - 1, r.bottom() - 1, Qt::white);
    outline(painter, r.left() + 1, r.top() + 1, r.right(), r.bottom(), Qt::black);
}

void drawRaisedStrip(QPainter& painter, const QRect& rect, const QColor& face)
{
    const QRect r = rect.normalized();
    painter.fillRect(r, face);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::white);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Qt::darkGray);
}

}  // namespace kvx
