// The status window offscreen over a simulated TOV: it opens once and enters
// its slot, shows the rows after a tick, defers Exit and Escape to the next
// tick, closes after a timeout, passes the layout accelerators to the main
// window and does not open without status bits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>

#include <utility>
#include <vector>

#include "link/link.h"
#include "link/link_error.h"
#include "monitor/status_window.h"
#include "services/commands.h"
#include "support/gui_support.h"
#include "support/sim_shell.h"
#include "ui/text_page_view.h"

namespace kvx::test {
namespace {

// Runs the status window against a simulated controller 'B' on a simulated serial line. SetUp
// opens the port and fills in the session's identity and two named faults, because the window
// needs them when it opens. The tests then open it, find it again through its slot and drive it
// with ticks of the window list. Closing has two stages: the slot empties first, and the object
// goes once settle() has run. TearDown repeats this for a window left open, then checks that the
// expected messages were shown.
class StatusWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = &shell.bus.add('B', 19200, ProtocolMode::Soh, sim::Generation::Older);
        controller->poke(0x0054, std::vector<std::uint8_t>{0x02, 0x00, 0x01, 0x00});
        shell.hostSettings.serial.ports[0].devicePath = "sim";
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.serialPort.openPort(19200, '1'));
        ControllerSession& session = shell.controllerSession;
        session.identity = {'B', 'A', 1, 0, 100, true};
        session.faults[0].name = "Feedback Lost";
        session.faults[1].name = "Following Error";
        // Must cover the names filled in above. With 0 the window refuses to open, which the last
        // test relies on.
        session.faultCount = 2;
    }
    void TearDown() override
    {
        // Null when the test has already closed the window, so the close is for leftovers.
        if (auto* open = window())
            open->close();
        settle();
        shell.scriptedHost.verifyAllShown();
    }

    // Null both for an empty slot and for a window of another type in it.
    TKVXStatus* window() { return dynamic_cast<TKVXStatus*>(shell.windows.at(Slot::Status)); }
    void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // sendEvent delivers before it returns and takes no ownership, so an event on the stack is
        // enough.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(target, &event);
    }

    SimShell shell;
    sim::SimController* controller = nullptr;
};

TEST_F(StatusWindowTest, OpensOnceAndShowsTheRowsAfterATick)
{
    openStatusWindow(shell, nullptr);
    TKVXStatus* status = window();
    ASSERT_NE(status, nullptr);
    openStatusWindow(shell, nullptr);
    EXPECT_EQ(window(), status);
    EXPECT_TRUE(status->polls());
    EXPECT_TRUE(status->windowTitle().startsWith("Status from")) << status->windowTitle().toStdString();

    QStringList menu;
    for (QAction* action : status->findChild<QMenuBar*>()->actions())
        menu << action->text();
    EXPECT_EQ(menu, (QStringList{"E&xit", "&Connect", "&Reset"}));

    shell.windows.tick(true, {});
    EXPECT_EQ(status->logic().page().rowText(0), " WARNING-- Feedback Lost");
    EXPECT_EQ(status->logic().page().rowText(1), "    FAIL-- Following Error");
    const QSize cell = status->view().cellSize();
    // 42 columns by 5 rows plus 4 pixels each way: a cell of 8 by 16 would give 340 by 84.
    EXPECT_EQ(status->naturalSize(), QSize(42 * cell.width() + 4, 5 * cell.height() + 4));
}

TEST_F(StatusWindowTest, ExitAndEscapeCloseFromTheNextTick)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Exit");
        openStatusWindow(shell, nullptr);
        QPointer<TKVXStatus> status = window();
        ASSERT_NE(status, nullptr);
        if (escape)
            press(status, Qt::Key_Escape);
        else
            status->command(TKVXStatus::cmdExit);
        // Would carry out a pending deletion, so a window that survives it is really waiting for
        // the tick.
        settle();
        ASSERT_FALSE(status.isNull()) << "a live screen waits for the tick";
        EXPECT_EQ(window(), status.data());

        // Empties the record of the line, so that the bytes checked below can come from the
        // closing tick alone: it must close without polling.
        shell.bus.clearWire();
        shell.windows.tick(true, {});
        EXPECT_EQ(window(), nullptr);
        EXPECT_TRUE(shell.bus.hostBytes().empty());
        settle();
        EXPECT_TRUE(status.isNull());
    }
}

TEST_F(StatusWindowTest, ATimeoutShowsTheErrorAndTheNextTickCloses)
{
    openStatusWindow(shell, nullptr);
    QPointer<TKVXStatus> status = window();
    controller->faults.silent = true;
    // Queued before the tick, because the message comes up inside it. The window keeps its slot
    // through that tick and gives it up in the next.
    shell.scriptedHost.expect(linkErrorMessage('B', LinkError::Timeout), "KVX COMMUNICATIONS");
    shell.windows.tick(true, {});
    EXPECT_EQ(window(), status.data());
    shell.windows.tick(true, {});
    EXPECT_EQ(window(), nullptr);
    settle();
    EXPECT_TRUE(status.isNull());
    EXPECT_EQ(shell.scriptedHost.shown.size(), 1u);
}

TEST_F(StatusWindowTest, TheMainWindowsCloseIsCarriedOutAtOnce)
{
    openStatusWindow(shell, nullptr);
    QPointer<TKVXStatus> status = window();
    // No tick follows, unlike with Exit and Escape: the slot must be empty as soon as the call
    // returns.
    shell.windows.closeLiveWindows();
    EXPECT_EQ(window(), nullptr);
    settle();
    EXPECT_TRUE(status.isNull());
}

TEST_F(StatusWindowTest, LayoutAcceleratorsGoToTheMainWindow)
{
    openStatusWindow(shell, nullptr);
    // Offscreen windows get no key path for shortcuts, so each one is fired by its key.
    for (const auto& [key, command] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_O), mainwin::cmdOpenLayout},
                                       std::pair{QKeySequence(Qt::CTRL | Qt::Key_S), mainwin::cmdSaveLayout}}) {
        // Cleared for each key, so the comparison also fails if one key press forwards its command
        // twice.
        shell.forwarded.clear();
        fireShortcut(*window(), key);
        EXPECT_EQ(shell.forwarded, std::vector<int>{command}) << key.toString().toStdString();
    }
}

TEST_F(StatusWindowTest, NoStatusBitsNoScreen)
{
    shell.controllerSession.faultCount = 0;
    openStatusWindow(shell, nullptr);
    EXPECT_EQ(window(), nullptr);

    // Created anyway, it closes in its set-up without entering its slot.
    QPointer<TKVXStatus> status = new TKVXStatus(shell, nullptr);
    EXPECT_EQ(window(), nullptr);
    // The window has no parent and the test does not delete it, so its disappearance here shows
    // that it disposes of itself.
    settle();
    EXPECT_TRUE(status.isNull());
}

}  // namespace
}  // namespace kvx::test
