// The status screen's window: a menu (Exit, Connect, Reset), the page of
// status rows in the screen font inside an etched frame, scroll bars when the
// window is smaller than the page. Ticks, the reset and close requests go to
// StatusMonitor; the window closes when a tick says so.
#pragma once

#include <QWidget>

#include "monitor/status.h"
#include "services/window_registry.h"
#include "ui/screen_window.h"
#include "ui/window_frames.h"

class QCloseEvent;
class QKeyEvent;
class QScrollArea;

namespace kvx {

class ShellServices;
class TextPageView;

class TKVXStatus final : public QWidget, public Screen {
public:
    // The menu and accelerator commands of the window.
    static constexpr int cmdExit = 101;
    static constexpr int cmdConnect = 108;
    static constexpr int cmdReset = 118;

    // Enters Slot::Status; a screen without status rows closes at once.
    TKVXStatus(ShellServices& services, QWidget* parent);

    // Screen
    void tick() override;
    bool polls() const override { return true; }
    // The main window's close is always carried out.
    bool mayClose() override { return true; }
    void close() override;
    void refreshTitle() override;
    ScreenRect geometry() const override;
    void setGeometry(const ScreenRect& rect) override;

    void command(int id);
    StatusMonitor& logic() { return logic_; }
    TextPageView& view() { return *view_; }
    // The size of the page area with its margins, in pixels.
    QSize naturalSize() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ShellServices& services_;
    StatusMonitor logic_;
    ScreenWindow window_;
    QScrollArea* scroller_ = nullptr;
    QWidget* canvas_ = nullptr;
    TextPageView* view_ = nullptr;
    WindowFrames frames_;
};

// Main window command 10003: opens the status screen, or raises the open one.
// Does nothing when the setup declares no status bits (the main window checks
// the other guards before calling).
void openStatusWindow(ShellServices& services, QWidget* parent);

}  // namespace kvx
