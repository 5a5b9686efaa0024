// The screen side of a window that the main timer serves (the voltmeter, the
// LVDT setup, the calibration screen): it polls, its close from the main
// window is carried out at once, layouts take and give its frame geometry,
// and a user's close waits for the next tick, which carries it out. The
// window keeps its ScreenWindow and hands it here.
#pragma once

#include <utility>

#include "services/window_registry.h"

class QCloseEvent;

namespace kvx {

class ScreenWindow;

class LiveWindow : public Screen {
public:
    bool polls() const override { return true; }
    void close() override;
    ScreenRect geometry() const override;
    void setGeometry(const ScreenRect& rect) override;

protected:
    // `window` may still be unbuilt: it is used only once the window is.
    explicit LiveWindow(ScreenWindow& window) : screenWindow_(window) {}

    // For the window's closeEvent: true (the event accepted) when the close
    // goes ahead now; false (the event ignored) when the next tick does it.
    bool closeGoesAhead(QCloseEvent& event);

private:
    ScreenWindow& screenWindow_;
};

// A Qt window (QWidget, QMainWindow, CommandFrame) that is such a screen:
// close, geometry and setGeometry are the screen's, not the widget's.
template <class QtWindow>
class LiveWindowOf : public QtWindow, public LiveWindow {
public:
    using LiveWindow::close;
    using LiveWindow::geometry;
    using LiveWindow::setGeometry;

protected:
    template <class... QtArguments>
    explicit LiveWindowOf(ScreenWindow& window, QtArguments&&... arguments)
        : QtWindow(std::forward<QtArguments>(arguments)...), LiveWindow(window)
    {
    }
};

}  // namespace kvx
