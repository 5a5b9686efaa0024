/*
 * Converts the plots' texts and rectangles to Qt's types and sets a plot window's font and
 * caption.
 */
#include "plots/plot_qt.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

#include "ui/screen_font.h"

namespace kvx {

QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QRect qtRect(const PixelRect& rect)
{
    return QRect(rect.left, rect.top, rect.width + 1, rect.height + 1);
}

CharCell usePlotFont(QWidget& widget)
{
    widget.setFont(plotFont(&widget));
    const QFontMetrics metrics(widget.font());
    return {std::max(metrics.horizontalAdvance(QLatin1Char('M')), 1), std::max(metrics.height(), 1)};
}

void setCaption(QWidget& window, const std::string& caption)
{
    const QString text = latin1(caption);
    // Ticks come here through PlotScreen::refreshTitle, so the window is touched only when the
    // caption has changed.
    if (window.windowTitle() != text)
        window.setWindowTitle(text);
}

}  // namespace kvx
