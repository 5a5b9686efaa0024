// The calibration screen's window: TCalibrateFrame (menu, tool box whose
// button under the mouse writes its text over the panel) around
// TCalibrateClient, the panel of status and signal lines. Updates, commands
// and close requests go to CalibrationScreen; the window closes when a tick
// says so.
#pragma once

#include <QWidget>

#include "services/window_registry.h"
#include "tables/calibration.h"
#include "ui/command_frame.h"
#include "ui/hint_strip.h"
#include "ui/live_window.h"
#include "ui/screen_window.h"
#include "ui/window_frames.h"

namespace kvx {

class ShellServices;

class TCalibrateClient : public QWidget {
public:
    TCalibrateClient(const CalibrationScreen& logic, const QFont& font, QWidget* parent);

    // The text of the tool-box button under the mouse, written over the panel.
    HintStrip& hints() { return hints_; }
    const QString& hoverText() const { return hints_.text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CalibrationScreen& logic_;
    HintStrip hints_;
};

class TCalibrateFrame : public LiveWindowOf<CommandFrame> {
public:
    // Enters Slot::Calibration.
    TCalibrateFrame(ShellServices& shell, QWidget* parent);

    CalibrationScreen& logic() { return logic_; }
    TCalibrateClient& client() const { return *client_; }
    void dispatch(int command) override;

    // Screen
    void tick() override;
    void refreshTitle() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateCommands();

    ShellServices& shell_;
    CalibrationScreen logic_;
    ScreenWindow window_;
    TCalibrateClient* client_ = nullptr;
    WindowFrames frames_;
};

// Main window command 10010 for the types that calibrate on this screen:
// opens it, or beeps when it is open.
void openCalibration(ShellServices& shell, QWidget* parent);

}  // namespace kvx
