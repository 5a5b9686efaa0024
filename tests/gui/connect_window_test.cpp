// The connect window offscreen over the simulated demo line: one instance, its
// buttons, keys, the timer-driven search and the ways it closes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <filesystem>

#include "discovery/connect_window.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

using FakeShell = SimShell;

// Drives the connect window through its buttons, key events and registry ticks, over a simulated
// serial line and with message boxes scripted beforehand. Each test starts with the port open and
// the session at station 'A', opens the window through openConnectWindow, and then looks it up in
// the registry's Connect slot, so a closed window reads as null. Search progress comes from
// explicit ticks, which lets a test inspect the state between two polls.
class ConnectWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(shell.bus);
        shell.hostSettings.serial.ports[0].devicePath = "sim";
        shell.hostSettings.serial.replyTimeoutMs = 5;
        shell.hostSettings.workingDirectory = dir.path();
        // The device path must be set before this call; a port that fails to open ends the test
        // here, before its body runs.
        ASSERT_TRUE(shell.serialPort.openPort(19200, '1'));
        shell.controllerSession.identity.stationId = 'A';
    }
    void TearDown() override
    {
        if (TConnect* open = window())
            open->close();
        // Deferred deletes normally wait for an event loop, which these tests don't run, so they
        // are flushed by hand while the shell still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell.scriptedHost.verifyAllShown();
    }

    // Looked up afresh on each call; null when the slot is empty or holds another type.
    TConnect* window() { return dynamic_cast<TConnect*>(shell.windows.at(Slot::Connect)); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(window(), &event);
    }
    // Needs an open window; gives null when no button has this tooltip.
    QPushButton* button(const QString& tooltip)
    {
        for (auto* b : window()->findChildren<QPushButton*>())
            if (b->toolTip() == tooltip)
                return b;
        return nullptr;
    }

    FakeShell shell;
    TempDir dir;
};

TEST_F(ConnectWindowTest, OpensOnceOnTheSessionsStationWithItsButtons)
{
    openConnectWindow(shell, nullptr);
    TConnect* first = window();
    ASSERT_NE(first, nullptr);
    openConnectWindow(shell, nullptr);
    EXPECT_EQ(window(), first);
    EXPECT_EQ(first->windowTitle(), "KVXH");
    EXPECT_EQ(first->logic().station(), 'A');
    for (const char* tip : {"Connect", "Offline", "Find next KVX", "KVX info", "Previous ID", "Next ID"})
        EXPECT_NE(button(tip), nullptr) << tip;
    EXPECT_EQ(button("Connect")->text(), "&C");
}

TEST_F(ConnectWindowTest, KeysStepAndSelectIds)
{
    openConnectWindow(shell, nullptr);
    press(Qt::Key_Right);
    EXPECT_EQ(window()->logic().station(), 'B');
    // Two different keys each step back once: B to A, then A to '9', as the digits come just
    // before the letters.
    press(Qt::Key_Minus, Qt::KeypadModifier);
    press(Qt::Key_PageDown);
    EXPECT_EQ(window()->logic().station(), '9');
    press(Qt::Key_K);
    EXPECT_EQ(window()->logic().station(), 'K');
    button("Next ID")->click();
    EXPECT_EQ(window()->logic().station(), 'L');
}

TEST_F(ConnectWindowTest, SearchPollsAndRefusesToCloseUntilItEnds)
{
    std::filesystem::copy_file(std::filesystem::path(KVX_DEMO_DIR) / "SEKB2044v205.ini", dir / "SEKB2044v205.ini");
    openConnectWindow(shell, nullptr);
    button("Find next KVX")->click();
    ASSERT_TRUE(window()->polls());
    EXPECT_FALSE(window()->mayClose());
    press(Qt::Key_Escape);
    ASSERT_NE(window(), nullptr);

    // Scripted before the tick because the box appears while the tick runs.
    shell.scriptedHost.expect("Successful", "Connect");
    shell.windows.tick(true, {});
    EXPECT_FALSE(window()->polls());
    EXPECT_TRUE(shell.controllerSession.identity.online);
    // Counted after connecting, so the later increase can come only from closing.
    const int refreshes = shell.titleRefreshes;
    press(Qt::Key_Escape);
    EXPECT_EQ(window(), nullptr);
    EXPECT_GT(shell.titleRefreshes, refreshes);
    // The search began at 'A' and stopped at the next station, 'B'.
    EXPECT_EQ(shell.controllerSession.identity.stationId, 'B');
}

TEST_F(ConnectWindowTest, EnterConnectsAndCloses)
{
    std::filesystem::copy_file(std::filesystem::path(KVX_DEMO_DIR) / "SEKB2044v205.ini", dir / "SEKB2044v205.ini");
    openConnectWindow(shell, nullptr);
    press(Qt::Key_B);
    press(Qt::Key_Return);
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(shell.controllerSession.identity.online);
}

TEST_F(ConnectWindowTest, OfflineWithoutASetupClosesIntoTheDeviceList)
{
    int deviceLists = 0;
    openConnectWindow(shell, nullptr, [&](ShellServices& services, QWidget*) {
        // Checked inside the callback: the slot must already be free when the device list opens.
        EXPECT_EQ(services.registry().at(Slot::Connect), nullptr);
        ++deviceLists;
    });
    button("Offline")->click();
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(deviceLists, 1);
}

}  // namespace
}  // namespace kvx::test
