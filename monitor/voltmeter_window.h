// TVoltmeter: the panel voltmeter window of the 16-bit controller types. Its
// logic lives in Voltmeter; the window paints the page with the panel frames,
// scrolls when it is smaller than the panels, and serves the main timer.
#pragma once

#include <QMainWindow>

#include "monitor/voltmeter.h"
#include "services/window_registry.h"
#include "ui/live_window.h"
#include "ui/screen_window.h"
#include "ui/text_page_view.h"
#include "ui/window_frames.h"

class QCloseEvent;
class QKeyEvent;
class QScrollArea;

namespace kvx {

class ShellServices;

class TVoltmeter : public LiveWindowOf<QMainWindow> {
public:
    // Menu commands: 101 exit, 108 connect; Ctrl+O and Ctrl+S go to the main window.
    static constexpr int cmdExit = 101;
    static constexpr int cmdConnect = 108;

    // Enters the voltmeter slot of the registry.
    TVoltmeter(ShellServices& shell, QWidget* parent);

    Voltmeter& logic() { return logic_; }
    const Voltmeter& logic() const { return logic_; }
    // The widget the panels are painted on (inside the scroll area).
    TextPageView* canvas() const { return canvas_; }
    QSize cellSize() const { return cell_; }
    void command(int id);

    // Screen
    void tick() override;
    void refreshTitle() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyLayout();

    ShellServices& shell_;
    Voltmeter logic_;
    ScreenWindow window_;
    QScrollArea* scroller_ = nullptr;
    TextPageView* canvas_ = nullptr;
    QSize cell_;
    WindowFrames frames_;
};

// The main window's command 10002 for types other than 9 and 10: opens the
// panel voltmeter over `parent`; one that is already open is left as it is.
void openVoltmeter(ShellServices& shell, QWidget* parent);

}  // namespace kvx
