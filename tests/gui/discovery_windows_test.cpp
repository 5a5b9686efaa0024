// The active list's window and the device list dialog offscreen, over the
// simulated line: the page shows the found stations, a key connects and
// closes, a close is refused while the scan runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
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
#include "support/gui_support.h"
#include "support/scripted_host.h"
#include "support/sim_shell.h"
#include "ui/text_page_view.h"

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
    // Esc while scanning: refused now, carried out when the scan stops at the
    // next tick, so that no list cut short stays on the screen.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
    EXPECT_EQ(activeList(), window);
    shell.registry().tick(true, {});
    EXPECT_EQ(activeList(), nullptr);
    settle();

    openActiveList(shell, nullptr, false);
    window = activeList();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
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

// The page as drawn: the headings on the line at y = 8 beside the buttons, id
// row r at y = 48 + r line heights, in a sunken frame; a click maps back the same way.
TEST_F(DiscoveryWindowsTest, TheActiveListDrawsItsLinesWhereTheyBelong)
{
    shell.session().identity.stationId = 'B';
    openActiveList(shell, nullptr, false);
    TActiveList* window = activeList();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    for (int i = 0; i < 200 && shell.registry().anyPolling(); ++i)
        shell.registry().tick(true, {});
    ASSERT_FALSE(window->polls());
    ASSERT_EQ(window->logic().selection(), 1) << "B, the session's station, is preselected";

    const QSize cell = window->view().cellSize();
    const int w = cell.width();
    const int h = cell.height();
    EXPECT_EQ(window->size(), QSize(73 * w, 19 * h + 48));
    const QImage shot = window->grab().toImage();
    auto anyPixel = [&](QRect area, auto test) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(shot.pixelColor(x, y)))
                    return true;
        return false;
    };
    const auto green = [](QColor c) { return c == QColor(0, 0x80, 0); };
    const auto ink = [](QColor c) { return c.lightness() < 100; };
    // B is id 11: its selected description (green) on the line at 48 + 11 h, and not on the line above.
    EXPECT_TRUE(anyPixel(QRect(3 * w, 48 + 11 * h + 1, 32 * w, h - 2), green));
    EXPECT_FALSE(anyPixel(QRect(3 * w, 48 + 10 * h + 1, 32 * w, h - 2), green));
    // "Searching:" on the headings line.
    EXPECT_TRUE(anyPixel(QRect(29 * w, 8, 10 * w, h), ink));
    EXPECT_FALSE(anyPixel(QRect(29 * w, 48 - h / 2 + 2, 10 * w, h / 2 - 2), ink))
        << "nothing between the headings and the list but the frame";
    // The frame's dark edge at its top left corner.
    EXPECT_TRUE(anyPixel(QRect(w / 2, 48 - h / 2, 2, 2), ink));

    // A click on the line of id 10 (A) selects it.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(2 * w, 48 + 10 * h + h / 2), QPointF(), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window->view(), &click);
    EXPECT_EQ(window->logic().selection(), 0);
    window->close();
    settle();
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
