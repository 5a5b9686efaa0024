// Every window the main timer serves, over the demo controllers, through the
// one close protocol: a user's close of a live screen waits for its next tick
// and then empties its slot; a forced close is carried out at once; and a
// window destroyed with its parent (a connect window opened from a screen)
// never leaves its registry slot behind.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <thread>
#include <ostream>
#include <string>

#include "discovery/connect.h"
#include "discovery/connect_window.h"
#include "discovery/line_window.h"
#include "editors/application_dialog.h"
#include "editors/control_word_editor_window.h"
#include "editors/fault_mask_editor_window.h"
#include "editors/param_editor_window.h"
#include "editors/step_table_editor_window.h"
#include "editors/valve_code_dialog.h"
#include "memtools/block_read_dialog.h"
#include "memtools/block_write_dialog.h"
#include "monitor/channel_voltmeter_window.h"
#include "monitor/motion_window.h"
#include "monitor/status_window.h"
#include "monitor/voltmeter_window.h"
#include "plots/plot_windows.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "support/demo_session.h"
#include "support/gui_support.h"
#include "tables/calibration_window.h"
#include "tables/lvdt_window.h"
#include "tables/table_builder_window.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

struct LiveWindowCase {
    std::string name;
    Slot slot;
    bool deferred;  // a user's close waits for the next tick
    std::function<void(ShellServices&)> open;
    const DemoController* demo = &demoSek;  // the controller the screen works on
    bool closedByPassword = true;  // false: the memory tools stay until they or the program close
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const LiveWindowCase& c, std::ostream* out)
{
    *out << c.name;
}

// The motion data page, opened when it is not: the source of the plots.
MonitorFrame& motionDataFrame(ShellServices& s)
{
    if (!s.registry().isOpen(Slot::MotionData))
        openMotionData(s, nullptr, false);
    return dynamic_cast<MonitorFrame&>(*s.registry().at(Slot::MotionData));
}

const LiveWindowCase liveWindows[] = {
    {"status", Slot::Status, true, [](ShellServices& s) { openStatusWindow(s, nullptr); }},
    {"panel_voltmeter", Slot::Voltmeter, true, [](ShellServices& s) { openVoltmeter(s, nullptr); }},
    {"motion_data", Slot::MotionData, true, [](ShellServices& s) { openMotionData(s, nullptr, false); }},
    {"channel_voltmeter", Slot::VoltmeterFrame, true, [](ShellServices& s) { openVoltmeterFrame(s, nullptr); },
     &demoSzz},
    {"parameter_editor", Slot::Parameter1, false, [](ShellServices& s) { openParameterEditor(s, nullptr, 1); }},
    {"control_word", Slot::ControlWord, false, [](ShellServices& s) { openControlWordEditor(s, nullptr); }, &demoSzz},
    {"fault_mask", Slot::FaultMask, false, [](ShellServices& s) { openFaultMaskEditor(s, nullptr); }},
    {"application", Slot::Application, false, [](ShellServices& s) { openApplicationDialog(s, nullptr); }},
    {"valve_code", Slot::ValveCode, false, [](ShellServices& s) { openValveCodeDialog(s, nullptr); }},
    {"velocity_table", Slot::VelocityTable, false,
     [](ShellServices& s) { openStepTable(s, nullptr, StepTable::Velocity); }, &demoSej},
    {"pressure_table", Slot::PressureTable, false,
     [](ShellServices& s) { openStepTable(s, nullptr, StepTable::Pressure); }, &demoSej},
    {"connect", Slot::Connect, false, [](ShellServices& s) { openConnectWindow(s, nullptr); }},
    {"table_builder", Slot::TableBuilder, false, [](ShellServices& s) { openTableBuilder(s, nullptr); }, &demoTov},
    {"lvdt_setup", Slot::Lvdt, true, [](ShellServices& s) { openLvdtSetup(s, nullptr); }, &demoTov},
    {"calibration", Slot::Calibration, true, [](ShellServices& s) { openCalibration(s, nullptr); }, &demoHoy},
    {"multi_plot", Slot::MultiPlot, true, [](ShellServices& s) { motionDataFrame(s).plots().openMultiPlot(); }},
    {"xy_plot", Slot::XyPlot, true, [](ShellServices& s) { motionDataFrame(s).plots().openXyPlot(); }},
    {"single_plot", Slot::SinglePlot1, true,
     [](ShellServices& s) {
         MonitorFrame& frame = motionDataFrame(s);
         frame.page().tab();
         frame.openSinglePlot();
     }},
    {"block_read", Slot::BlockRead, false, [](ShellServices& s) { openBlockRead(s, nullptr); }, &demoSek, false},
    {"block_write", Slot::BlockWrite, false, [](ShellServices& s) { openBlockWrite(s, nullptr); }, &demoSek, false},
    {"line", Slot::Line, false, [](ShellServices& s) { openLineWindow(s, nullptr); }, &demoSek, false},
};

class LiveScreensTest : public ::testing::TestWithParam<LiveWindowCase> {
protected:
    void SetUp() override
    {
        shell.level = 3;
        shell.hostSettings.workingDirectory = dir.path();
        shell.use(*GetParam().demo);
        shell.readValues();
    }
    void TearDown() override
    {
        for (int slot = 0; slot < static_cast<int>(Slot::Count); ++slot)
            if (Screen* open = shell.windows.at(static_cast<Slot>(slot)))
                open->close();
        settle();
        EXPECT_TRUE(shell.windows.empty());
        shell.scriptedHost.verifyAllShown();
    }
    QWidget* openWindow()
    {
        GetParam().open(shell);
        Screen* screen = shell.windows.at(GetParam().slot);
        EXPECT_NE(screen, nullptr) << GetParam().name << " did not open";
        return dynamic_cast<QWidget*>(screen);
    }

    DemoShell shell;
    TempDir dir;
};

TEST_P(LiveScreensTest, AUserCloseOfALiveScreenWaitsForItsNextTick)
{
    QPointer<QWidget> window = openWindow();
    ASSERT_TRUE(window);
    window->close();  // the close box, Exit or Escape
    settle();
    if (GetParam().deferred) {
        EXPECT_TRUE(window) << "a live screen closes between its polls";
        EXPECT_TRUE(shell.windows.isOpen(GetParam().slot));
        shell.windows.tick(true, {});
    }
    EXPECT_FALSE(shell.windows.isOpen(GetParam().slot));
    settle();
    EXPECT_FALSE(window);
}

TEST_P(LiveScreensTest, AForcedCloseIsCarriedOutAtOnce)
{
    QPointer<QWidget> window = openWindow();
    ASSERT_TRUE(window);
    shell.windows.closeEditors();  // Exit, Password, Communications
    settle();
    EXPECT_EQ(shell.windows.isOpen(GetParam().slot), !GetParam().closedByPassword);
    EXPECT_EQ(bool(window), !GetParam().closedByPassword);
}

// A screen's own modal dialog runs its loop inside the screen's code, as a
// child of the window on the stack: a close that comes meanwhile (the main
// window's, or one due on a tick) waits for the dialog instead of destroying
// the window, and the running dialog with it (found by the GUI monkey).
TEST_P(LiveScreensTest, ACloseWhileADialogIsUpWaitsForTheDialog)
{
    QPointer<QWidget> window = openWindow();
    ASSERT_TRUE(window);
    bool stayedWhileUp = false;
    {
        QDialog dialog(window);
        QTimer::singleShot(0, &dialog, [&] {
            shell.windows.closeEditors();
            shell.windows.tick(true, {});
            settle();
            stayedWhileUp = window && shell.windows.isOpen(GetParam().slot) == window->isVisible();
            dialog.reject();
        });
        dialog.exec();
    }
    EXPECT_TRUE(stayedWhileUp);
    for (int wait = 0; wait < 100 && window && GetParam().closedByPassword; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        settle();
    }
    EXPECT_EQ(bool(window), !GetParam().closedByPassword) << "the close comes once the dialog is gone";
}

// The connect window opened from a screen is its child: when the screen goes,
// it goes too, without a close event, and must leave its slot empty. Here it
// is searching, so it refuses to close when asked first.
TEST_P(LiveScreensTest, AChildWindowDestroyedWithItsParentLeavesNoSlotBehind)
{
    if (GetParam().slot == Slot::Connect)
        GTEST_SKIP() << "the connect window is the child here";
    QPointer<QWidget> parent = openWindow();
    ASSERT_TRUE(parent);
    openConnectWindow(shell, parent);
    QPointer<TConnect> child = dynamic_cast<TConnect*>(shell.windows.at(Slot::Connect));
    ASSERT_TRUE(child);
    child->command(320);  // search
    ASSERT_TRUE(child->logic().searching());

    if (GetParam().closedByPassword)
        shell.windows.closeEditors();
    else
        delete parent.data();  // as a Qt parent deletes its children
    settle();
    EXPECT_FALSE(parent);
    EXPECT_FALSE(child);
    EXPECT_FALSE(shell.windows.isOpen(Slot::Connect));
    EXPECT_FALSE(shell.windows.isOpen(GetParam().slot));
    shell.windows.tick(true, {});  // a tick after it must find nothing stale
    shell.windows.closeEditors();
}

INSTANTIATE_TEST_SUITE_P(EveryLiveWindow, LiveScreensTest, ::testing::ValuesIn(liveWindows),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kvx::test
