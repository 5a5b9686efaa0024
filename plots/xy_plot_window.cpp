#include "plots/xy_plot_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "link/host.h"
#include "plots/multi_plot.h"
#include "plots/plot_frame.h"
#include "plots/plot_setup_dialog.h"
#include "plots/trace_dialog.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/dialogs.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

constexpr int separator = 6;
constexpr int tailEditWidth = 60;
constexpr int tailEditCharacters = 5;

}  // namespace

TXYPlot::TXYPlot(TXYFrame& frame, XyPlot& model, QWidget* parent) : QWidget(parent), frame_(frame), model_(model)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    cell_ = usePlotFont(*this);
}

void TXYPlot::rebuild()
{
    layout_ = xyPlotLayout(width(), height(), cell_);
    model_.setArea(layout_.plot.width, layout_.plot.height);
    layers_.resize(layout_.plot.width, layout_.plot.height, devicePixelRatioF());
    const PlotScheme scheme = visibleScheme(model_.scheme());
    layers_.paintBackground(colourFromBgr(scheme.graph), colourFromBgr(scheme.grid),
                            model_.gridOn() ? pixelsPerDivision : 0, std::nullopt);
    layers_.drawPolyline(model_.curve(), colourFromBgr(visibleCurveColour(model_.colour(), model_.scheme())),
                         model_.lineWidth());
    layers_.compose();
    update();
}

void TXYPlot::apply(const XyTick& tick)
{
    lastTickRegion_ = QRegion();
    if (!tick.sampled || !layers_.valid())
        return;
    const QColor colour = colourFromBgr(visibleCurveColour(model_.colour(), model_.scheme()));
    if (tick.redrawCurve) {
        layers_.clearCurves();
        layers_.drawPolyline(model_.curve(), colour, model_.lineWidth());
        layers_.compose();
        lastTickRegion_ = qtRect(layout_.plot);
    } else if (tick.segment) {
        const QRect dirty = layers_.drawSegment(tick.segment->first, tick.segment->second, colour, model_.lineWidth());
        layers_.compose(dirty);
        lastTickRegion_ = dirty.translated(layout_.plot.left, layout_.plot.top);
    }
    update(lastTickRegion_);
}

void TXYPlot::paintEvent(QPaintEvent* event)
{
    if (ratioChanged(layers_, *this))
        rebuild();
    QPainter painter(this);
    const PlotScheme scheme = paintPlotPicture(painter, event->rect(), model_.scheme(), layers_, layout_.plot);
    if (model_.paused() && model_.hasCursors()) {
        std::vector<PixelPoint> points;
        for (int which = 0; which < 2; ++which) {
            const int c = model_.cursor(which);
            points.push_back(model_.pixelOf(model_.pointValue(c, 1), model_.pointValue(c, 2)));
        }
        drawCursorMarks(painter, layout_.plot, points, colourFromBgr(cursorColour(model_.scheme())));
    }
    painter.setPen(colourFromBgr(scheme.text));
    drawLabels(painter);
    const QRect box = qtRect(layout_.legend);
    painter.fillRect(box, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    if (model_.axisSet(XyPlot::xAxis) && model_.axisSet(XyPlot::yAxis)) {
        const int ascent = QFontMetrics(font()).ascent();
        for (const legend::Header& header : legend::headers) {
            if (header.column < legend::x1 || header.column >= legend::average)
                continue;
            const bool second = header.column == 63 || header.column == 72;
            const bool delta = header.column == 78 || header.column == 87;
            painter.setPen(second ? Qt::blue : delta ? Qt::red : Qt::black);
            painter.drawText(box.left() + header.column * cell_.width, box.top() + ascent, QString::fromLatin1(header.text));
        }
        painter.setPen(Qt::black);
        painter.drawText(box.left(), box.top() + cell_.height + ascent, latin1(model_.legendText()));
    }
}

void TXYPlot::drawLabels(QPainter& painter)
{
    const QRect column = qtRect(layout_.yLabels).adjusted(0, 0, -3, 0);
    const PlotTrace& y = model_.axis(XyPlot::yAxis);
    const PlotTrace& x = model_.axis(XyPlot::xAxis);
    if (model_.axisSet(XyPlot::yAxis)) {
        painter.drawText(column, Qt::AlignRight | Qt::AlignTop, latin1(formatNumber("%6.0f", y.max())));
        painter.drawText(column, Qt::AlignRight | Qt::AlignBottom, latin1(formatNumber("%6.0f", y.min())));
        // The Y label downwards, a character a line, in the middle of the column.
        const std::string label = axisLabel(y.item.label.view());
        const int top = column.center().y() - static_cast<int>(label.size()) * cell_.height / 2;
        for (std::size_t i = 0; i < label.size(); ++i)
            painter.drawText(QRect(column.left(), top + static_cast<int>(i) * cell_.height, 2 * cell_.width, cell_.height),
                             Qt::AlignCenter, QString(QChar::fromLatin1(label[i])));
    }
    if (model_.axisSet(XyPlot::xAxis)) {
        const QRect under(layout_.plot.left, layout_.plot.bottom() + 1, layout_.plot.width + 1, cell_.height);
        painter.drawText(under, Qt::AlignLeft | Qt::AlignTop, latin1(formatNumber("%-6.0f", x.min())));
        painter.drawText(under, Qt::AlignRight | Qt::AlignTop, latin1(formatNumber("%6.0f", x.max())));
        painter.drawText(qtRect(layout_.xLabels), Qt::AlignCenter, latin1(axisLabel(x.item.label.view())));
    }
}

void TXYPlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

PixelPoint TXYPlot::plotPixel(const QPoint& at) const
{
    return {at.x() - layout_.plot.left, at.y() - layout_.plot.top};
}

void TXYPlot::mousePressEvent(QMouseEvent* event)
{
    if (model_.busy())
        return;
    const QPoint at = event->position().toPoint();
    if (!layout_.plot.contains(at.x(), at.y()))
        return;
    const bool changed = event->button() == Qt::RightButton ? model_.placeCursors()
                         : event->button() == Qt::LeftButton ? model_.clickAt(plotPixel(at))
                                                             : false;
    if (changed)
        update();
}

void TXYPlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (layout_.yLabels.contains(at.x(), at.y()) && at.x() < layout_.plot.left)
        frame_.editAxis(XyPlot::yAxis);
    else if (layout_.xLabels.contains(at.x(), at.y()))
        frame_.editAxis(XyPlot::xAxis);
}

void TXYPlot::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!model_.busy() && layout_.plot.contains(at.x(), at.y()) && model_.dragTo(plotPixel(at)))
        update();
}

TXYFrame::TXYFrame(ShellServices& shell, PlotSource& source, QWidget* parent, PlotChoosers choosers)
    : CommandFrame(parent), shell_(shell), model_(shell, source), window_(shell, *this, *this, Slot::XyPlot, &model_.live()),
      choosers_(std::move(choosers))
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setMenus({plotFileMenu(cmdOpen, cmdSave, cmdPrint, cmdExit),
              {QStringLiteral("&Graph"),
               {{cmdPause, QStringLiteral("&Pause")}, {cmdRun, QStringLiteral("&Run")}, {cmdSetup, QStringLiteral("&Setup")}}},
              {QStringLiteral("&Edit"), {{cmdXAxis, QStringLiteral("&X-Axis")}, {cmdYAxis, QStringLiteral("&Y-Axis")}}}});
    setToolbar({{cmdOpen, QStringLiteral(":/editor_open.svg"), QStringLiteral("File Open"), false, 0},
                {cmdSave, QStringLiteral(":/editor_save.svg"), QStringLiteral("File Save"), false, separator},
                {cmdPause, QStringLiteral(":/bmp1032.svg"), QStringLiteral("Pause"), false, 0},
                {cmdRun, QStringLiteral(":/bmp1031.svg"), QStringLiteral("Run"), false, 0},
                {cmdPrint, QStringLiteral(":/bmp1033.svg"), QStringLiteral("Print"), false, separator},
                {cmdTailUp, QStringLiteral(":/editor_increase.svg"), QStringLiteral("Increase"), false, 0},
                {cmdTailDown, QStringLiteral(":/editor_decrease.svg"), QStringLiteral("Decrease"), false, 0}});
    // "Tail Length" and its edit stand before the two buttons.
    QAction* before = nullptr;
    for (QAction* action : toolbar()->actions())
        if (toolbar()->widgetForAction(action) == toolButton(cmdTailUp))
            before = action;
    tail_ = new QLineEdit(toolbar());
    tail_->setFixedWidth(tailEditWidth);
    tail_->setMaxLength(tailEditCharacters);
    tail_->installEventFilter(this);
    toolbar()->insertWidget(before, new QLabel(QStringLiteral("Tail Length "), toolbar()));
    toolbar()->insertWidget(before, tail_);
    auto* gap = new QWidget(toolbar());
    gap->setFixedWidth(separator);
    toolbar()->insertWidget(before, gap);
    connect(tail_, &QLineEdit::returnPressed, this, &TXYFrame::takeTailText);
    const std::pair<const char*, int> keys[] = {{"Esc", cmdExit},          {"Left", cmdCursorLeft},
                                                {"Right", cmdCursorRight}, {"1", cmdCursor1},
                                                {"2", cmdCursor2}};
    for (const auto& [key, command] : keys)
        addAccelerator(QKeySequence(QString::fromLatin1(key)), command);

    client_ = new TXYPlot(*this, model_, this);
    setCentralWidget(client_);
    setWindowIcon(QIcon(QStringLiteral(":/bmp1003.svg")));
    move(0, 0);
    resize(600, 450);
    showTail();
    window_.enter();
    refreshTitle();
    updateCommands();
    client_->setFocus();
    // The ring could not be had ("CANNOT ALLOCATE MEMORY" said so): the window goes.
    if (!model_.live().active())
        QMetaObject::invokeMethod(this, [this] { window_.forceClose(); }, Qt::QueuedConnection);
}

void TXYFrame::refreshTitle()
{
    setCaption(*this, model_.caption());
}

void TXYFrame::updateCommands()
{
    const bool online = model_.online();
    showRunAndPause(*this, cmdRun, cmdPause, online && model_.paused() && model_.runAvailable(),
                    online && !model_.paused());
}

void TXYFrame::showTail()
{
    tail_->setText(QString::number(model_.tailLength()));
}

void TXYFrame::takeTailText()
{
    if (const auto tail = parseTailLength(tail_->text().toStdString()))
        model_.setTailLength(*tail);
    showTail();
    client_->rebuild();
}

bool TXYFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in the edit takes its text, as Enter does, instead of closing the window.
    if (watched == tail_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        takeTailText();
        return true;
    }
    return CommandFrame::eventFilter(watched, event);
}

void TXYFrame::sampleTick()
{
    const XyTick tick = model_.sample(client_->ready() && isVisible() && !isMinimized());
    if (model_.live().closeDue()) {
        window_.closeAfterTick();
        return;
    }
    client_->apply(tick);
    refreshTitle();
}

void TXYFrame::editAxis(int axis)
{
    if (model_.busy())
        return;
    const PollingHold hold(shell_.session());
    std::vector<std::string> shown;
    if (model_.axisSet(1 - axis))
        shown.push_back(model_.axis(1 - axis).item.label.str());
    const bool isNew = !model_.axisSet(axis);
    const std::uint32_t colourBefore = model_.colour();
    const auto showColour = [this](std::uint32_t colour) {
        model_.setColour(colour);
        client_->rebuild();
    };
    TraceDialog dialog(shell_, model_.source(), model_.axis(axis), 0, isNew, shown,
                       axis == XyPlot::xAxis ? QStringLiteral("X-Axis") : QStringLiteral("Y-Axis"), choosers_.colour,
                       showColour, this);
    if (dialog.exec() != QDialog::Accepted) {
        if (model_.colour() != colourBefore)
            showColour(colourBefore);
        return;
    }
    model_.setAxis(axis, dialog.trace());
    client_->rebuild();
}

void TXYFrame::setup()
{
    const PollingHold hold(shell_.session());
    PlotSetupDialog::Values values;
    values.scheme = model_.scheme();
    values.gridOn = model_.gridOn();
    PlotSetupDialog dialog(shell_.host(), PlotSetupKind::XyPlot, values, {}, choosers_.colour, this);
    dialog.exec();
    model_.applySettings(dialog.values().gridOn, dialog.values().scheme);
    client_->rebuild();
}

void TXYFrame::print()
{
    model_.setPrinting(true);
    if (printWithChoice(this, shell_, choosers_, model_.printout()) && !model_.paused())
        model_.reset();
    model_.setPrinting(false);
    client_->rebuild();
}

void TXYFrame::save()
{
    if (isMinimized())
        return;
    const PollingHold hold(shell_.session());
    if (!model_.axisSet(XyPlot::xAxis) || !model_.axisSet(XyPlot::yAxis)) {
        model_.save({});  // says which axis is missing
        return;
    }
    const auto path = choosers_.saveFile(this, "save file", "XYPlot Files|*.XYV|",
                                         (shell_.settings().workingDirectory / "XYPLOT.XYV").string());
    if (path && model_.save(*path))
        client_->rebuild();
}

void TXYFrame::open()
{
    const PollingHold hold(shell_.session());
    const auto path = choosers_.openFile(this, "Open XYV File", "XYPlot files|*.XYV|",
                                         (shell_.settings().workingDirectory / "*.XYV").string());
    if (!path || !model_.load(*path))
        return;
    updateCommands();
    client_->rebuild();
}

void TXYFrame::dispatch(int command)
{
    if (model_.busy())
        return;
    switch (command) {
    case cmdExit: QMainWindow::close(); return;
    case cmdRun: model_.run(); break;
    case cmdPause: model_.pause(); break;
    case cmdSave: save(); return;
    case cmdOpen: open(); return;
    case cmdSetup: setup(); return;
    case cmdPrint: print(); return;
    case cmdXAxis: editAxis(XyPlot::xAxis); return;
    case cmdYAxis: editAxis(XyPlot::yAxis); return;
    case cmdTailUp: model_.setTailLength(model_.tailLength() + 1); showTail(); break;
    case cmdTailDown: model_.setTailLength(model_.tailLength() - 1); showTail(); break;
    case cmdCursor1: model_.chooseCursor(0); return;
    case cmdCursor2: model_.chooseCursor(1); return;
    case cmdCursorLeft: model_.stepCursor(-1); break;
    case cmdCursorRight: model_.stepCursor(1); break;
    default: return;
    }
    updateCommands();
    client_->rebuild();
}

void TXYFrame::closeEvent(QCloseEvent* event)
{
    if (!plotCloseGoesAhead(window_, model_.live(), model_.paused())) {
        event->ignore();
        return;
    }
    event->accept();
    if (QWidget* source = parentWidget())
        source->raise();
}

}  // namespace kvx
