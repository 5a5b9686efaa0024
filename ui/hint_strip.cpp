/*
 * Watches the followed buttons through an event filter and keeps the text and place of one hint at
 * a time. Entering or leaving a button changes that state through show(), which only asks for a
 * repaint; the hint appears once the panel's own painting calls paint().
 */
#include "ui/hint_strip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace kvx {

namespace {

constexpr int stripHeight = 18;
constexpr int minimumLeft = 3;

}  // namespace

HintStrip::HintStrip(QWidget& panel) : QObject(&panel), panel_(panel) {}

void HintStrip::follow(QToolButton& button, const QString& hint)
{
    // Following a button again replaces its hint, and Qt keeps a single installation of the same
    // filter.
    hints_[&button] = hint;
    button.installEventFilter(this);
}

void HintStrip::show(const QString& text, int x)
{
    text_ = text;
    x_ = std::max(x, minimumLeft);
    // The full width is repainted because the previous hint may have stood elsewhere.
    panel_.update(0, 0, panel_.width(), stripHeight);
}

void HintStrip::paint(QPainter& painter) const
{
    if (text_.isEmpty())
        return;
    painter.setFont(QFont());
    const QFontMetrics metrics(painter.font());
    // The 4 leaves two pixels beside the text on either side, as it starts at x_ + 2.
    painter.fillRect(QRect(x_, 0, metrics.horizontalAdvance(text_) + 4, stripHeight - 1), Qt::white);
    painter.setPen(panel_.palette().color(QPalette::ToolTipText));
    painter.drawText(x_ + 2, metrics.ascent() + 1, text_);
}

bool HintStrip::eventFilter(QObject* watched, QEvent* event)
{
    const auto found = hints_.find(watched);
    if (found != hints_.end()) {
        if (event->type() == QEvent::Enter) {
            const auto* button = static_cast<const QWidget*>(watched);
            show(found->second, button->mapTo(button->window(), QPoint(0, 0)).x());
        } else if (event->type() == QEvent::Leave) {
            show({}, 0);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kvx
