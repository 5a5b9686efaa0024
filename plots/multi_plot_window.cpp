/*
 * Puts the multi-plot model on the screen and turns menus, keys and mouse into calls on it. TPlot
 * is the canvas: rebuild lays out the area and redraws it whole after a change of traces,
 * selection or settings, while apply draws what a tick brought. TMultiPlot is the frame: it passes
 * ticks from the model to the canvas and opens the dialogs. Frame and canvas work on the same
 * model, so its handlers change the model first and rebuild the canvas afterwards.
 */
#include "plots/multi_plot_window.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "link/host.h"
#include "plots/plot_qt.h"
#include "plots/plot_legend_painter.h"
#include "plots/trace_dialog.h"
#include "plots/trigger_dialog.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/dialogs.h"

namespace kvx {

namespace {

constexpr int separator = 6;
constexpr QSize initialSize(600, 450);

}  // namespace

TPlot::TPlot(TMultiPlot& frame, MultiPlot& model, FrameClock& frames, QWidget* parent)
    : PlotCanvas(model, frames, parent), frame_(frame), model_(model)
{
}

void TPlot::rebuild()
{
    // The layout depends on the number of traces, so adding or deleting one needs a rebuild, not
    // just a repaint. It comes first because the model takes its plot area from it.
    layout_ = multiPlotLayout(width(), height(), cell_, model_.traceCount());
    if (!model_.setArea(layout_.plot.width, layout_.plot.height)) {
        // The ring could not grow and the box has said so; the window closes
        // once this paint or resize is over.
        frame_.closeForMemory();
        return;
    }
    std::optional<int> zero;
    const int selected = model_.selected();
    // Without a grid, a zero line is asked for if the selected trace's range includes 0: a range
    // of -10 to 50 gets one, 10 to 50 does not.
    if (!model_.gridOn() && selected >= 0) {
        const PlotTrace& trace = model_.chart().trace(selected);
        if (trace.max() >= 0 && trace.min() <= 0)
            zero = model_.chart().yOf(selected, 0.0f);
    }
    resetLayers(model_.gridOn() ? pixelsPerDivision : 0, zero);
    drawCurves();
    layers_.compose();
    shownWhole();
    // Forgets the texts on show, so that the next comparison reports each row that has a value.
    valuesShown_.clear();
    update();
}

void TPlot::drawCurves()
{
    // The loop draws each curve from the whole recording, so the old ones have to go first.
    layers_.clearCurves();
    const StripChart& chart = model_.chart();
    for (int i = 0; i < chart.traceCount(); ++i)
        drawTrace(chart.curve(i), chart.trace(i));
}

QRect TPlot::legendValue(int trace) const
{
    // Row 0 holds the headers, hence trace + 1. Eight cells leave room for one character more than
    // the usual seven, as in -12345.6.
    return QRect(layout_.legend.left + legend::value * cell_.width, layout_.legend.top + (trace + 1) * cell_.height,
                 8 * cell_.width, cell_.height);
}

void TPlot::apply(const PlotTick& tick)
{
    // A tick without a sample has no new row to draw. Without valid layers there is nothing to
    // draw on; the sample is in the chart all the same, and rebuild draws from there.
    if (!tick.sampled || !layers_.valid())
        return;
    // Set when the trigger fired. The recording began anew, so drawing just the latest step would
    // leave the old curves standing.
    if (tick.redraw) {
        drawCurves();
        drawn(QRect(), true, tick.show);
    } else {
        drawn(drawStep(tick.step, model_.chart()), tick.step.scroll > 0, tick.show);
    }
}

// The legend rows whose value changed since they were last repainted.
QRegion TPlot::changedBesidePlot()
{
    QRegion changed;
    // After a rebuild the list is empty and is filled with empty strings here, which differ from
    // the text of a trace that has samples. It also follows a changed number of traces.
    valuesShown_.resize(static_cast<std::size_t>(model_.traceCount()));
    for (int i = 0; i < model_.traceCount(); ++i) {
        std::string value = model_.valueText(i);
        // Texts are compared, not numbers: 12.51 and 12.54 both read 12.5, so going from one to
        // the other costs no repaint.
        if (value == valuesShown_[static_cast<std::size_t>(i)])
            continue;
        valuesShown_[static_cast<std::size_t>(i)] = std::move(value);
        changed += legendValue(i);
    }
    return changed;
}

// Text the paint does not reach is not laid out: a tick repaints a few pixels
// of curve and the legend values that changed.
void TPlot::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The region is kept, not just its bounding rectangle: a strip of curve and one legend value
    // far apart have a common rectangle that takes in much of what lies between, and the tests
    // below would pass needlessly.
    const QRegion& exposed = event->region();
    const PlotScheme scheme = paintPicture(painter, event->rect());
    painter.setPen(colourFromBgr(scheme.text));
    const QRect range(0, layout_.plot.top, layout_.plot.left - 2, layout_.plot.height + 1);
    if (exposed.intersects(range))
        if (const auto labels = model_.yLabels())
            drawRange(painter, range, labels->first, labels->second);
    if (exposed.intersects(qtRect(layout_.timeStrip)))
        painter.drawText(qtRect(layout_.timeStrip), Qt::AlignHCenter | Qt::AlignVCenter,
                         latin1(timeScaleText(model_.shownSecondsPerDivision())));
    // Comes after the picture so that the cursors lie over the curves.
    drawCursors(painter);
    if (exposed.intersects(qtRect(layout_.legend)))
        drawLegend(painter, exposed);
}

void TPlot::drawLegend(QPainter& painter, const QRegion& exposed)
{
    LegendPainter legend(painter, qtRect(layout_.legend), cell_, exposed);
    legend.headers(false);
    const StripChart& chart = model_.chart();
    for (int i = 0; i < chart.traceCount(); ++i) {
        const int row = i + 1;
        // Asked before legendRow, which formats the texts and works out the cursor readings.
        if (!legend.rowExposed(row))
            continue;
        const bool selected = i == model_.selected();
        // The row is marked before its label is written, and the label then turns white to stand
        // out.
        if (selected)
            legend.invert(row, legend::label, legend::selectedWidth);
        const MultiPlot::LegendRow text = model_.legendRow(i);
        legend.text(row, legend::label, text.label, selected ? Qt::white : Qt::black);
        legend.text(row, legend::value, text.value, Qt::black);
        const PlotTrace& trace = chart.trace(i);
        legend.swatch(row, legend::colour, legend::colourEnd, traceColour(trace), trace.width);
        legend.readouts(row, text);
        legend.text(row, legend::average, text.average, Qt::black);
    }
}

int TPlot::legendRowAt(int y) const
{
    if (y < layout_.legend.top)
        return -1;
    // The header row gives -1: with the legend at 300 and cells 16 high, y = 310 gives -1 and y =
    // 320 gives 0. There is no upper bound, so the result can lie beyond the last trace and
    // callers must allow for that.
    return (y - layout_.legend.top) / cell_.height - 1;
}

void TPlot::rightClickBeside()
{
    // Sent as a command, the same one the Setup menu item and button carry.
    frame_.dispatch(TMultiPlot::cmdSetup);
}

void TPlot::leftClickBeside(QPoint at)
{
    if (at.y() < layout_.legend.top)
        return;
    // A click on the headers or below the last trace gives an index that select ignores, so the
    // selection stays. The rebuild is needed because the zero line, the range labels and the
    // marked row follow the selection.
    model_.select(legendRowAt(at.y()));
    rebuild();
}

// The pointer goes onto the curve where the picked cursor now stands.
void TPlot::cursorPicked()
{
    // The model's point is relative to the plot area. Adding the plot's corner makes it relative
    // to the widget, and mapToGlobal gives the screen position that QCursor expects.
    if (const auto p = model_.pickedCursorPoint())
        QCursor::setPos(mapToGlobal(QPoint(p->x + layout_.plot.left, p->y + layout_.plot.top)));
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

// Builds the frame from tables: the plot's own commands come first, then the tuning entries are
// appended to the Graph menu, the toolbar and the keys. The canvas is made in the body, before
// finish, because the opening width depends on its cell size: 600 pixels, or more if the legend
// needs it.
TMultiPlot::TMultiPlot(ShellServices& shell, PlotSource& source, QWidget* parent, PlotChoosers choosers)
    : PlotFrame(shell, source, parent, Slot::MultiPlot, std::move(choosers),
                {"Open MPV File", "MultiPlot files|*.MPV|", "*.MPV", "MultiPlot Files|*.MPV|", "MULTIPLT.MPV"})
{
    std::vector<MenuItemSpec> graph = {{cmdTrigger, QStringLiteral("&Trigger Setup")},
                                       {cmdAddItem, QStringLiteral("&Add Item")},
                                       {cmdDeleteItem, QStringLiteral("&Delete Item")},
                                       {cmdPause, QStringLiteral("&Pause")},
                                       {cmdRun, QStringLiteral("&Run")},
                                       {cmdSetup, QStringLiteral("&Setup")}};
    const auto tuningItems = PlotTuning::graphItems(true);
    graph.insert(graph.end(), tuningItems.begin(), tuningItems.end());
    std::vector<ButtonSpec> buttons = {
        plotButton(PlotButton::Open, cmdOpen),
        plotButton(PlotButton::Save, cmdSave, separator),
        {cmdAddItem, QStringLiteral(":/bmp1030.svg"), QStringLiteral("Add Item"), false, 0},
        {cmdDeleteItem, QStringLiteral(":/bmp1034.svg"), QStringLiteral("Delete Item"), false, separator},
        plotButton(PlotButton::Pause, cmdPause),
        plotButton(PlotButton::Run, cmdRun, separator),
        {cmdTrigger, QStringLiteral(":/bmp1068.svg"), QStringLiteral("Trigger Setup"), false, separator},
        {cmdSetup, QStringLiteral(":/bmp1065.svg"), QStringLiteral("Graph Setup"), false, 0},
        plotButton(PlotButton::Print, cmdPrint, separator)};
    const auto tuningButtons = PlotTuning::buttons(true);
    buttons.insert(buttons.end(), tuningButtons.begin(), tuningButtons.end());
    // P and R are listed with and without Shift, as these are separate key combinations.
    std::vector<PlotKey> keys = {{"Down", cmdNextTrace}, {"Up", cmdPreviousTrace}, {"Space", cmdPlaceCursors},
                                 {"P", cmdPause},        {"Shift+P", cmdPause},    {"R", cmdRun},
                                 {"Shift+R", cmdRun}};
    const auto tuningKeys = PlotTuning::keys(true);
    keys.insert(keys.end(), tuningKeys.begin(), tuningKeys.end());
    setUpPlotFrame(*this,
                   {plotFileMenu(cmdOpen, cmdSave, cmdPrint, cmdExit), {QStringLiteral("&Graph"), graph},
                    {QStringLiteral("&Line"), {{cmdEditLine, QStringLiteral("&Edit Line")}}}},
                   buttons, cmdExit, keys);
    client_ = new TPlot(*this, model_, shell_.frames(), this);
    // Wide enough for the legend's last readout in the plot font.
    finish(*client_, std::max(initialSize.width(), legendClientWidth(legend::multiPlotColumns, client_->cell())),
           initialSize.height());
}

void TMultiPlot::updateCommands()
{
    PlotFrame::updateCommands();
    // In a QToolBar the action, not the widget, governs whether a button shows. The loop therefore
    // looks for the action that belongs to the Run button and hides that.
    for (QAction* action : toolbar()->actions())
        if (toolbar()->widgetForAction(action) == toolButton(cmdRun))
            action->setVisible(model_.runAvailable());
}

void TMultiPlot::sampleTick()
{
    const PlotTick tick = model_.sample(drawable());
    // Asked after the sample, because the frame may have closed during the tick; the canvas is
    // then left alone.
    if (!tickClosed())
        client_->apply(tick);
}

std::vector<std::string> TMultiPlot::labelsExcept(int trace) const
{
    std::vector<std::string> labels;
    // The dialog is given the labels of the other traces, so the edited one is left out. No index
    // equals -1, so that argument returns them all.
    for (int i = 0; i < model_.traceCount(); ++i)
        if (i != trace)
            labels.push_back(model_.chart().trace(i).item.label.str());
    return labels;
}

void TMultiPlot::editTrace(int trace)
{
    // The Edit Line command passes the selected trace, which is -1 when there is none; the range
    // test turns that into no action.
    if (model_.busy() || trace < 0 || trace >= model_.traceCount())
        return;
    const DialogHold hold(*this);
    // The dialog's colour goes into the model while the dialog is still open, so the old one is
    // kept for Cancel.
    const std::uint32_t colourBefore = model_.chart().trace(trace).colour;
    const auto showColour = [this, trace](std::uint32_t colour) {
        model_.setTraceColour(trace, colour);
        client_->rebuild();
    };
    TraceDialog dialog(shell_, model_.source(), model_.chart().trace(trace), trace, false, labelsExcept(trace),
                       QStringLiteral("Edit Line"), RangeAxis::Y, choosers_.colour, showColour, this);
    if (dialog.exec() != QDialog::Accepted) {
        // showColour is the one change made here before OK, so the colour is all that needs
        // undoing. If it is the same as before, the rebuild is saved.
        if (model_.chart().trace(trace).colour != colourBefore)
            showColour(colourBefore);
        return;
    }
    // Must come before writeRangesBack, which takes the ranges from the model's traces.
    model_.replaceTrace(trace, dialog.trace());
    model_.writeRangesBack();
    updateCommands();
    client_->rebuild();
}

void TMultiPlot::addItem()
{
    if (!model_.online() || model_.traceCount() >= maxPlotTraces)
        return;
    const DialogHold hold(*this);
    // The new trace goes to the end, so the current count is the index it will get.
    const int slot = model_.traceCount();
    // No colour callback is passed: the trace is not in the model yet, so there is no line to
    // recolour.
    TraceDialog dialog(shell_, model_.source(), PlotTrace{}, slot, true, labelsExcept(-1), QStringLiteral("Add Item"),
                       RangeAxis::Y, choosers_.colour, {}, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // On a plot that is not paused this restarts the recording, so the existing curves begin again
    // together with the new one.
    model_.addTrace(dialog.trace());
    model_.writeRangesBack();
    updateCommands();
    client_->rebuild();
}

void TMultiPlot::deleteItem()
{
    const int selected = model_.selected();
    if (selected < 0 || selected >= model_.traceCount())
        return;
    const DialogHold hold(*this);
    const std::string question =
        "Are you sure you want to delete the '" + model_.chart().trace(selected).item.label.str() + "' line?";
    // Any answer but Yes keeps the trace.
    if (shell_.host().ask(question, "delete line", Buttons::YesNo, Icon::Question) != Answer::Yes)
        return;
    model_.deleteSelected();
    updateCommands();
    client_->rebuild();
}

void TMultiPlot::setup()
{
    PlotSetupDialog::Values values;
    values.secondsPerDivision = model_.secondsPerDivision();
    const PlotSetupDialog::Values chosen = askSetup(PlotSetupKind::MultiPlot, values);
    model_.applySettings(chosen.secondsPerDivision, chosen.gridOn, chosen.scheme);
    // Tested before the rebuild: if the ring could not grow, the window closes instead of being
    // laid out again.
    if (model_.memoryFailed())
        return closeForMemory();
    client_->rebuild();
}

void TMultiPlot::triggerSetup()
{
    const DialogHold hold(*this);
    TriggerDialog dialog(shell_.host(), model_.trigger(), model_.source(), shell_.session().identity.typeCode, this);
    // triggerChanged discards the recording of a plot that is not paused, so it is called on OK
    // alone.
    if (dialog.exec() == QDialog::Accepted) {
        model_.triggerChanged();
        client_->rebuild();
    }
}

bool TMultiPlot::ownCommand(int command)
{
    // The three commands that return true change the model and redraw nothing here. The named ones
    // that return false rebuild the canvas themselves when they change something, and an unknown
    // command returns false as well.
    switch (command) {
    case cmdDeleteItem: deleteItem(); return false;
    case cmdAddItem: addItem(); return false;
    case cmdEditLine: editTrace(model_.selected()); return false;
    case cmdTrigger: triggerSetup(); return false;
    case cmdNextTrace: model_.selectNext(); return true;
    case cmdPreviousTrace: model_.selectPrevious(); return true;
    case cmdPlaceCursors: model_.placeCursors(); return true;
    default: return false;
    }
}

}  // namespace kvx
