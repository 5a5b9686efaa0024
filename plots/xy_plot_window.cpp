/*
 * Puts the X-Y plot model on screen and turns user input into model changes. On a tick the frame
 * has the model sample and hands the resulting XyTick to the client, which adds one segment to its
 * off-screen layers or redraws the curve there. Changes to an axis, the settings or a typed tail
 * length end in rebuild(), which lays out and draws the layers anew. Painting puts cursors, labels
 * and legend over that picture. Frame and client work on the same model, and the client calls back
 * into the frame to edit an axis.
 */
#include "plots/xy_plot_window.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "plots/plot_qt.h"
#include "plots/plot_legend_painter.h"
#include "plots/trace_dialog.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/dialogs.h"

namespace kvx {

namespace {

constexpr int separator = 6;
constexpr int tailEditWidth = 60;
// Five characters hold the largest tail length, 32768.
constexpr int tailEditCharacters = 5;
constexpr QSize initialSize(600, 450);

}  // namespace

TXYPlot::TXYPlot(TXYFrame& frame, XyPlot& model, FrameClock& frames, QWidget* parent)
    : PlotCanvas(model, frames, parent), frame_(frame), model_(model)
{
}

void TXYPlot::rebuild()
{
    // The model must know the new plot size before curve() is called, because curve() returns plot
    // pixels; in the other order the line would be drawn to the old size.
    layout_ = xyPlotLayout(width(), height(), cell_);
    model_.setArea(layout_.plot.width, layout_.plot.height);
    resetLayers(model_.gridOn() ? pixelsPerDivision : 0);
    layers_.drawPolyline(model_.curve(), traceColour(model_.axis(XyPlot::xAxis)), model_.lineWidth());
    layers_.compose();
    shownWhole();
    update();
}

void TXYPlot::apply(const XyTick& tick)
{
    // Without a sample there is nothing new to draw, and without valid layers nothing to draw on.
    if (!tick.sampled || !layers_.valid())
        return;
    const QColor colour = traceColour(model_.axis(XyPlot::xAxis));
    // With a tail the oldest points drop off, and pixels already drawn cannot be taken back one by
    // one, so the curve is cleared and drawn whole. With tail 0 the segment is added, and only the
    // rectangle drawSegment() returns is passed on.
    if (tick.redrawCurve) {
        layers_.clearCurves();
        layers_.drawPolyline(model_.curve(), colour, model_.lineWidth());
        drawn(QRect(), true);
    } else if (tick.segment) {
        drawn(layers_.drawSegment(tick.segment->first, tick.segment->second, colour, model_.lineWidth()), false);
    }
}

// Text the paint does not reach is not laid out: a tick repaints a few pixels of curve.
void TXYPlot::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRegion& exposed = event->region();
    const PlotScheme scheme = paintPicture(painter, event->rect());
    drawCursors(painter);
    painter.setPen(colourFromBgr(scheme.text));
    drawLabels(painter, exposed);
    // Only the legend remains from here, so a paint that misses its rectangle can stop.
    if (!exposed.intersects(qtRect(layout_.legend)))
        return;
    LegendPainter legend(painter, qtRect(layout_.legend), cell_, exposed);
    if (model_.axisSet(XyPlot::xAxis) && model_.axisSet(XyPlot::yAxis)) {
        legend.headers(true);
        if (model_.paused() && model_.hasCursors()) {
            const auto r = model_.cursorReadouts();
            legend.readouts(1, {r[0], r[1], r[2], r[3], r[4], r[5]});
        }
    }
}

void TXYPlot::drawLabels(QPainter& painter, const QRegion& exposed)
{
    const QRect column = qtRect(layout_.yLabels).adjusted(0, 0, -3, 0);
    const PlotTrace& y = model_.axis(XyPlot::yAxis);
    const PlotTrace& x = model_.axis(XyPlot::xAxis);
    // The Y label downwards, a character a line, in the middle of the column.
    const std::string label = model_.axisSet(XyPlot::yAxis) ? axisLabel(y.item.label.view()) : std::string();
    // Half the text height above the centre: 4 characters in 16-pixel cells start 4 * 16 / 2 = 32
    // pixels higher. A label taller than the column starts above it, which is why the exposure
    // test below joins both rectangles.
    const int top = column.center().y() - static_cast<int>(label.size()) * cell_.height / 2;
    const QRect labelColumn(column.left(), top, 2 * cell_.width, static_cast<int>(label.size()) * cell_.height);
    if (model_.axisSet(XyPlot::yAxis) && exposed.intersects(column.united(labelColumn))) {
        const auto [yMin, yMax] = model_.shownRange(XyPlot::yAxis);
        drawRange(painter, column, formatNumber("%6.0f", yMax), formatNumber("%6.0f", yMin));
        for (std::size_t i = 0; i < label.size(); ++i)
            painter.drawText(QRect(column.left(), top + static_cast<int>(i) * cell_.height, 2 * cell_.width, cell_.height),
                             Qt::AlignCenter, QString(QChar::fromLatin1(label[i])));
    }
    // The X minimum and maximum share this strip just below the plot, one at each end.
    const QRect under(layout_.plot.left, layout_.plot.bottom() + 1, layout_.plot.width + 1, cell_.height);
    if (model_.axisSet(XyPlot::xAxis) && exposed.intersects(under.united(qtRect(layout_.xLabels)))) {
        const auto [xMin, xMax] = model_.shownRange(XyPlot::xAxis);
        // The padding falls on the inner side: 250 becomes "250   " here and "   250" for the
        // maximum, so the digits stay at the outer edges.
        painter.drawText(under, Qt::AlignLeft | Qt::AlignTop, latin1(formatNumber("%-6.0f", xMin)));
        painter.drawText(under, Qt::AlignRight | Qt::AlignTop, latin1(formatNumber("%6.0f", xMax)));
        painter.drawText(qtRect(layout_.xLabels), Qt::AlignCenter, latin1(axisLabel(x.item.label.view())));
    }
}

void TXYPlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The Y label rectangle counts only left of the plot, so a double click on the curve opens no
    // dialog.
    if (layout_.yLabels.contains(at.x(), at.y()) && at.x() < layout_.plot.left)
        frame_.editAxis(XyPlot::yAxis);
    else if (layout_.xLabels.contains(at.x(), at.y()))
        frame_.editAxis(XyPlot::xAxis);
}

TXYFrame::TXYFrame(ShellServices& shell, PlotSource& source, QWidget* parent, PlotChoosers choosers)
    : PlotFrame(shell, source, parent, Slot::XyPlot, std::move(choosers),
                {"Open XYV File", "XYPlot files|*.XYV|", "*.XYV", "XYPlot Files|*.XYV|", "XYPLOT.XYV"})
{
    std::vector<MenuItemSpec> graph = {{cmdPause, QStringLiteral("&Pause")},
                                       {cmdRun, QStringLiteral("&Run")},
                                       {cmdSetup, QStringLiteral("&Setup")}};
    const auto tuningItems = PlotTuning::graphItems(false);
    graph.insert(graph.end(), tuningItems.begin(), tuningItems.end());
    std::vector<ButtonSpec> buttons = {plotButton(PlotButton::Open, cmdOpen),
                                       plotButton(PlotButton::Save, cmdSave, separator),
                                       plotButton(PlotButton::Pause, cmdPause),
                                       plotButton(PlotButton::Run, cmdRun),
                                       plotButton(PlotButton::Print, cmdPrint)};
    auto tuningButtons = PlotTuning::buttons(false);
    // Sets the tuning buttons apart from the tail controls; back() needs at least one tuning
    // button.
    tuningButtons.back().gapAfter = separator;
    buttons.insert(buttons.end(), tuningButtons.begin(), tuningButtons.end());
    buttons.push_back({cmdTailUp, QStringLiteral(":/editor_increase.svg"), QStringLiteral("Increase"), false, 0});
    buttons.push_back({cmdTailDown, QStringLiteral(":/editor_decrease.svg"), QStringLiteral("Decrease"), false, 0});
    const auto tuningKeys = PlotTuning::keys(false);
    setUpPlotFrame(*this,
                   {plotFileMenu(cmdOpen, cmdSave, cmdPrint, cmdExit), {QStringLiteral("&Graph"), graph},
                    {QStringLiteral("&Edit"),
                     {{cmdXAxis, QStringLiteral("&X-Axis")}, {cmdYAxis, QStringLiteral("&Y-Axis")}}}},
                   buttons, cmdExit, {tuningKeys.begin(), tuningKeys.end()});
    // Must follow setUpPlotFrame(), which makes the button the edit is placed before, and precede
    // showTail(), which writes into the edit.
    addTailEdit();
    showTail();
    client_ = new TXYPlot(*this, model_, shell_.frames(), this);
    // Wide enough for the legend's last readout in the plot font.
    finish(*client_, std::max(initialSize.width(), legendClientWidth(legend::xyPlotColumns, client_->cell())),
           initialSize.height());
}

// "Tail Length" and its edit stand before the increase and decrease buttons.
void TXYFrame::addTailEdit()
{
    // Label, edit and gap are each inserted before this same action, so they stand in the order of
    // the calls. If no action matches, it stays null and Qt appends them at the end.
    QAction* before = nullptr;
    for (QAction* action : toolbar()->actions())
        if (toolbar()->widgetForAction(action) == toolButton(cmdTailUp))
            before = action;
    tail_ = new QLineEdit(toolbar());
    tail_->setFixedWidth(tailEditWidth);
    tail_->setMaxLength(tailEditCharacters);
    // Lets eventFilter() see Escape before the edit does.
    tail_->installEventFilter(this);
    toolbar()->insertWidget(before, new QLabel(QStringLiteral("Tail Length "), toolbar()));
    toolbar()->insertWidget(before, tail_);
    auto* gap = new QWidget(toolbar());
    gap->setFixedWidth(separator);
    toolbar()->insertWidget(before, gap);
    connect(tail_, &QLineEdit::returnPressed, this, &TXYFrame::takeTailText);
}

void TXYFrame::showTail()
{
    tail_->setText(QString::number(model_.tailLength()));
}

// Text that does not parse leaves the tail unchanged. Either way the edit is then rewritten from
// the model, so "40000" is clamped and shows as 32768, and a rejected entry gives way to the
// current length.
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
    // The model is called on every tick and merely told whether drawing is possible. tickClosed()
    // is asked after the sample, and the client is touched only if it says no.
    const XyTick tick = model_.sample(drawable());
    if (!tickClosed())
        client_->apply(tick);
}

void TXYFrame::editAxis(int axis)
{
    if (model_.busy())
        return;
    // Held until the function returns, so it covers the dialog as well as the model change and
    // redraw after it.
    const DialogHold hold(*this);
    std::vector<std::string> shown;
    // 1 - axis turns 0 into 1 and 1 into 0, so axis must be one of these two. The other axis's
    // label goes to the dialog as already shown.
    if (model_.axisSet(1 - axis))
        shown.push_back(model_.axis(1 - axis).item.label.str());
    const bool isNew = !model_.axisSet(axis);
    // The dialog changes the colour in the model while it is still open, through showColour, so
    // the old one is kept for a cancel.
    const std::uint32_t colourBefore = model_.colour();
    const auto showColour = [this](std::uint32_t colour) {
        model_.setColour(colour);
        client_->rebuild();
    };
    TraceDialog dialog(shell_, model_.source(), model_.axis(axis), 0, isNew, shown,
                       axis == XyPlot::xAxis ? QStringLiteral("X-Axis") : QStringLiteral("Y-Axis"),
                       axis == XyPlot::xAxis ? RangeAxis::X : RangeAxis::Y, choosers_.colour, showColour, this);
    if (dialog.exec() != QDialog::Accepted) {
        // Cancelling puts the colour back, with a redraw only if it had changed; the axis itself
        // was not touched yet.
        if (model_.colour() != colourBefore)
            showColour(colourBefore);
        return;
    }
    model_.setAxis(axis, dialog.trace());
    // Run comes back once both axes can be read.
    updateCommands();
    client_->rebuild();
}

void TXYFrame::setup()
{
    const PlotSetupDialog::Values chosen = askSetup(PlotSetupKind::XyPlot, {});
    model_.applySettings(chosen.gridOn, chosen.scheme);
    // The grid spacing is handed to the layers in rebuild(), so a changed grid shows only after
    // it.
    client_->rebuild();
}

bool TXYFrame::maySave()
{
    if (model_.axisSet(XyPlot::xAxis) && model_.axisSet(XyPlot::yAxis))
        return true;
    const DialogHold hold(*this);
    model_.save({});  // says which axis is missing
    return false;
}

bool TXYFrame::ownCommand(int command)
{
    // The axis commands return false, as editAxis() redraws by itself after an accepted dialog;
    // the tail steps return true and do not call rebuild() here. showTail() reads the length back,
    // so the edit shows what the model kept.
    switch (command) {
    case cmdXAxis: editAxis(XyPlot::xAxis); return false;
    case cmdYAxis: editAxis(XyPlot::yAxis); return false;
    case cmdTailUp: model_.setTailLength(model_.tailLength() + 1); showTail(); return true;
    case cmdTailDown: model_.setTailLength(model_.tailLength() - 1); showTail(); return true;
    default: return false;
    }
}

}  // namespace kvx
