/*
 * Runs the parts of a plot window that do not depend on the kind of plot, reaching the derived
 * window's model and slot through plotModel() and screenWindow(). Source ticks come in through
 * tickClosed, which closes the window or refreshes the caption and, unless paused, the tuning. The
 * functions here that open a dialog create a DialogHold first, so the polls stay held until they
 * return. setCanvas has to run before print, which rebuilds the canvas.
 */
#include "plots/plot_screen.h"

#include <QCloseEvent>
#include <QMetaObject>
#include <QWidget>

#include "plots/plot_canvas.h"
#include "plots/plot_qt.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

// The model is passed as a function because the derived class makes it after this base;
// plotModel() must not be called while this constructor runs.
PlotScreen::PlotScreen(ShellServices& shell, QWidget& window, PlotChoosers choosers)
    : shell_(shell), widget_(window), choosers_(std::move(choosers)),
      tuning_(shell, window, choosers_, [this]() -> PlotModel& { return plotModel(); })
{
}

void PlotScreen::setCanvas(PlotCanvas& canvas)
{
    canvas_ = &canvas;
    tuning_.setCanvas(canvas);
    canvas.cursorsMoved = [this] { tuning_.refresh(); };
}

void PlotScreen::close()
{
    screenWindow().forceClose();
}

void PlotScreen::refreshTitle()
{
    setCaption(widget_, plotModel().caption());
}

void PlotScreen::minimize()
{
    widget_.showMinimized();
}

ScreenRect PlotScreen::geometry() const
{
    return screenWindow().geometry();
}

void PlotScreen::setGeometry(const ScreenRect& rect)
{
    screenWindow().setGeometry(rect);
}

PlotScreen::DialogHold::DialogHold(PlotScreen& screen) : polls_(screen.shell_.session())
{
    screen.plotModel().sourceClockHeld();
}

bool PlotScreen::drawable() const
{
    return canvas_ && canvas_->ready() && widget_.isVisible() && !widget_.isMinimized();
}

bool PlotScreen::tickClosed()
{
    if (plotModel().live().closeDue()) {
        screenWindow().closeAfterTick();
        return true;
    }
    refreshTitle();
    if (!plotModel().paused())
        tuning_.refresh();
    return false;
}

bool PlotScreen::cursorKey(int command)
{
    PlotModel& model = plotModel();
    switch (command) {
    case cmdCursor1: model.chooseCursor(0); return true;
    case cmdCursor2: model.chooseCursor(1); return true;
    case cmdCursorLeft: model.stepCursor(-1); return true;
    case cmdCursorRight: model.stepCursor(1); return true;
    default: return false;
    }
}

void PlotScreen::print()
{
    PlotModel& model = plotModel();
    const DialogHold hold(*this);
    model.setPrinting(true);
    // The reset follows a successful print of a running plot; a paused one is left as it is.
    if (printWithChoice(&widget_, shell_, choosers_, model.printout()) && !model.paused())
        model.reset();
    model.setPrinting(false);
    canvas_->rebuild();
}

bool PlotScreen::saveThrough(const std::string& filter, const std::string& name)
{
    const DialogHold hold(*this);
    const auto path =
        choosers_.saveFile(&widget_, "save file", filter, (shell_.settings().workingDirectory / name).string());
    return path && plotModel().save(*path);
}

bool PlotScreen::openThrough(const std::string& title, const std::string& filter, const std::string& initial)
{
    const DialogHold hold(*this);
    const auto path =
        choosers_.openFile(&widget_, title, filter, (shell_.settings().workingDirectory / initial).string());
    if (!path)
        return false;
    const bool loaded = plotModel().load(*path);
    // Checked whatever load returned, as running out of memory also closes the window.
    if (plotModel().memoryFailed()) {
        closeForMemory();
        return false;
    }
    return loaded;
}

PlotSetupDialog::Values PlotScreen::askSetup(PlotSetupKind kind, PlotSetupDialog::Values values,
                                              std::vector<TraceCandidate> items)
{
    const DialogHold hold(*this);
    values.scheme = plotModel().scheme();
    values.gridOn = plotModel().gridOn();
    PlotSetupDialog dialog(shell_.host(), kind, values, std::move(items), choosers_.colour, &widget_);
    // The result of exec is not looked at: the dialog's choices are returned however it was
    // closed.
    dialog.exec();
    return dialog.values();
}

void PlotScreen::closeForMemory()
{
    // Queued on the widget, so the window is not closed under the handler that is still running,
    // and the call is dropped if the widget goes first.
    QMetaObject::invokeMethod(&widget_, [this] { screenWindow().forceClose(); }, Qt::QueuedConnection);
}

bool PlotScreen::closeNow(QCloseEvent* event)
{
    // A paused plot is stopped before the slot is asked whether the close goes ahead.
    if (plotModel().paused())
        plotModel().live().stop();
    if (!screenWindow().closeGoesAhead()) {
        event->ignore();
        return false;
    }
    event->accept();
    return true;
}

}  // namespace kvx
