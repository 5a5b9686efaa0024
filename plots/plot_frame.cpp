#include "plots/plot_frame.h"

#include <QAction>
#include <QFontMetrics>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

#include "services/live_screen.h"
#include "ui/command_frame.h"
#include "ui/screen_font.h"
#include "ui/screen_window.h"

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
    if (window.windowTitle() != text)
        window.setWindowTitle(text);
}

void showRunAndPause(CommandFrame& frame, int run, int pause, bool runnable, bool pausable)
{
    for (const auto& [command, enabled] : {std::pair{run, runnable}, std::pair{pause, pausable}}) {
        if (QAction* item = frame.menuAction(command))
            item->setEnabled(enabled);
        if (QToolButton* button = frame.toolButton(command)) {
            button->setEnabled(enabled);
            button->setChecked(!enabled);
        }
    }
}

void drawCursorMarks(QPainter& painter, const PixelRect& plot, const std::vector<PixelPoint>& points, QColor colour)
{
    painter.save();
    painter.translate(plot.left, plot.top);
    painter.setClipRect(0, 0, plot.width + 1, plot.height + 1);
    painter.setPen(colour);
    for (const PixelPoint& p : points) {
        painter.drawLine(0, p.y, p.x, p.y);
        painter.drawLine(p.x, plot.height, p.x, p.y);
    }
    painter.restore();
}

bool plotCloseGoesAhead(ScreenWindow& window, LiveScreen& live, bool paused)
{
    if (paused)
        live.stop();
    return window.closeGoesAhead();
}

}  // namespace kvx
