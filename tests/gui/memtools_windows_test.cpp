// The memory tools' windows offscreen: Block Read's continuous read runs from
// the event loop (the main window keeps painting; a key, a click or the close
// box stops it with a beep), Block Write's buttons, the upload dialog over
// the simulated flash receiver, and the main window's commands with their levels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <thread>

#include "link/controller_types.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "memtools/block_read_dialog.h"
#include "memtools/block_write_dialog.h"
#include "memtools/program_upload_dialog.h"
#include "services/commands.h"
#include "shell/main_window.h"
#include "sim/demo_bus.h"
#include "sim/sim_serial_device.h"
#include "support/gui_support.h"
#include "support/main_window_world.h"
#include "support/online_controller.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"
#include "ui/text_page_view.h"

namespace kvx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the event loop until `done` or `ms` milliseconds have passed.
bool spinUntil(const std::function<bool()>& done, int ms)
{
    // The condition is tested before each pass and once more after the last, so the result is
    // false only if it still fails when the time is up. A condition that is constantly false turns
    // the call into a plain wait that keeps timers and events running.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents returns at once when nothing is pending, so without this sleep the loop
        // would spin at full load.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    // Qt drops the filter by itself when the counter is destroyed, so the counter may go before
    // the widget.
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints as usual while it is counted.
        return false;
    }
    int paints = 0;
};

// Each test gets a fresh shell, connects a simulated controller to it and opens the tool windows
// through the shell's registry. The windows left open are closed in TearDown.
class MemtoolsWindowsTest : public ::testing::Test {
protected:
    // Returns the simulated controller so that a test can put bytes in its memory and look at them
    // afterwards. The name hides nothing of Qt here, but it is why the tests write
    // QObject::connect in full.
    sim::SimController& connect(std::uint8_t typeCode, ProtocolMode mode = ProtocolMode::Soh)
    {
        return connectStationB(shell, typeCode, mode);
    }
    void TearDown() override
    {
        // Each slot is looked up just before its close, since a test may have opened none of these
        // windows. A test can end with its read still running, so this also covers a close through
        // Screen in the middle of a read.
        for (const Slot slot : {Slot::BlockRead, Slot::BlockWrite, Slot::Connect})
            if (Screen* open = shell.windows.at(slot))
                open->close();
        // Closed windows go away through the event loop, so the registry is checked after the
        // pending events have run.
        settle();
        EXPECT_TRUE(shell.windows.empty());
        shell.scriptedHost.verifyAllShown();
    }
    TBlkrd& openReader()
    {
        // The dialog is not handed back by this call; it is found again in its registry slot,
        // which holds it as a Screen and so needs the cast.
        openBlockRead(shell, nullptr);
        auto* reader = dynamic_cast<TBlkrd*>(shell.windows.at(Slot::BlockRead));
        EXPECT_NE(reader, nullptr);
        return *reader;
    }

    SimShell shell;
};

TEST_F(MemtoolsWindowsTest, BlockReadIsSizedForItsDumpAndHintsItsButtons)
{
    connect(typeCodeTov).poke(0x0300, Bytes{0xDE, 0xAD, 0xBE, 0xEF});
    TBlkrd& reader = openReader();
    const QSize cell = reader.view().cellSize();
    // The size follows the font: a cell of 8 by 16 pixels would give 39 * 8 + 20 = 332 by 10 * 16
    // + 88 = 248.
    EXPECT_EQ(reader.size(), QSize(39 * cell.width() + 20, 10 * cell.height() + 88));
    EXPECT_TRUE(reader.windowTitle().startsWith("Read from")) << reader.windowTitle().toStdString();

    // The events are sent straight to the button, so the hint is tested without a real mouse
    // pointer.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(reader.button(TBlkrd::cmdTestCommunications), &enter);
    EXPECT_EQ(reader.hint(), "Test Communications");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(reader.button(TBlkrd::cmdTestCommunications), &leave);
    EXPECT_EQ(reader.hint(), "");

    // The address is taken as hexadecimal, so "300" means 0x0300, where the bytes were put, and
    // the edit then shows it filled up to six digits.
    reader.addressEdit().setText("300");
    reader.lengthEdit().setText("4");
    reader.button(TBlkrd::cmdReadOnce)->click();
    // The dump groups bytes in the order they lie in memory: DE and AD become "DEAD", with no swap
    // within the pair. Block Write's word view does swap them.
    EXPECT_EQ(reader.logic().page().rowText(0), "DEAD BEEF");
    EXPECT_EQ(reader.addressEdit().text(), "000300");

    // A second read of the same bytes repaints nothing of the dump.
    settle();
    reader.button(TBlkrd::cmdReadOnce)->click();
    EXPECT_TRUE(reader.view().refresh().isEmpty());
}

TEST_F(MemtoolsWindowsTest, LengthZeroSelectsTheLengthEdit)
{
    connect(typeCodeTov);
    TBlkrd& reader = openReader();
    reader.show();
    reader.activateWindow();
    reader.lengthEdit().setText("0");
    // The box comes up inside command(), so its expectation has to be set before the call.
    shell.scriptedHost.expect("Length is zero", "Read");
    reader.command(TBlkrd::cmdReadOnce);
    EXPECT_TRUE(reader.lengthEdit().hasSelectedText());
    // The length is checked before anything is read, so a refused command leaves the count at
    // zero.
    EXPECT_EQ(reader.logic().readCount(), 0);
}

TEST_F(MemtoolsWindowsTest, TestCommunicationsReadsContinuouslyUntilAKeyThenBeeps)
{
    connect(typeCodeTov);
    TBlkrd& reader = openReader();
    // The button fills in address and length itself, which is why the test sets neither. The click
    // returns with the read still running, and the event loop below drives it on.
    reader.button(TBlkrd::cmdTestCommunications)->click();
    EXPECT_EQ(reader.addressEdit().text(), "000024");
    EXPECT_EQ(reader.lengthEdit().text(), "16");
    ASSERT_TRUE(spinUntil([&] { return reader.logic().readCount() >= 5; }, 2000));
    EXPECT_TRUE(reader.logic().running());

    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    // The key goes to a child edit and not to the dialog, so the stop has to work whichever
    // control has the keyboard.
    QApplication::sendEvent(&reader.lengthEdit(), &key);
    ASSERT_TRUE(spinUntil([&] { return !reader.logic().running(); }, 2000));
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
    EXPECT_EQ(reader.lengthEdit().text(), "16") << "the key stopped the read and went no further";
    const long reads = reader.logic().readCount();
    // A wait of 50 ms with the loop running gives a stray read the time to show up in the count.
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(reader.logic().readCount(), reads);
}

TEST_F(MemtoolsWindowsTest, FirstCloseStopsTheContinuousReadSecondCloses)
{
    connect(typeCodeTov);
    // The window is deleted once it is really closed. The QPointer then turns null, which lets the
    // test tell a refused close from a carried out one.
    QPointer<TBlkrd> reader = &openReader();
    shell.scriptedHost.expect("Length is zero", "Read");
    reader->command(TBlkrd::cmdReadContinuous);  // the length is still 0
    EXPECT_FALSE(reader->logic().running());
    reader->lengthEdit().setText("8");
    reader->command(TBlkrd::cmdReadContinuous);
    ASSERT_TRUE(reader->logic().running());

    // The qualified call picks QWidget's close, which sends the same close event as the close box,
    // and not the close of the Screen interface.
    reader->QWidget::close();  // the close box
    settle();
    // With a read running the close event is refused: it asks the read to stop, and the window
    // must outlive the settle.
    ASSERT_TRUE(reader);
    ASSERT_TRUE(spinUntil([&] { return !reader->logic().running(); }, 2000));
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
    EXPECT_TRUE(shell.windows.isOpen(Slot::BlockRead));

    // No read is left to stop, so the same event now closes the window and frees its slot.
    reader->QWidget::close();
    settle();
    EXPECT_FALSE(reader);
    EXPECT_FALSE(shell.windows.isOpen(Slot::BlockRead));
}

TEST_F(MemtoolsWindowsTest, AClickStopsTheReadAndIsNotPassedOn)
{
    connect(typeCodeTov);
    TBlkrd& reader = openReader();
    reader.lengthEdit().setText("8");
    reader.command(TBlkrd::cmdReadContinuous);
    ASSERT_TRUE(spinUntil([&] { return reader.logic().readCount() >= 2; }, 2000));
    QPushButton* once = reader.button(TBlkrd::cmdReadOnce);
    int clicked = 0;
    // The test listens to pressed because it sends a press without a release: clicked would stay
    // silent even if the press did reach the button.
    QObject::connect(once, &QPushButton::pressed, [&] { ++clicked; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), once->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(once, &press);
    ASSERT_TRUE(spinUntil([&] { return !reader.logic().running(); }, 2000));
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
}

// A box elsewhere (or an upload) holds the line: the read waits, and the
// keys and clicks go to whoever holds it.
TEST_F(MemtoolsWindowsTest, WhileTheLineIsHeldTheReadWaitsAndLeavesTheInputAlone)
{
    connect(typeCodeTov);
    TBlkrd& reader = openReader();
    reader.lengthEdit().setText("8");
    reader.command(TBlkrd::cmdReadContinuous);
    ASSERT_TRUE(spinUntil([&] { return reader.logic().readCount() >= 2; }, 2000));
    {
        // The hold lasts until the end of this block; leaving the block lets the read go on.
        const PollingHold box(shell.controllerSession);
        // A read already under way may still finish, so the count is taken after a short wait.
        spinUntil([] { return false; }, 20);
        const long reads = reader.logic().readCount();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        // The same kind of key that stops a read elsewhere must arrive in the edit here, and the
        // read must stay in its running state without counting up.
        QApplication::sendEvent(&reader.addressEdit(), &key);
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(reader.logic().readCount(), reads);
        EXPECT_TRUE(reader.logic().running());
        EXPECT_TRUE(reader.addressEdit().text().endsWith("x"));
    }
    // The count is taken anew after the release, so the next check needs a read made since then.
    const long reads = reader.logic().readCount();
    ASSERT_TRUE(spinUntil([&] { return reader.logic().readCount() > reads; }, 2000)) << "the read goes on";
    EXPECT_EQ(shell.scriptedHost.beeps, 0);
}

TEST_F(MemtoolsWindowsTest, BlockWriteReadsAtOnceWhenTheSizeChanges)
{
    auto& controller = connect(typeCodeTov);
    // Words lie low byte first: 34 12 in memory is the word 0x1234.
    controller.poke(0x0300, Bytes{0x34, 0x12});
    openBlockWrite(shell, nullptr);
    auto* writer = dynamic_cast<TBlkwr*>(shell.windows.at(Slot::BlockWrite));
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->windowTitle().startsWith("Write/Read for"));
    EXPECT_TRUE(writer->control(TBlkwr::cmdByte)->isChecked());
    EXPECT_TRUE(writer->control(TBlkwr::cmdHex)->isChecked());
    EXPECT_EQ(writer->contentsEdit().text(), "00");

    writer->addressEdit().setText("300");
    // Choosing the size is enough to read the address again; no read button is pressed in between.
    writer->control(TBlkwr::cmdWord)->click();
    EXPECT_EQ(writer->contentsEdit().text(), "1234");
    // The same value in the other base: 0x1234 = 4096 + 512 + 48 + 4 = 4660.
    writer->control(TBlkwr::cmdDec)->click();
    EXPECT_EQ(writer->contentsEdit().text(), "4660");

    // Decimal is still chosen, so "65" is 0x41. As a word it is stored as 41 00, and the high byte
    // overwrites the old 12.
    writer->contentsEdit().setText("65");
    writer->control(TBlkwr::cmdLoadValue)->click();
    EXPECT_EQ(controller.peek(0x0300, 2), (Bytes{0x41, 0x00}));
    EXPECT_EQ(writer->contentsEdit().text(), "65");
    // One beep in total for the whole sequence of size change, base change and load.
    EXPECT_EQ(shell.scriptedHost.beeps, 1);

    // A second open leaves the existing window in its slot, hence the comparison of the pointers.
    openBlockWrite(shell, nullptr);  // one at a time
    EXPECT_EQ(shell.windows.at(Slot::BlockWrite), writer);
}

// Puts a flash receiver on the bus in place of a controller and opens the line to it. The upload
// blocks in a modal dialog, so whatever a test does to that dialog has to be arranged beforehand
// with whileOpen.
class UploadDialogTest : public MemtoolsWindowsTest {
protected:
    void SetUp() override
    {
        // The receiver and the short reply timeout are in place before the line is opened.
        receiver = &shell.bus.addFlashReceiver(19200, {});
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.openSimLine());
        // Opening the line may leave bytes on the wire record. Clearing it lets the tests take an
        // empty record as proof that the upload sent nothing.
        shell.bus.clearWire();
    }
    // Calls `during` with the open upload dialog once it is shown.
    void whileOpen(std::function<void(TProgramUpload&)> during)
    {
        // The zero timer fires in the dialog's own event loop, so this must be called before the
        // upload starts. The callback is copied because whileOpen returns first, but the variables
        // it refers to must live until the dialog is gone. If no upload dialog is up, nothing is
        // called.
        QTimer::singleShot(0, [during] {
            if (auto* dialog = dynamic_cast<TProgramUpload*>(QApplication::activeModalWidget()))
                during(*dialog);
        });
    }

    TempDir dir;
    // Points to the receiver that the shell's bus holds; SetUp fills it in.
    sim::FlashReceiver* receiver = nullptr;
};

TEST_F(UploadDialogTest, UploadRunsWithTheLineHeldAndClosesItself)
{
    // Ten lines of equal length, 1 + 45 + 1 = 47 bytes each and 470 in all, so each line moves the
    // gauge by exactly 10 percent.
    std::string program;
    for (int i = 0; i < 10; ++i)
        program += ":" + std::string(45, static_cast<char>('0' + i)) + "\n";
    shell.scriptedHost.openFileAnswers.push_back((dir.write("flash.ram", program)).string());
    std::vector<int> gauge;
    bool lineHeld = false;
    whileOpen([&](TProgramUpload& dialog) {
        // The flags are copied while the dialog is up, since the upload has restored them by the
        // time it returns.
        lineHeld = shell.controllerSession.lineHeld && !shell.controllerSession.pollingEnabled;
        QObject::connect(&dialog.gauge(), &QProgressBar::valueChanged, [&](int value) { gauge.push_back(value); });
    });
    runProgramUpload(shell, nullptr);
    EXPECT_EQ(shell.scriptedHost.openFileDialogs,
              (std::vector<std::pair<std::string, std::string>>{{"Program Select", "Ram Files|*.ram;*.jmt|"}}));
    EXPECT_EQ(shell.scriptedHost.openFileDirectories,
              std::vector<std::string>{shell.hostSettings.workingDirectory.string()});
    EXPECT_TRUE(lineHeld);
    // valueChanged reports changes only, so the starting 0 is missing and each step appears once.
    EXPECT_EQ(gauge, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(receiver->program(), program);
    EXPECT_TRUE(shell.controllerSession.pollingEnabled);
    EXPECT_FALSE(shell.controllerSession.lineHeld);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(UploadDialogTest, CancelledFileDialogSendsNothing)
{
    // An empty optional stands for a file dialog closed without a choice.
    shell.scriptedHost.openFileAnswers.push_back(std::nullopt);
    runProgramUpload(shell, nullptr);
    EXPECT_TRUE(shell.bus.hostBytes().empty());
    EXPECT_TRUE(shell.controllerSession.pollingEnabled);
}

// An empty program is refused before the window could show a full gauge.
TEST_F(UploadDialogTest, AnEmptyProgramSaysLengthIsZeroAndOpensNoWindow)
{
    shell.scriptedHost.openFileAnswers.push_back((dir.write("empty.jmt", "")).string());
    bool shown = false;
    // This callback would run only if an upload dialog were up, so the flag staying false shows
    // that none opened.
    whileOpen([&](TProgramUpload&) { shown = true; });
    shell.scriptedHost.expect("Length is zero", "Read");
    runProgramUpload(shell, nullptr);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(shell.bus.hostBytes().empty());
}

TEST_F(UploadDialogTest, CancelDuringTheXoffPauseEndsBeforeTheNextLine)
{
    // The receiver pauses the sender after each line, so the cancel at 100 ms falls in the pause
    // after the first one.
    receiver->schedule.xoffEvery = 1;
    std::string program = ":first\n:second\n:third\n";
    shell.scriptedHost.openFileAnswers.push_back((dir.write("flash.jmt", program)).string());
    whileOpen([](TProgramUpload& dialog) {
        // The dialog is the timer's context object, so the click is dropped if the dialog goes
        // first.
        QTimer::singleShot(100, &dialog, [&dialog] { dialog.cancelButton().click(); });
    });
    // The number in the text is that of the lines sent, and it agrees with the receiver, which
    // holds ":first" alone.
    shell.scriptedHost.expect("Upload cancelled after line 1: the controller has not received the whole program.",
                              "Programming To Flash");
    runProgramUpload(shell, nullptr);
    EXPECT_EQ(receiver->program(), ":first\n");
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
}

// A loader that answers XOFF and never XON: the gauge says what the upload
// waits for, and Cancel ends it during the wait, naming the lines sent.
TEST_F(UploadDialogTest, AWaitForXonShowsInTheGaugeAndCancelEndsIt)
{
    receiver->schedule.stuckAt = 2;
    shell.bus.timingModel = true;  // each read for XON takes its 5 ms, as on a real line
    shell.scriptedHost.openFileAnswers.push_back((dir.write("flash.ram", ":first\n:second\n:third\n")).string());
    QString during;
    whileOpen([&](TProgramUpload& dialog) {
        QTimer::singleShot(1300, &dialog, [&] {  // past the pause after XOFF, reading for XON
            // The text is read before the click, while the upload is still waiting.
            during = dialog.gauge().text();
            dialog.cancelButton().click();
        });
    });
    shell.scriptedHost.expect("Upload cancelled after line 2: the controller has not received the whole program.",
                              "Programming To Flash");
    runProgramUpload(shell, nullptr);
    // Only the ending is compared, which leaves the percentage in front of it open.
    EXPECT_TRUE(during.endsWith(QStringLiteral("% waiting for the controller (XOFF)\u2026"))) << during.toStdString();
    EXPECT_EQ(receiver->program(), ":first\n:second\n");
}

// The main window over the demo line: Block Read, Block Write and the upload
// by their commands and levels, and its logo painting during a continuous read.
class MemtoolsMainWindowTest : public ::testing::Test, protected MainWindowWorld {
protected:
    void start(const std::string& configuration, const char* setup)
    {
        // The working directory is written first, so that the window finds its configuration when
        // it starts.
        writeWorkingDirectory(configuration, setup);
        window = makeMainWindow();
        window->start();
        settle();
        window->registry().closeEditors();  // the connect window the start posted
        // The closed window needs another round of events to go, which leaves the connect slot
        // free for the tests.
        settle();
    }
    void TearDown() override
    {
        // The window is destroyed before the check, so boxes it asks for while closing are still
        // accounted for.
        window.reset();
        host.verifyAllShown();
    }

    std::unique_ptr<TMainwin> window;
};

// A screen the main timer serves, counting its ticks.
struct CountedScreen final : Screen {
    // Asks for the timer's service, so a count of zero means that the timer held back and not that
    // the screen was idle.
    bool polls() const override { return true; }
    void tick() override { ++ticks; }
    // Nothing to close: the screen is a local variable of the test, which must take it out of the
    // registry itself.
    void close() override {}
    int ticks = 0;
};

TEST_F(MemtoolsMainWindowTest, TheMainWindowKeepsPaintingDuringAContinuousRead)
{
    bus.timingModel = true;  // each read takes its wire time, as on a real line
    start("J;2044;B;SEK;B;205\nS;1;19200;250;0\nP;1;sim;none\n", "SEKB2044v205.ini");
    window->show();
    window->dispatch(mainwin::cmdBlockRead);
    auto* reader = dynamic_cast<TBlkrd*>(window->registry().at(Slot::BlockRead));
    ASSERT_NE(reader, nullptr);
    window->dispatch(mainwin::cmdBlockRead);
    EXPECT_EQ(window->registry().at(Slot::BlockRead), reader) << "one at a time";

    reader->lengthEdit().setText("64");
    reader->command(TBlkrd::cmdReadContinuous);
    ASSERT_TRUE(reader->logic().running());
    // Counting starts after the read is running, so paints from showing the window are left out.
    PaintCounter logo(*window->centralWidget());
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 400) {
        // update() only queues a paint and merges repeated requests; the paint happens when
        // processEvents gets its turn. A read that blocked the loop would keep the count down.
        window->centralWidget()->update();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_GE(logo.paints, 3) << "the main window repaints while the read runs";
    EXPECT_GE(reader->logic().readCount(), 3);
    EXPECT_TRUE(reader->logic().running());

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // The key goes to the main window and not to the reader, and still has to stop the read.
    QApplication::sendEvent(window.get(), &key);
    ASSERT_TRUE(spinUntil([&] { return !reader->logic().running(); }, 2000));
    EXPECT_EQ(host.beeps, 1);
}

// While the upload holds the line, the main timer serves no screen, not even
// those that run whatever polls say (a search in the connect window).
TEST_F(MemtoolsMainWindowTest, TheTimerServesNoScreenWhileTheLineIsHeld)
{
    start("J;2044;B;SEK;B;205\nS;1;19200;250;0\nP;1;sim;none\n", "SEKB2044v205.ini");
    CountedScreen searcher;
    window->registry().enter(Slot::Connect, searcher);
    // Tells the main window that the registry has changed behind its back, as the screen was
    // entered directly.
    window->screensChanged();
    {
        const LineHold upload(session);
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(searcher.ticks, 0);
    }
    // The counterpart of the zero above: once the hold is gone the ticks come, so the timer was
    // alive and merely held back.
    EXPECT_TRUE(spinUntil([&] { return searcher.ticks > 0; }, 1000));
    // The screen is destroyed at the end of this test but the window lives on until TearDown, so
    // it must leave the registry here.
    window->registry().leave(Slot::Connect, searcher);
    window->screensChanged();
}

// A continuous read has the line to itself: no other screen is polled in
// between, so neither its frames nor its failures mix with the read's. Once
// the read ends, the timer serves the screens again.
TEST_F(MemtoolsMainWindowTest, TheTimerPollsNoScreenWhileAContinuousReadRuns)
{
    start("J;2044;B;SEK;B;205\nS;1;19200;250;0\nP;1;sim;none\n", "SEKB2044v205.ini");
    CountedScreen status;
    window->registry().enter(Slot::Status, status);
    window->screensChanged();
    window->dispatch(mainwin::cmdBlockRead);
    auto* reader = dynamic_cast<TBlkrd*>(window->registry().at(Slot::BlockRead));
    ASSERT_NE(reader, nullptr);
    reader->lengthEdit().setText("16");
    reader->command(TBlkrd::cmdReadContinuous);
    spinUntil([] { return false; }, 100);
    // Without reads in this time, the zero ticks below would prove nothing.
    EXPECT_GT(reader->logic().readCount(), 0);
    EXPECT_EQ(status.ticks, 0);

    // Stops the read without a key or a click; the end is still announced by one beep.
    reader->logic().requestStop();
    ASSERT_TRUE(spinUntil([&] { return !reader->logic().running(); }, 1000));
    EXPECT_TRUE(spinUntil([&] { return status.ticks > 0; }, 1000));
    EXPECT_EQ(host.beeps, 1);
    window->registry().leave(Slot::Status, status);
    window->screensChanged();
}

TEST_F(MemtoolsMainWindowTest, UploadNeedsLevelTwoOnBir)
{
    start("J;4210;D;BIR;C;310\nS;1;19200;250;1\nP;1;sim;none\n", "BIRC4210v310.ini");
    ASSERT_EQ(session.identity.typeCode, typeCodeBir);
    ASSERT_NE(window->menuAction(mainwin::cmdProgramUpload), nullptr);
    EXPECT_FALSE(window->menuAction(mainwin::cmdProgramUpload)->isEnabled());
    // dispatch bypasses the disabled menu entry, so this shows that the command checks the level
    // itself.
    window->dispatch(mainwin::cmdProgramUpload);  // refused: no file dialog
    EXPECT_TRUE(host.openFileDialogs.empty());

    // The menu entries follow the new level at once, with no event loop in between.
    window->setAccessLevel(2);
    EXPECT_TRUE(window->menuAction(mainwin::cmdProgramUpload)->isEnabled());
    EXPECT_TRUE(window->menuAction(mainwin::cmdBlockRead)->isEnabled());
    EXPECT_TRUE(window->menuAction(mainwin::cmdBlockWrite)->isEnabled());
    // The file dialog is answered with a cancel: its opening shows that the command was let
    // through, and no upload needs to run.
    host.openFileAnswers.push_back(std::nullopt);
    window->dispatch(mainwin::cmdProgramUpload);
    EXPECT_EQ(host.openFileDialogs.size(), 1u);
}

}  // namespace
}  // namespace kvx::test
