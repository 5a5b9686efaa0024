#include "plots/plot_frame.h"

#include <QAction>
#include <QFontMetrics>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

#include "plots/plot_layers.h"
#include "services/live_screen.h"
#include "ui/dialogs.h"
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

PopupSpec plotFileMenu(int open, int save, int print, int exit)
{
    return {QStringLiteral("&File"),
            {{open, QStringLiteral("&Open")},
             {save, QStringLiteral("&Save")},
             {print, QStringLiteral("&Print")},
             {exit, QStringLiteral("E&xit")}}};
}

PlotScheme paintPlotPicture(QPainter& painter, const QRect& exposed, const PlotScheme& scheme,
                            const PlotLayers& layers, const PixelRect& plot)
{
    const PlotScheme shown = visibleScheme(scheme);
    painter.fillRect(exposed, colourFromBgr(shown.background));
    if (layers.valid())
        painter.drawImage(QPoint(plot.left, plot.top), layers.shown());
    return shown;
}

bool ratioChanged(const PlotLayers& layers, const QWidget& widget)
{
    return layers.valid() && layers.ratio() != widget.devicePixelRatioF();
}

bool plotCloseGoesAhead(ScreenWindow& window, LiveScreen& live, bool paused)
{
    if (paused)
        live.stop();
    return window.closeGoesAhead();
}

}  // namespace kvx
