// Every window the main timer serves, over the demo controllers, through the
// one close protocol: a user's close of a live screen waits for its next tick
// and then empties its slot; a forced close is carried out at once; and a
// window destroyed with its parent (a connect window opened from a screen)
// never leaves its registry slot behind.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

#include "discovery/connect.h"
#include "discovery/connect_window.h"
#include "editors/param_editor_window.h"
#include "monitor/channel_voltmeter_window.h"
#include "monitor/motion_window.h"
#include "monitor/status_window.h"
#include "monitor/voltmeter_window.h"
#include "plots/plot_windows.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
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
    bool szz;       // over the demo SZZ at C (else the demo SEK at B)
    std::function<void(ShellServices&)> open;
    char station = 0;  // over another demo controller: the TOV at A or the HOY at H
};

// The motion data page, opened when it is not: the source of the plots.
MonitorFrame& motionDataFrame(ShellServices& s)
{
    if (!s.registry().isOpen(Slot::MotionData))
        openMotionData(s, nullptr, false);
    return dynamic_cast<MonitorFrame&>(*s.registry().at(Slot::MotionData));
}

const LiveWindowCase liveWindows[] = {
    {"status", Slot::Status, true, false, [](ShellServices& s) { openStatusWindow(s, nullptr); }},
    {"panel_voltmeter", Slot::Voltmeter, true, false, [](ShellServices& s) { openVoltmeter(s, nullptr); }},
    {"motion_data", Slot::MotionData, true, false, [](ShellServices& s) { openMotionData(s, nullptr, false); }},
    {"channel_voltmeter", Slot::VoltmeterFrame, true, true, [](ShellServices& s) { openVoltmeterFrame(s, nullptr); }},
    {"parameter_editor", Slot::Parameter1, false, false, [](ShellServices& s) { openParameterEditor(s, nullptr, 1); }},
    {"connect", Slot::Connect, false, false, [](ShellServices& s) { openConnectWindow(s, nullptr); }},
    {"table_builder", Slot::TableBuilder, false, false, [](ShellServices& s) { openTableBuilder(s, nullptr); }, 'A'},
    {"lvdt_setup", Slot::Lvdt, true, false, [](ShellServices& s) { openLvdtSetup(s, nullptr); }, 'A'},
    {"calibration", Slot::Calibration, true, false, [](ShellServices& s) { openCalibration(s, nullptr); }, 'H'},
    {"multi_plot", Slot::MultiPlot, true, false, [](ShellServices& s) { motionDataFrame(s).plots().openMultiPlot(); }},
    {"xy_plot", Slot::XyPlot, true, false, [](ShellServices& s) { motionDataFrame(s).plots().openXyPlot(); }},
    {"single_plot", Slot::SinglePlot1, true, false,
     [](ShellServices& s) {
         MonitorFrame& frame = motionDataFrame(s);
         frame.page().tab();
         frame.openSinglePlot();
     }},
};

class LiveScreensTest : public ::testing::TestWithParam<LiveWindowCase> {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(shell.bus);
        shell.hostSettings.serial.replyTimeoutMs = 5;
        shell.hostSettings.workingDirectory = dir.path();
        ASSERT_TRUE(shell.openSimLine());
        if (GetParam().station == 'A') {
            load("TOVA1021v123.ini", {'A', 'A', 1, 1021, 123, true});
        } else if (GetParam().station == 'H') {
            ASSERT_TRUE(shell.openSimLine(9600));
            load("HOYA1740v112.ini", {'H', 'A', 4, 1740, 112, true});
        } else if (GetParam().szz)
            load("SZZA3107v140.ini", {'C', 'A', 9, 3107, 140, true});
        else
            load("SEKB2044v205.ini", {'B', 'B', 2, 2044, 205, true});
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
    void load(const char* file, SessionIdentity identity)
    {
        shell.controllerSession.identity = identity;
        ASSERT_TRUE(readSetupFile(shell.controllerSession, shell.controllerSession.identityWord(),
                                  std::filesystem::path(KVX_DEMO_DIR) / file, SetupForm::Plain, shell.scriptedHost));
        shell.controllerSession.identity = identity;
    }
    QWidget* openWindow()
    {
        GetParam().open(shell);
        Screen* screen = shell.windows.at(GetParam().slot);
        EXPECT_NE(screen, nullptr) << GetParam().name << " did not open";
        return dynamic_cast<QWidget*>(screen);
    }

    SimShell shell;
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
    EXPECT_FALSE(shell.windows.isOpen(GetParam().slot));
    settle();
    EXPECT_FALSE(window);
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

    shell.windows.closeEditors();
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
