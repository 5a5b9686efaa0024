// The motion data window and the frame it shares with the channel voltmeter: a
// menu (Exit, a blank item, Data Log, Graphs), a tool box with the two plot
// buttons, and a scrolling client that draws a MonitorPage in the screen font.
// The window draws, takes keys and pointer clicks and calls the page; the main
// timer's ticks read the groups, and only the cells that changed are repainted.
#pragma once

#include <QRegion>
#include <QString>

#include <memory>
#include <vector>

#include "monitor/channel_voltmeter.h"
#include "monitor/monitor_plot_source.h"
#include "monitor/motion_data.h"
#include "plots/plot_windows.h"
#include "services/text_page.h"
#include "services/window_registry.h"
#include "ui/command_frame.h"
#include "ui/screen_window.h"
#include "ui/window_frames.h"

class QCloseEvent;
class QScrollArea;

namespace kvx {

class ShellServices;
class MonitorCanvas;

class MonitorFrame : public CommandFrame, public Screen {
public:
    // Menu, tool box and accelerator commands.
    static constexpr int cmdExit = 101;
    static constexpr int cmdBlank = 108;
    static constexpr int cmdDataLog = 119;
    static constexpr int cmdXyPlot = 121;
    static constexpr int cmdMultiPlot = 122;

    // The client's page origin: 4 pixels in, 20 down (the top holds the button hints).
    static constexpr int originX = 4;
    static constexpr int originY = 20;

    MonitorPage& page() { return *page_; }
    const MonitorPage& page() const { return *page_; }
    // The widget the page is painted on (inside the scroll area).
    QWidget* canvas() const;
    QSize cellSize() const { return cell_; }
    // The client's natural size: width charWidth x (W + 2) + 15, height H x charHeight + 50.
    QSize naturalClientSize() const;
    // Range frames in character cells (the channel voltmeter's; empty otherwise).
    const std::vector<RangeFrame>& rangeFrames() const { return ranges_; }
    // The button hint written at the top of the client while the pointer is over a button.
    const QString& hint() const { return hint_; }

    // Schedules a repaint of the cells that changed since the last call; returns that area.
    QRegion refreshView();
    // A click at a client pixel (canvas coordinates): selects or deselects the item hit.
    void clickAt(const QPoint& pixel);

    // CommandFrame
    void dispatch(int command) override;

    // Screen
    void tick() override;
    bool polls() const override { return true; }
    void close() override;
    void refreshTitle() override;
    ScreenRect geometry() const override;
    void setGeometry(const ScreenRect& rect) override;

    // The data log dialog over this page's groups, modal; the page does not poll meanwhile.
    void runDataLog();
    // The plots opened from this page, sampled on its ticks.
    PlotWindows& plots() { return *plots_; }
    // Enter: a single plot of the focused item.
    void openSinglePlot();

protected:
    // `page` may be a page of a derived kind (the shared pointer deletes it as such).
    MonitorFrame(ShellServices& services, QWidget* parent, std::shared_ptr<MonitorPage> page, Slot slot);
    void setRangeFrames(std::vector<RangeFrame> ranges);
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MonitorCanvas;
    void showHint(const QString& text, int x);
    // The client's keys; true when taken.
    bool key(int key);

    ShellServices& services_;
    std::shared_ptr<MonitorPage> page_;
    ScreenWindow window_;
    WindowFrames frames_;
    std::vector<RangeFrame> ranges_;
    QScrollArea* scroller_ = nullptr;
    MonitorCanvas* canvas_ = nullptr;
    QSize cell_;
    QString hint_;
    int hintX_ = 3;
    // Last, so that the plots close while the page they give their traces back to is there.
    MonitorPlotSource plotSource_;
    std::unique_ptr<PlotWindows> plots_;
};

// The motion data window over the motion-data groups; enters Slot::MotionData.
class TMotionFrame final : public MonitorFrame {
public:
    TMotionFrame(ShellServices& services, QWidget* parent);
};

// The main window's commands 10000 and 10001: opens the motion data window.
// Nothing happens without a motion-data group; one already open makes a beep.
// Offline the page shows its labels only (the page reads nothing while the
// session is offline).
void openMotionData(ShellServices& services, QWidget* parent, bool offline);

}  // namespace kvx
