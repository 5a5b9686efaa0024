// The panel voltmeter window offscreen over the simulated line: one instance,
// its menu, caption and natural size, painting only changed rows, and closing
// from a tick after a close request or a failed read.
#include <gtest/gtest.h>

#include <QAction>
#include <QColor>
#include <QImage>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>

#include <vector>

#include "monitor/voltmeter_window.h"
#include "support/gui_support.h"
#include "support/sim_shell.h"

namespace kvx::test {
namespace {

// Runs the voltmeter window against a simulated older controller at station A. SetUp puts the
// controller on the bus and opens the port, a test opens the window through the shell, and from
// then on it calls tick() by hand to make the window read and redraw. Tests steer it through
// shared state in shell and controller (identity, memory, faults) and judge it by page text, row
// draw count and window slot. TearDown closes a window still open before the scripted host checks
// its messages.
class VoltmeterWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = &shell.bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
        shell.hostSettings.serial.ports[0].devicePath = "sim";
        // A read without an answer has to wait this long, so a small value keeps the
        // silent-controller test quick.
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.serialPort.openPort(19200, '1'));
        auto& identity = shell.controllerSession.identity;
        identity.stationId = 'A';
        identity.typeCode = 2;
        identity.online = true;
    }
    void TearDown() override
    {
        if (TVoltmeter* open = window())
            open->close();
        // The closed window is deleted from the event loop, which has to run while shell still
        // exists.
        settle();
        shell.scriptedHost.verifyAllShown();
    }

    // Looks the slot up afresh on each call, so it gives null once the window has closed.
    TVoltmeter* window() { return dynamic_cast<TVoltmeter*>(shell.windows.at(Slot::Voltmeter)); }

    SimShell shell;
    sim::SimController* controller = nullptr;
};

TEST_F(VoltmeterWindowTest, OpensOnceWithItsMenuCaptionAndSize)
{
    openVoltmeter(shell, nullptr);
    TVoltmeter* first = window();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->polls());
    EXPECT_EQ(shell.screenChanges, 1);
    openVoltmeter(shell, nullptr);
    EXPECT_EQ(window(), first);

    EXPECT_EQ(first->windowTitle(), "KVXH");
    // The caption stays the plain one until the canvas is first painted, and grab() paints it at
    // once.
    first->canvas()->grab();
    EXPECT_TRUE(first->windowTitle().startsWith("Voltmeter for")) << first->windowTitle().toStdString();

    QStringList menu;
    for (QAction* action : first->menuBar()->actions())
        menu << action->text();
    EXPECT_EQ(menu, (QStringList{"E&xit", "&Connect"}));

    const QSize cell = first->cellSize();
    EXPECT_EQ(first->canvas()->size(), QSize(74 * cell.width(), 18 * cell.height()));

    // Offscreen windows get no key path for shortcuts, so each one is fired by its key.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence(Qt::CTRL | Qt::Key_S)})
        fireShortcut(*first, key);
    EXPECT_EQ(shell.forwarded, (std::vector<int>{52000, 52682}));
}

// A panel's header sits on its frame's top line, which it breaks: the blank
// between "ANALOG" and "INPUTS" shows the page's grey, not the frame.
TEST_F(VoltmeterWindowTest, APanelsHeaderBreaksItsFrameLine)
{
    openVoltmeter(shell, nullptr);
    const QImage page = window()->canvas()->grab().toImage();
    const QSize cell = window()->cellSize();
    const VoltmeterPanelLayout& analog = window()->logic().layout().panels.front();
    ASSERT_EQ(std::string(analog.header), "ANALOG INPUTS");
    // With 16-pixel-high cells and a panel at row 1 this is 16 + 4 + 8 = 28, so pixel rows 28 and
    // 29 are looked at.
    const int frameLine = analog.row * cell.height() + 4 + cell.height() / 2;
    // The header starts 3 columns into the panel and "ANALOG" takes 6, so the blank is at column +
    // 9: for column 0 and 8-pixel cells, x runs from 76 to 83.
    const int blank = (analog.column + 3 + 6) * cell.width() + 4;
    for (int x = blank; x < blank + cell.width(); ++x)
        for (int y : {frameLine, frameLine + 1})
            EXPECT_EQ(page.pixelColor(x, y), QColor(192, 192, 192)) << x << "," << y;
}

// The page grows for another station; the window keeps the size a layout or
// the user gave it, and scrolls.
TEST_F(VoltmeterWindowTest, StationOfTypeOneGrowsThePanels)
{
    // Station B has to be on the bus, or the tick after the switch would have nobody to read from.
    shell.bus.add('B', 19200, ProtocolMode::Soh, sim::Generation::Older);
    openVoltmeter(shell, nullptr);
    const QSize given(400, 200);
    window()->resize(given);
    shell.controllerSession.identity.stationId = 'B';
    shell.controllerSession.identity.typeCode = 1;
    window()->tick();
    const QSize cell = window()->cellSize();
    EXPECT_EQ(window()->canvas()->size(), QSize(74 * cell.width(), 21 * cell.height()));
    EXPECT_EQ(window()->size(), given);
    EXPECT_EQ(window()->logic().page().rowText(13), "          -- Feedback Scale             PARALLEL INPUTS");
}

TEST_F(VoltmeterWindowTest, TicksWriteOnlyChangedRows)
{
    openVoltmeter(shell, nullptr);
    TVoltmeter* open = window();
    open->canvas()->grab();
    open->tick();
    EXPECT_EQ(open->logic().page().rowText(2).substr(0, 8), "     0.0");
    // Taken after the first paint and first tick, which fill the page, so later differences come
    // from changed values alone.
    const long draws = open->logic().rowDraws();
    open->tick();
    EXPECT_EQ(open->logic().rowDraws(), draws);
    const std::uint8_t on = 0x01;
    controller->poke(0x0051, std::span(&on, 1));
    open->tick();
    EXPECT_EQ(open->logic().rowDraws(), draws + 1);
    EXPECT_EQ(open->logic().page().rowText(2).substr(37, 8), "      ON");
}

TEST_F(VoltmeterWindowTest, CloseRequestWaitsForTheNextTick)
{
    openVoltmeter(shell, nullptr);
    QPointer<TVoltmeter> open = window();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(open, &escape);
    // Running the event loop here shows that Escape merely marks the close as pending and deletes
    // nothing.
    settle();
    ASSERT_TRUE(open);
    EXPECT_EQ(window(), open.data());
    EXPECT_TRUE(open->logic().live().closePending());

    // The tick empties the slot at once; the object itself is gone after settle(), which the
    // QPointer reveals by turning null.
    open->tick();
    EXPECT_EQ(window(), nullptr);
    settle();
    EXPECT_TRUE(open.isNull());
}

TEST_F(VoltmeterWindowTest, FailedReadShowsTheErrorOnceAndClosesOnTheNextTick)
{
    openVoltmeter(shell, nullptr);
    QPointer<TVoltmeter> open = window();
    controller->faults.silent = true;
    // Has to be announced before the tick, because the message box comes up inside it.
    shell.scriptedHost.expect("KVX A: TIMEOUT", "KVX COMMUNICATIONS");
    open->tick();
    EXPECT_EQ(window(), open.data());
    // The second tick closes without another message, so the count below stays at one.
    open->tick();
    EXPECT_EQ(window(), nullptr);
    settle();
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(shell.scriptedHost.shown.size(), 1u);
}

}  // namespace
}  // namespace kvx::test
