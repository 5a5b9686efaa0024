// What the three plot windows do alike around their model: the registry slot
// and the calls of the main window (close, caption, minimize, geometry), the
// source's tick (the window drawable or not; closed when the model says so),
// the cursor keys, Print, Open and Save through the file dialogs with the
// polls held off, the setup dialog, the close after the memory ran out, and
// the close itself: a paused plot closes at once, a running one on its
// source's next tick.
#pragma once

#include <string>
#include <vector>

#include "plots/plot_model.h"
#include "plots/plot_print.h"
#include "plots/plot_setup_dialog.h"
#include "plots/plot_tuning.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "ui/screen_window.h"

class QCloseEvent;
class QWidget;

namespace kvx {

class PlotCanvas;
class ShellServices;

class PlotScreen : public Screen {
public:
    // The cursor keys of every plot: "1" and "2" choose the cursor that Left and Right move.
    static constexpr int cmdCursor1 = 106;
    static constexpr int cmdCursor2 = 107;
    static constexpr int cmdCursorLeft = 108;
    static constexpr int cmdCursorRight = 109;

    bool entered() const { return screenWindow().entered(); }
    // Step Response, Spectrum, Reset View and Export.
    PlotTuning& tuning() { return tuning_; }

    // Screen
    void close() override;
    void refreshTitle() override;
    void minimize() override;
    ScreenRect geometry() const override;
    void setGeometry(const ScreenRect& rect) override;

    // The window goes once the present event is handled (the recording could not be had).
    void closeForMemory();

protected:
    PlotScreen(ShellServices& shell, QWidget& window, PlotChoosers choosers);

    virtual PlotModel& plotModel() = 0;
    virtual ScreenWindow& screenWindow() = 0;
    virtual const ScreenWindow& screenWindow() const = 0;
    // The client, once it is made.
    void setCanvas(PlotCanvas& canvas);

    // The polls held off while a dialog of the window is open: the model
    // knows that the source's clock stands still until its next tick.
    class DialogHold {
    public:
        explicit DialogHold(PlotScreen& screen);
        DialogHold(const DialogHold&) = delete;
        DialogHold& operator=(const DialogHold&) = delete;

    private:
        PollingHold polls_;
    };

    // Whether a tick may draw: the client is laid out, the window shown and not minimized.
    bool drawable() const;
    // After the model's sample: true when the tick closed the window; otherwise
    // the caption follows, and the step figures go once the plot runs.
    bool tickClosed();
    // The cursor keys; true when `command` was one.
    bool cursorKey(int command);
    void print();
    // Save and Open through the file dialogs, in the working directory. True when done.
    bool saveThrough(const std::string& filter, const std::string& name);
    bool openThrough(const std::string& title, const std::string& filter, const std::string& initial);
    // The setup dialog over the window with the model's colours and grid; the choices when it closed.
    PlotSetupDialog::Values askSetup(PlotSetupKind kind, PlotSetupDialog::Values values,
                                     std::vector<TraceCandidate> items = {});
    // For closeEvent: whether the close goes ahead now (the event is ignored otherwise).
    bool closeNow(QCloseEvent* event);

    ShellServices& shell_;
    QWidget& widget_;
    PlotChoosers choosers_;
    PlotCanvas* canvas_ = nullptr;
    PlotTuning tuning_;
};

// The window's model and registry slot, made in this order.
template <typename Model>
class PlotScreenOf : public PlotScreen {
public:
    Model& model() { return model_; }

protected:
    template <typename... ModelArgs>
    PlotScreenOf(ShellServices& shell, QWidget& window, Slot slot, PlotChoosers choosers, PlotSource& source,
                 ModelArgs... args)
        : PlotScreen(shell, window, std::move(choosers)), model_(shell, source, args...),
          window_(shell, window, *this, slot, &model_.live())
    {
    }

    PlotModel& plotModel() override { return model_; }
    ScreenWindow& screenWindow() override { return window_; }
    const ScreenWindow& screenWindow() const override { return window_; }

    Model model_;
    ScreenWindow window_;
};

}  // namespace kvx
