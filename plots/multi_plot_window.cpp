#include "plots/multi_plot_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include <algorithm>

#include "link/host.h"
#include "plots/plot_frame.h"
#include "plots/plot_setup_dialog.h"
#include "plots/trace_dialog.h"
#include "plots/trigger_dialog.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/dialogs.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

constexpr int separator = 6;
constexpr QSize initialSize(600, 450);
// Characters the legend needs past its "Avg" column for the average itself,
// and the client's margins either side of the legend in pixels.
constexpr int averageWidth = 12;
constexpr int legendMargins = 2 * 5;

}  // namespace

TPlot::TPlot(TMultiPlot& frame, MultiPlot& model, QWidget* parent) : QWidget(parent), frame_(frame), model_(model)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    cell_ = usePlotFont(*this);
}

void TPlot::rebuild()
{
    layout_ = multiPlotLayout(width(), height(), cell_, model_.traceCount());
    if (!model_.setArea(layout_.plot.width, layout_.plot.height)) {
        // The ring could not grow and the box has said so; the window closes
        // once this paint or resize is over.
        QMetaObject::invokeMethod(&frame_, [frame = &frame_] { frame->closeForMemory(); }, Qt::QueuedConnection);
        return;
    }
    layers_.resize(layout_.plot.width, layout_.plot.height, devicePixelRatioF());
    const PlotScheme scheme = visibleScheme(model_.scheme());
    std::optional<int> zero;
    const int selected = model_.selected();
    if (!model_.gridOn() && selected >= 0) {
        const PlotTrace& trace = model_.chart().trace(selected);
        if (trace.max() >= 0 && trace.min() <= 0)
            zero = model_.chart().yOf(selected, 0.0f);
    }
    layers_.paintBackground(colourFromBgr(scheme.graph), colourFromBgr(scheme.grid),
                            model_.gridOn() ? pixelsPerDivision : 0, zero);
    drawCurves();
    layers_.compose();
    composePending_ = false;
    update();
}

void TPlot::drawCurves()
{
    layers_.clearCurves();
    const StripChart& chart = model_.chart();
    for (int i = 0; i < chart.traceCount(); ++i) {
        const QColor colour = colourFromBgr(visibleCurveColour(chart.trace(i).colour, model_.scheme()));
        for (const auto& run : chart.curve(i))
            layers_.drawPolyline(run, colour, chart.trace(i).width);
    }
}

QRect TPlot::legendValues() const
{
    return QRect(layout_.legend.left + legend::value * cell_.width, layout_.legend.top + cell_.height,
                 8 * cell_.width, model_.traceCount() * cell_.height + cell_.height / 2);
}

void TPlot::apply(const PlotTick& tick)
{
    lastTickRegion_ = QRegion();
    if (!tick.sampled || !layers_.valid())
        return;
    const QPoint origin(layout_.plot.left, layout_.plot.top);
    if (tick.redraw) {
        drawCurves();
    } else {
        layers_.scroll(tick.step.scroll);
        QRect dirty;
        const StripChart& chart = model_.chart();
        for (int s = 0; s < tick.step.segmentCount; ++s) {
            const CurveSegment& segment = tick.step.segments[static_cast<std::size_t>(s)];
            const PlotTrace& trace = chart.trace(segment.trace);
            dirty |= layers_.drawSegment(segment.from, segment.to,
                                         colourFromBgr(visibleCurveColour(trace.colour, model_.scheme())), trace.width);
        }
        if (tick.show && !tick.step.scroll && !composePending_) {
            layers_.compose(dirty);
            lastTickRegion_ += dirty.translated(origin);
        }
    }
    // What is not shown now (the trigger holds the display) is composed whole when it is.
    composePending_ = composePending_ || tick.redraw || tick.step.scroll > 0 || !tick.show;
    if (tick.show && composePending_) {
        layers_.compose();
        composePending_ = false;
        lastTickRegion_ += qtRect(layout_.plot);
    }
    lastTickRegion_ += legendValues();
    update(lastTickRegion_);
}

void TPlot::paintEvent(QPaintEvent* event)
{
    if (ratioChanged(layers_, *this))
        rebuild();
    QPainter painter(this);
    const PlotScheme scheme = paintPlotPicture(painter, event->rect(), model_.scheme(), layers_, layout_.plot);
    painter.setPen(colourFromBgr(scheme.text));
    if (const auto labels = model_.yLabels()) {
        const QRect column(0, layout_.plot.top, layout_.plot.left - 2, layout_.plot.height + 1);
        painter.drawText(column, Qt::AlignRight | Qt::AlignTop, latin1(labels->first));
        painter.drawText(column, Qt::AlignRight | Qt::AlignBottom, latin1(labels->second));
    }
    painter.drawText(qtRect(layout_.timeStrip), Qt::AlignHCenter | Qt::AlignVCenter,
                     latin1(timeScaleText(model_.secondsPerDivision())));
    if (model_.paused())
        drawCursors(painter);
    drawLegend(painter);
}

void TPlot::drawCursors(QPainter& painter)
{
    const StripChart& chart = model_.chart();
    std::vector<PixelPoint> points;
    for (int i = 0; i < chart.traceCount(); ++i)
        if (chart.hasCursors(i))
            for (int which = 0; which < 2; ++which)
                points.push_back(chart.samplePoint(i, chart.cursorSample(i, which)));
    drawCursorMarks(painter, layout_.plot, points, colourFromBgr(cursorColour(model_.scheme())));
}

void TPlot::drawLegend(QPainter& painter)
{
    const QRect box = qtRect(layout_.legend);
    painter.fillRect(box, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const int ascent = QFontMetrics(font()).ascent();
    const auto textAt = [&](int row, int column, const std::string& text, QColor colour) {
        painter.setPen(colour);
        painter.drawText(box.left() + column * cell_.width, box.top() + row * cell_.height + ascent, latin1(text));
    };
    for (const legend::Header& header : legend::headers) {
        const bool second = header.column == 63 || header.column == 72;
        const bool delta = header.column == 78 || header.column == 87;
        textAt(0, header.column, header.text, second ? Qt::blue : delta ? Qt::red : Qt::black);
    }
    const StripChart& chart = model_.chart();
    for (int i = 0; i < chart.traceCount(); ++i) {
        const int row = i + 1;
        const int top = box.top() + row * cell_.height;
        if (i == model_.selected())
            painter.fillRect(box.left() + legend::label * cell_.width, top, legend::selectedWidth * cell_.width,
                             cell_.height, Qt::black);
        const MultiPlot::LegendRow text = model_.legendRow(i);
        textAt(row, legend::label, text.label, i == model_.selected() ? Qt::white : Qt::black);
        textAt(row, legend::value, text.value, Qt::black);
        const PlotTrace& trace = chart.trace(i);
        painter.setPen(QPen(colourFromBgr(visibleCurveColour(trace.colour, model_.scheme())), trace.width));
        const int middle = top + cell_.height / 2;
        painter.drawLine(box.left() + legend::colour * cell_.width, middle, box.left() + legend::colourEnd * cell_.width,
                         middle);
        textAt(row, legend::x1, text.x1, Qt::black);
        textAt(row, legend::y1, text.y1, Qt::black);
        textAt(row, legend::x2, text.x2, Qt::blue);
        textAt(row, legend::y2, text.y2, Qt::blue);
        textAt(row, legend::dx, text.dx, Qt::red);
        textAt(row, legend::dy, text.dy, Qt::red);
        textAt(row, legend::average, text.average, Qt::black);
    }
}

void TPlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

int TPlot::legendRowAt(int y) const
{
    if (y < layout_.legend.top)
        return -1;
    return (y - layout_.legend.top) / cell_.height - 1;
}

void TPlot::mousePressEvent(QMouseEvent* event)
{
    if (model_.busy())
        return;
    const QPoint at = event->position().toPoint();
    const bool inPlot = layout_.plot.contains(at.x(), at.y());
    if (event->button() == Qt::RightButton) {
        if (!inPlot)
            frame_.dispatch(TMultiPlot::cmdSetup);
        else if (model_.placeCursors())
            update();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (at.y() >= layout_.legend.top) {
        model_.select(legendRowAt(at.y()));
        rebuild();
        return;
    }
    if (inPlot && model_.clickAt(at.x() - layout_.plot.left)) {
        const StripChart& chart = model_.chart();
        const PixelPoint p = chart.samplePoint(model_.selected(), chart.cursorSample(model_.selected(), model_.pickedCursor()));
        QCursor::setPos(mapToGlobal(QPoint(p.x + layout_.plot.left, p.y + layout_.plot.top)));
        update();
    }
}

void TPlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && at.y() >= layout_.legend.top) {
        const int row = legendRowAt(at.y());
        if (row >= 0 && row < model_.traceCount())
            frame_.editTrace(row);
    }
}

// While paused the picked cursor follows the pointer over the plot, a button held or not.
void TPlot::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (model_.busy() || !layout_.plot.contains(at.x(), at.y()))
        return;
    if (model_.dragTo(at.x() - layout_.plot.left))
        update();
}

TMultiPlot::TMultiPlot(ShellServices& shell, PlotSource& source, QWidget* parent, PlotChoosers choosers)
    : CommandFrame(parent), shell_(shell), model_(shell, source), window_(shell, *this, *this, Slot::MultiPlot, &model_.live()),
      choosers_(std::move(choosers))
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setMenus({plotFileMenu(cmdOpen, cmdSave, cmdPrint, cmdExit),
              {QStringLiteral("&Graph"),
               {{cmdTrigger, QStringLiteral("&Trigger Setup")},
                {cmdAddItem, QStringLiteral("&Add Item")},
                {cmdDeleteItem, QStringLiteral("&Delete Item")},
                {cmdPause, QStringLiteral("&Pause")},
                {cmdRun, QStringLiteral("&Run")},
                {cmdSetup, QStringLiteral("&Setup")}}},
              {QStringLiteral("&Line"), {{cmdEditLine, QStringLiteral("&Edit Line")}}}});
    setToolbar({{cmdOpen, QStringLiteral(":/editor_open.svg"), QStringLiteral("File Open"), false, 0},
                {cmdSave, QStringLiteral(":/editor_save.svg"), QStringLiteral("File Save"), false, separator},
                {cmdAddItem, QStringLiteral(":/bmp1030.svg"), QStringLiteral("Add Item"), false, 0},
                {cmdDeleteItem, QStringLiteral(":/bmp1034.svg"), QStringLiteral("Delete Item"), false, separator},
                {cmdPause, QStringLiteral(":/bmp1032.svg"), QStringLiteral("Pause"), false, 0},
                {cmdRun, QStringLiteral(":/bmp1031.svg"), QStringLiteral("Run"), false, separator},
                {cmdTrigger, QStringLiteral(":/bmp1068.svg"), QStringLiteral("Trigger Setup"), false, separator},
                {cmdSetup, QStringLiteral(":/bmp1065.svg"), QStringLiteral("Graph Setup"), false, 0},
                {cmdPrint, QStringLiteral(":/bmp1033.svg"), QStringLiteral("Print"), false, 0}});
    const std::pair<const char*, int> keys[] = {
        {"Esc", cmdExit},      {"Down", cmdNextTrace}, {"Up", cmdPreviousTrace}, {"Left", cmdCursorLeft},
        {"Right", cmdCursorRight}, {"1", cmdCursor1},  {"2", cmdCursor2},        {"Space", cmdPlaceCursors},
        {"P", cmdPause},       {"Shift+P", cmdPause},  {"R", cmdRun},            {"Shift+R", cmdRun}};
    for (const auto& [key, command] : keys)
        addAccelerator(QKeySequence(QString::fromLatin1(key)), command);

    client_ = new TPlot(*this, model_, this);
    setCentralWidget(client_);
    setWindowIcon(QIcon(QStringLiteral(":/bmp1003.svg")));
    move(0, 0);
    // Wide enough for the legend's last column in the plot font, so no readout is cut.
    const int legendWidth = (legend::average + averageWidth) * client_->cell().width + legendMargins;
    resize(std::max(initialSize.width(), legendWidth), initialSize.height());
    window_.enter();
    refreshTitle();
    updateCommands();
    client_->setFocus();
}

void TMultiPlot::refreshTitle()
{
    setCaption(*this, model_.caption());
}

void TMultiPlot::updateCommands()
{
    const bool online = model_.online();
    showRunAndPause(*this, cmdRun, cmdPause, online && model_.paused() && model_.runAvailable(),
                    online && !model_.paused());
    // A loaded file whose traces cannot be read again takes the Run button away.
    for (QAction* action : toolbar()->actions())
        if (toolbar()->widgetForAction(action) == toolButton(cmdRun))
            action->setVisible(model_.runAvailable());
}

void TMultiPlot::sampleTick()
{
    const PlotTick tick = model_.sample(client_->ready() && isVisible() && !isMinimized());
    if (model_.live().closeDue()) {
        window_.closeAfterTick();
        return;
    }
    client_->apply(tick);
    refreshTitle();
}

std::vector<std::string> TMultiPlot::labelsExcept(int trace) const
{
    std::vector<std::string> labels;
    for (int i = 0; i < model_.traceCount(); ++i)
        if (i != trace)
            labels.push_back(model_.chart().trace(i).item.label.str());
    return labels;
}

void TMultiPlot::editTrace(int trace)
{
    if (model_.busy() || trace < 0 || trace >= model_.traceCount())
        return;
    const PollingHold hold(shell_.session());
    const std::uint32_t colourBefore = model_.chart().trace(trace).colour;
    const auto showColour = [this, trace](std::uint32_t colour) {
        model_.setTraceColour(trace, colour);
        client_->rebuild();
    };
    TraceDialog dialog(shell_, model_.source(), model_.chart().trace(trace), trace, false, labelsExcept(trace),
                       QStringLiteral("Edit Line"), choosers_.colour, showColour, this);
    if (dialog.exec() != QDialog::Accepted) {
        if (model_.chart().trace(trace).colour != colourBefore)
            showColour(colourBefore);
        return;
    }
    model_.replaceTrace(trace, dialog.trace());
    model_.writeRangesBack();
    client_->rebuild();
}

void TMultiPlot::addItem()
{
    if (!model_.online() || model_.traceCount() >= maxPlotTraces)
        return;
    const PollingHold hold(shell_.session());
    const int slot = model_.traceCount();
    TraceDialog dialog(shell_, model_.source(), PlotTrace{}, slot, true, labelsExcept(-1), QStringLiteral("Add Item"),
                       choosers_.colour, {}, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    model_.addTrace(dialog.trace());
    model_.writeRangesBack();
    client_->rebuild();
}

void TMultiPlot::deleteItem()
{
    const int selected = model_.selected();
    if (selected < 0 || selected >= model_.traceCount())
        return;
    const PollingHold hold(shell_.session());
    const std::string question =
        "Are you sure you want to delete the '" + model_.chart().trace(selected).item.label.str() + "' line?";
    if (shell_.host().ask(question, "delete line", Buttons::YesNo, Icon::Question) != Answer::Yes)
        return;
    model_.deleteSelected();
    client_->rebuild();
}

void TMultiPlot::setup()
{
    const PollingHold hold(shell_.session());
    PlotSetupDialog::Values values;
    values.scheme = model_.scheme();
    values.secondsPerDivision = model_.secondsPerDivision();
    values.gridOn = model_.gridOn();
    PlotSetupDialog dialog(shell_.host(), PlotSetupKind::MultiPlot, values, {}, choosers_.colour, this);
    dialog.exec();
    const PlotSetupDialog::Values chosen = dialog.values();
    model_.applySettings(chosen.secondsPerDivision, chosen.gridOn, chosen.scheme);
    if (!model_.live().active())
        return closeForMemory();
    client_->rebuild();
}

void TMultiPlot::triggerSetup()
{
    const PollingHold hold(shell_.session());
    TriggerDialog dialog(model_.trigger(), model_.source(), shell_.session().identity.typeCode, this);
    if (dialog.exec() == QDialog::Accepted) {
        model_.triggerChanged();
        client_->rebuild();
    }
}

void TMultiPlot::print()
{
    model_.setPrinting(true);
    if (printWithChoice(this, shell_, choosers_, model_.printout()) && !model_.paused())
        model_.reset();
    model_.setPrinting(false);
    client_->rebuild();
}

void TMultiPlot::save()
{
    if (isMinimized())
        return;
    const PollingHold hold(shell_.session());
    const auto path = choosers_.saveFile(this, "save file", "MultiPlot Files|*.MPV|",
                                         (shell_.settings().workingDirectory / "MULTIPLT.MPV").string());
    if (path && model_.save(*path)) {
        updateCommands();
        refreshTitle();
        client_->rebuild();
    }
}

void TMultiPlot::open()
{
    const PollingHold hold(shell_.session());
    const auto path = choosers_.openFile(this, "Open MPV File", "MultiPlot files|*.MPV|",
                                         (shell_.settings().workingDirectory / "*.MPV").string());
    if (!path)
        return;
    const bool loaded = model_.load(*path);
    if (!model_.live().active())
        return closeForMemory();
    if (loaded) {
        updateCommands();
        refreshTitle();
        client_->rebuild();
    }
}

void TMultiPlot::closeForMemory()
{
    window_.forceClose();
}

void TMultiPlot::dispatch(int command)
{
    if (model_.busy())
        return;
    switch (command) {
    case cmdExit: QMainWindow::close(); return;
    case cmdRun: model_.run(); break;
    case cmdPause: model_.pause(); break;
    case cmdDeleteItem: deleteItem(); return;
    case cmdSave: save(); return;
    case cmdOpen: open(); return;
    case cmdSetup: setup(); return;
    case cmdAddItem: addItem(); return;
    case cmdEditLine: editTrace(model_.selected()); return;
    case cmdTrigger: triggerSetup(); return;
    case cmdPrint: print(); return;
    case cmdNextTrace: model_.selectNext(); break;
    case cmdPreviousTrace: model_.selectPrevious(); break;
    case cmdCursor1: model_.chooseCursor(0); return;
    case cmdCursor2: model_.chooseCursor(1); return;
    case cmdCursorLeft: model_.stepCursor(-1); break;
    case cmdCursorRight: model_.stepCursor(1); break;
    case cmdPlaceCursors: model_.placeCursors(); break;
    default: return;
    }
    updateCommands();
    client_->rebuild();
}

void TMultiPlot::closeEvent(QCloseEvent* event)
{
    if (!plotCloseGoesAhead(window_, model_.live(), model_.paused())) {
        event->ignore();
        return;
    }
    model_.giveBackSelection();
    event->accept();
    if (QWidget* source = parentWidget())
        source->raise();
}

}  // namespace kvx
