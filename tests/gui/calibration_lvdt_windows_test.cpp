// The calibration and LVDT setup windows offscreen over the demo HOY at H and
// TOV at A: what the panels show after a tick, the tool box's states and
// hover text, adjust mode's controls, and the close that waits for a tick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <thread>
#include <utility>

#include "link/controller_types.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "support/gui_support.h"
#include "support/sim_shell.h"
#include "tables/calibration_window.h"
#include "tables/lvdt_window.h"
#include "ui/nested_events.h"

namespace kvx::test {
namespace {

class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(shell.bus);
        shell.hostSettings.serial.replyTimeoutMs = 5;
    }
    void TearDown() override
    {
        shell.windows.closeEditors();
        settle();
        EXPECT_TRUE(shell.windows.empty());
        shell.scriptedHost.verifyAllShown();
    }
    void connect(char station, std::uint32_t baud, const char* file, SessionIdentity identity)
    {
        ASSERT_TRUE(shell.openSimLine(baud));
        shell.controllerSession.identity = identity;
        ASSERT_TRUE(readSetupFile(shell.controllerSession, shell.controllerSession.identityWord(),
                                  std::filesystem::path(KVX_DEMO_DIR) / file, SetupForm::Plain, shell.scriptedHost));
        shell.controllerSession.identity = identity;
        controller = shell.bus.find(station);
    }

    SimShell shell;
    sim::SimController* controller = nullptr;
};

TEST_F(DemoWindowTest, TheCalibrationWindowFollowsTheControllersCalibration)
{
    connect('H', 9600, "HOYA1740v112.ini", {'H', 'A', typeCodeHoy, 1740, 112, true});
    openCalibration(shell, nullptr);
    auto* frame = dynamic_cast<TCalibrateFrame*>(shell.windows.at(Slot::Calibration));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->windowTitle().startsWith("Calibration for"));
    frame->tick();
    EXPECT_EQ(frame->logic().leftValues()[1], "IDLE        ");
    // Capture and save wait for calibration; the level is below the edit level.
    for (const int command : {calcmd::calibrate, calcmd::captureNull, calcmd::saveToEeprom})
        EXPECT_TRUE(frame->toolButton(command)->isChecked()) << command;
    EXPECT_FALSE(frame->toolButton(calcmd::exitCalibrate)->isChecked());

    shell.level = 1;
    frame->refreshTitle();
    frame->dispatch(calcmd::calibrate);
    frame->tick();
    EXPECT_EQ(frame->logic().leftValues()[1], "CAL. START  ");
    EXPECT_FALSE(frame->toolButton(calcmd::captureNull)->isChecked());
    shell.scriptedHost.expect("NULL Positions Captured.", "");
    frame->dispatch(calcmd::captureNull);
    frame->tick();
    EXPECT_EQ(frame->logic().leftValues()[1], "CAPTURE NULL");
    EXPECT_EQ(controller->codesReceived, (std::vector<char>{'5', '6'}));

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(frame->toolButton(calcmd::captureNull), &enter);
    EXPECT_EQ(frame->client().hoverText(), "Captue Null");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(frame->toolButton(calcmd::captureNull), &leave);
    EXPECT_TRUE(frame->client().hoverText().isEmpty());
    frame->grab();  // paints the panel

    // A user's close waits for the next tick; nothing is sent to the controller.
    QPointer<TCalibrateFrame> window = frame;
    static_cast<QWidget*>(frame)->close();
    settle();
    EXPECT_TRUE(window);
    shell.windows.tick(true, {});
    settle();
    EXPECT_FALSE(window);
    EXPECT_EQ(controller->codesReceived.size(), 2u);
}

// Every value stands apart from its label: at least a blank's room between
// the label's last black pixel and the value's first blue one ("Calibrate
// Mode:" ran into "IDLE" in cells of the rounded character width).
TEST_F(DemoWindowTest, TheCalibrationValuesStandApartFromTheirLabels)
{
    connect('H', 9600, "HOYA1740v112.ini", {'H', 'A', typeCodeHoy, 1740, 112, true});
    openCalibration(shell, nullptr);
    auto* frame = dynamic_cast<TCalibrateFrame*>(shell.windows.at(Slot::Calibration));
    ASSERT_NE(frame, nullptr);
    frame->tick();
    TCalibrateClient& client = frame->client();
    const QImage panel = client.grab().toImage();
    const QFontMetrics metrics(client.font());
    const int blank = metrics.horizontalAdvance(' ');
    int rows = 0;
    for (int top = 0; top + metrics.height() <= panel.height(); top += metrics.height()) {
        // The rows of each box, the left one first.
        for (const auto& [from, to] : {std::pair{0, panel.width() / 2}, std::pair{panel.width() / 2, panel.width()}}) {
            int lastBlack = -1;
            int firstBlue = -1;
            for (int x = from; x < to; ++x)
                for (int y = top; y < top + metrics.height(); ++y) {
                    const QColor c = panel.pixelColor(x, y);
                    const bool blue = c.blue() > 150 && c.red() < 100 && c.green() < 100;
                    const bool black = c.lightness() < 80 && !blue;
                    if (blue && firstBlue < 0)
                        firstBlue = x;
                    if (black && firstBlue < 0)
                        lastBlack = x;
                }
            if (firstBlue < 0 || lastBlack < 0)
                continue;
            ++rows;
            EXPECT_GE(firstBlue - lastBlack, blank) << "row at " << top << ", x " << from;
        }
    }
    EXPECT_EQ(rows, 15);
    static_cast<QWidget*>(frame)->close();
    shell.windows.tick(true, {});
}

// In adjust mode the numeric pad's "+" and "-" step the offset as the buttons
// do (the other "+" key does not), and clicks made while a step waits for the
// valve to settle each count.
TEST_F(DemoWindowTest, TheNumericPadStepsTheLvdtOffsetAndEveryClickCounts)
{
    connect('A', 19200, "TOVA1021v123.ini", {'A', 'A', typeCodeTov, 1021, 123, true});
    auto* window = new TLVDT(shell, nullptr, 5);
    window->show();
    settle();
    const auto key = [window](int code, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : window, &press);
    };
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(window->logic().offsetShown(), 0) << "not in adjust mode";
    shell.scriptedHost.expect(std::string(lvdtStartQuestion), " ", Answer::Yes);
    window->command(lvdtcmd::start);
    window->activateWindow();
    settle();
    key(Qt::Key_Plus, Qt::KeypadModifier);
    key(Qt::Key_Plus, Qt::KeypadModifier);
    key(Qt::Key_Minus, Qt::KeypadModifier);
    key(Qt::Key_Plus, Qt::NoModifier);
    EXPECT_EQ(window->logic().offsetShown(), 1);

    shell.scriptedHost.duringEvents = [window] {
        for (int i = 0; i < 4; ++i)
            window->plusButton()->click();
    };
    window->plusButton()->click();
    EXPECT_EQ(window->logic().offsetShown(), 6);
    EXPECT_EQ(window->slider()->value(), 56);
    static_cast<QWidget*>(window)->close();
    shell.windows.tick(true, {});
    settle();
}

TEST_F(DemoWindowTest, TheLvdtWindowShowsItsAdjustControlsOnlyInAdjustMode)
{
    connect('A', 19200, "TOVA1021v123.ini", {'A', 'A', typeCodeTov, 1021, 123, true});
    auto* window = new TLVDT(shell, nullptr, 0);
    window->show();
    settle();
    ASSERT_TRUE(shell.windows.isOpen(Slot::Lvdt));
    EXPECT_EQ(window->windowTitle(), "LVDT Setup");
    EXPECT_EQ(window->size(), QSize(window->layout().clientWidth(), window->layout().clientHeight()));
    EXPECT_FALSE(window->plusButton()->isVisible());
    EXPECT_FALSE(window->slider()->isVisible());
    EXPECT_TRUE(window->startButton()->isEnabled());
    EXPECT_FALSE(window->restartButton()->isEnabled());
    for (int i = 0; i < 40; ++i)
        window->tick();
    // The demo's signal: (7.5 - 0.25 mm) x 0.8 % with a ripple of 0.3.
    EXPECT_GE(window->logic().signalShown(), 5);
    EXPECT_LE(window->logic().signalShown(), 6);
    window->grab();
    ASSERT_TRUE(window->markerDrawn());

    shell.scriptedHost.expect(std::string(lvdtStartQuestion), " ", Answer::Yes);
    window->command(lvdtcmd::start);
    EXPECT_TRUE(window->plusButton()->isVisible());
    EXPECT_TRUE(window->slider()->isVisible());
    EXPECT_EQ(window->slider()->maximum(), 100);
    EXPECT_FALSE(window->startButton()->isEnabled());
    window->command(lvdtcmd::plus);
    EXPECT_EQ(window->logic().offsetShown(), 1);
    EXPECT_EQ(window->slider()->value(), 51);

    window->refreshTitle();
    EXPECT_TRUE(window->windowTitle().startsWith("LVDT adjust for"));
    QPointer<TLVDT> open = window;
    static_cast<QWidget*>(window)->close();  // the close box: the next tick closes
    settle();
    ASSERT_TRUE(open);
    EXPECT_EQ(controller->codesReceived, std::vector<char>{'1'});
    shell.windows.tick(true, {});
    settle();
    EXPECT_FALSE(open);
    EXPECT_EQ(controller->codesReceived, (std::vector<char>{'1', '0'}));
}

// A second close while the close sequence waits on the line (handling the
// events in place) must wait for the sequence: it destroyed the window under
// it, which then sent its '0' from freed memory (found by the GUI monkey).
TEST_F(DemoWindowTest, TheLvdtWindowOutlivesACloseThatComesDuringItsCloseSequence)
{
    connect('A', 19200, "TOVA1021v123.ini", {'A', 'A', typeCodeTov, 1021, 123, true});
    auto* window = new TLVDT(shell, nullptr, 5);
    window->show();
    settle();
    QPointer<TLVDT> open = window;
    static_cast<QWidget*>(window)->close();  // the close box: the next tick closes
    bool closedAgain = false;
    shell.scriptedHost.duringEvents = [&] {
        closedAgain = true;
        QTimer::singleShot(0, [&] {
            if (open)
                static_cast<QWidget*>(open.data())->close();  // the close box again
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        handleEventsInPlace();
    };
    shell.windows.tick(true, {});  // the sequence: write and save the offset, wait, send '0'
    ASSERT_TRUE(closedAgain);
    EXPECT_TRUE(open) << "destroyed while its close sequence ran";
    EXPECT_EQ(controller->codesReceived, std::vector<char>{'0'});
    for (int wait = 0; wait < 100 && open; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        settle();
    }
    EXPECT_FALSE(open);
    EXPECT_FALSE(shell.windows.isOpen(Slot::Lvdt));
}

}  // namespace
}  // namespace kvx::test
