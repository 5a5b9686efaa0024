// The active list's window and the device list dialog offscreen, over the
// simulated line: the page shows the found stations, a key connects and
// closes, a close is refused while the scan runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include "discovery/active_list_window.h"
#include "discovery/device_list_dialog.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "sim/demo_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"
#include "support/sim_shell.h"

namespace kvx::test {
namespace {

class DiscoveryWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.hostSettings.workingDirectory = KVX_DEMO_DIR;
        shell.offlineFlag = true;
        sim::populateDemoBus(bus);
        ASSERT_TRUE(shell.openSimLine());
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    TActiveList* activeList() { return dynamic_cast<TActiveList*>(shell.registry().at(Slot::ActiveList)); }

    SimShell shell;
    sim::SimBus& bus = shell.bus;
};

TEST_F(DiscoveryWindowsTest, TheActiveListSearchesAtOnceShowsTheStationsAndConnectsByKey)
{
    shell.settings().autoSearch = 1;
    openActiveList(shell, nullptr, false);
    TActiveList* window = activeList();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "KVXH");
    const auto buttons = window->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->text(), "&C");
    EXPECT_EQ(buttons[0]->toolTip(), "Connect");
    EXPECT_EQ(buttons[1]->toolTip(), "Search");
    EXPECT_EQ(buttons[2]->toolTip(), "Help");

    QApplication::processEvents();  // the search posted at opening
    EXPECT_TRUE(window->polls());
    // A close while scanning is refused.
    window->close();
    EXPECT_EQ(activeList(), window);
    shell.registry().tick(true, {});  // the refused close stops the scan here
    EXPECT_FALSE(window->polls());
    window->logic().search();
    for (int i = 0; i < 200 && shell.registry().anyPolling(); ++i)
        shell.registry().tick(true, {});
    EXPECT_FALSE(window->polls());
    EXPECT_EQ(window->logic().page().rowText(12).substr(0, 25), " B Pump pressure and flow");

    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QApplication::sendEvent(window, &key);
    QApplication::processEvents();
    EXPECT_EQ(shell.registry().at(Slot::ActiveList), nullptr);
    EXPECT_TRUE(shell.session().identity.online);
    EXPECT_EQ(shell.session().identity.stationId, 'B');
    EXPECT_EQ(shell.settings().autoSearch, 1);
}

TEST_F(DiscoveryWindowsTest, TheDeviceListPicksTheSelectedTypeAndSpaceCancels)
{
    shell.settings().names.typeNames = {{'B', 2, "Pump unit"}, {'A', 9, "Press"}};
    shell.session().identity.esNumber = 3107;
    {
        TListKVX dialog(shell, nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Device List");
        ASSERT_EQ(dialog.list().count(), 2);
        EXPECT_EQ(dialog.list().item(1)->text(), "SZZ: Press");
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(&dialog.list(), &space);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(shell.session().identity.typeCode, 1);
    }
    TListKVX dialog(shell, nullptr);
    dialog.list().setCurrentRow(1);
    dialog.accept();
    EXPECT_EQ(shell.session().identity.typeCode, 9);
    EXPECT_EQ(shell.session().identity.firmwareVersion, 140);
    EXPECT_TRUE(shell.offline());
}

}  // namespace
}  // namespace kvx::test
