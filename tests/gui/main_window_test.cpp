// The main window offscreen: first start, menus and toolbar per type and
// level, unavailable commands, the timer, and the close sequence.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

#include "discovery/line_window.h"
#include "link/commands.h"
#include "link/identify.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/commands.h"
#include "services/configuration.h"
#include "setup/session.h"
#include "setup/text_file.h"
#include "setup/trace.h"
#include "shell/main_window.h"
#include "sim/demo_bus.h"
#include "sim/sim_serial_device.h"
#include "support/file_size_limit.h"
#include "support/main_window_world.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

using namespace kvx::mainwin;

// The fixture joins a directory, settings, session, link and scripted host from MainWindowWorld
// with one main window. A test first writes its files, then calls window(), which builds the main
// window and reads the configuration, and then start(), which opens the port and posts the first
// command. Files written after the first window() call come too late for that read.
class MainWindowTest : public ::testing::Test, protected MainWindowWorld {
protected:
    // PELORIN.INI of a user whose COM1 is the simulated line, last on station B.
    void writeSimConfiguration(const char* extra = "")
    {
        // `extra` goes on as further records, so it must be whole lines ending in a newline, such
        // as "O;1\n". The setup file's name is built from the J record: SEK, B, 2044 and 205 give
        // SEKB2044v205.ini. The letter in the name is the fifth field, not the third, as
        // J;3107;C;SZZ;A;140 with SZZA3107v140.ini shows further down.
        writeWorkingDirectory(std::string("J;2044;B;SEK;B;205\nS;1;19200;250;0\nP;1;sim;none\n") + extra,
                              "SEKB2044v205.ini");
    }
    TMainwin& window()
    {
        // Built on first use, so that a test can prepare the directory beforehand. After
        // window_.reset() the next call builds a new window, which reads the configuration again.
        if (!window_)
            window_ = makeMainWindow();
        return *window_;
    }
    // Commands of the toolbar buttons that are pressed in, in toolbar order. Pressed in is how the
    // toolbar shows a command that is unavailable, so this is the list of what the user cannot
    // start.
    std::vector<int> pressedButtons()
    {
        std::vector<int> pressed;
        // toolButton() gives a pointer that may be null, so an entry without a button is passed
        // over instead of being read.
        for (const auto& button : window().menuState().toolbar)
            if (QToolButton* shown = window().toolButton(button.command); shown && shown->isChecked())
                pressed.push_back(button.command);
        return pressed;
    }

    // As a member of the derived class it is destroyed before the MainWindowWorld base, so the
    // window goes while the settings, port and host there still exist.
    std::unique_ptr<TMainwin> window_;
};

TEST_F(MainWindowTest, FirstStartWithoutConfiguration)
{
    // COM1 is /dev/ttyS0 by default; here it is a device that does not exist.
    settings.serial.ports[0].devicePath = (dir / "no-such-tty").string();
    window();
    // Building the window replaced the path set above, and start() is what opens the port, so the
    // path has to be set again between the two.
    settings.serial.ports[0].devicePath = (dir / "no-such-tty").string();  // the read reset the mapping
    // A box must be announced to the scripted host before the call that shows it, here start().
    host.expect("CANNOT INITIALIZE SERIAL PORT\nThe serial device " + (dir / "no-such-tty").string() +
                    " does not exist.",
                "KVXH");
    window().start();
    EXPECT_EQ(window().windowTitle().toStdString(), "ES-0000  TOV: A");
    EXPECT_EQ(window().windowHandle()->frameGeometry(), QRect(5, 5, 625, 381)) << "the frame, title bar included";
    EXPECT_EQ(settings.serial.baud, 19200u);
    // The menu resource follows the controller type: 1002 for the TOV here, 1004 for a SEK and
    // 1012 for an SZZ in the tests below.
    EXPECT_EQ(window().menuState().resource, 1002);
    EXPECT_EQ(window().postedCommand(), 0) << "nothing is posted when the port failed";
    window().close();
    EXPECT_FALSE(std::filesystem::exists(dir / "PELORIN.INI")) << "nothing written while the ES number is 0";
}

TEST_F(MainWindowTest, StartOpensComOneAndPostsConnect)
{
    writeSimConfiguration();
    window().start();
    EXPECT_TRUE(port.isOpen());
    // No events have run since start(), so the command is still waiting. Once they run, it is
    // carried out and opens the connect window, as the timer test shows.
    EXPECT_EQ(window().postedCommand(), cmdConnect);
    EXPECT_EQ(window().menuState().resource, 1004) << "the last controller was a SEK";
    EXPECT_EQ(window().windowTitle().toStdString(), "ES-2044  SEK: B");
}

TEST_F(MainWindowTest, AutoSearchPostsTheActiveList)
{
    // The O;1 record is the sole difference from the test above, and it changes the posted command
    // from Connect to the active list.
    writeSimConfiguration("O;1\n");
    window().start();
    EXPECT_EQ(window().postedCommand(), cmdActiveList);
}

TEST_F(MainWindowTest, ToolbarFollowsTheSetupAndTheCommandsThisBuildHas)
{
    writeSimConfiguration();
    window().start();
    const auto& toolbar = window().menuState().toolbar;
    std::vector<int> commands;
    for (const auto& button : toolbar)
        commands.push_back(button.command);
    // A SEK setup with parameters brings Parameter, Print, Application and Valve Code.
    for (int command : {cmdConnect, cmdActiveList, cmdDeviceList, cmdParameter, cmdPrintParameters,
                        cmdApplication, cmdValveCode})
        EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command;
    // The screens this build does not have yet are shown pressed in and greyed in the menu.
    const auto pressed = pressedButtons();
    // The check runs one way: a command this build lacks must be pressed in, but a pressed button
    // may well belong to a command it has, such as Application at level 0 below.
    for (const auto& button : toolbar) {
        if (!TMainwin::providedCommands().contains(button.command)) {
            EXPECT_NE(std::find(pressed.begin(), pressed.end(), button.command), pressed.end()) << button.command;
        }
    }
    // This project opens Application only from level 1 on.
    ASSERT_NE(window().menuAction(cmdApplication), nullptr);
    EXPECT_FALSE(window().menuAction(cmdApplication)->isEnabled());
    // Greyed in the menu and pressed in on the toolbar are two views of the same state, so both
    // are checked for the one command.
    EXPECT_NE(std::find(pressed.begin(), pressed.end(), cmdApplication), pressed.end());
    EXPECT_TRUE(window().menuAction(cmdParameter)->isEnabled());
    EXPECT_TRUE(window().menuAction(cmdAbout)->isEnabled());
}

// Help > About tells the release, the build and the licence, and describes the
// program as the menu entry and the AppStream data do.
TEST_F(MainWindowTest, AboutTellsTheReleaseTheBuildAndTheLicence)
{
    QString text, informative;
    // dispatch(cmdAbout) does not return while the box is up, so the reading is queued first and
    // runs inside the box's own event loop. If no box is up, both strings stay empty and the
    // checks below fail instead of the test hanging.
    QTimer::singleShot(0, &window(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        text = box->text();
        informative = box->informativeText();
        // Ends the box's loop; without the click dispatch() below would never return.
        box->button(QMessageBox::Ok)->click();
    });
    window().dispatch(cmdAbout);
    EXPECT_TRUE(text.contains("Version1.15")) << text.toStdString();
    const std::string about = informative.toStdString();
    // The build is seven or more lower-case hex digits, with "-dirty" allowed after them, or the
    // word "unknown"; "build 3fa9c21-dirty" would match, "build 3fa9c" would not.
    EXPECT_TRUE(std::regex_search(about, std::regex("\nRelease " KVX_VERSION ", build ([0-9a-f]{7,}(-dirty)?|unknown)")))
        << about;
    EXPECT_NE(about.find("\nLicence: "), std::string::npos) << about;

    // The text after `start` up to the line's end or the next tag.
    const auto after = [](const std::string& text, const std::string& start) {
        const auto at = text.find(start);
        // A missing start gives a text that names it, so the comparison fails with the reason in
        // its output.
        if (at == std::string::npos)
            return std::string("(" + start + " missing)");
        const auto from = at + start.size();
        // For "\nComment=Some tool\nIcon=x" and the start "\nComment=" this gives "Some tool".
        // With neither a newline nor a tag after it, the count becomes huge and substr stops at
        // the end of the text.
        return text.substr(from, text.find_first_of("\n<", from) - from);
    };
    std::string desktop, metainfo;
    ASSERT_TRUE(readTextFile(KVX_DESKTOP_ENTRY, 1 << 16, desktop));
    ASSERT_TRUE(readTextFile(KVX_METAINFO, 1 << 16, metainfo));
    // The first line of the box is the desktop entry's comment with a full stop added. The newline
    // in the start text ties the match to a key at the beginning of a line.
    EXPECT_EQ(about.substr(0, about.find('\n')), after(desktop, "\nComment=") + ".");
    EXPECT_EQ(about.substr(0, about.find('\n')), after(metainfo, "<summary>") + ".");
    // The metainfo must list a release of the version being built, so a new version needs its
    // entry there too.
    EXPECT_NE(metainfo.find("<release version=\"" KVX_VERSION "\""), std::string::npos);
}

TEST_F(MainWindowTest, TableCommandsOpenTheirScreensByLevelAndConnection)
{
    dir.write("PELORIN.INI", "J;1021;A;TOV;A;123\nS;1;19200;250;0\nP;1;sim;none\n");
    std::filesystem::copy_file(std::filesystem::path(KVX_DEMO_DIR) / "TOVA1021v123.ini", dir / "TOVA1021v123.ini");
    window().start();
    // Without a table in the setup the two commands could be greyed for another reason, and the
    // checks of level and connection below would prove nothing.
    ASSERT_TRUE(session.tablePresent);
    EXPECT_FALSE(window().menuAction(cmdBuildTable)->isEnabled()) << "the demo table builder opens at level 1";
    EXPECT_FALSE(window().menuAction(cmdLvdtSetup)->isEnabled()) << "LVDT setup needs the controller online";
    window().setAccessLevel(1);
    window().dispatch(cmdBuildTable);
    EXPECT_TRUE(window().registry().isOpen(Slot::TableBuilder));

    // The flag is set straight in the session, so no controller has to answer; the menu is then
    // rebuilt by hand to take the new state in.
    session.identity.online = true;
    window().rebuildMenu();
    ASSERT_TRUE(window().menuAction(cmdLvdtSetup)->isEnabled());
    window().dispatch(cmdLvdtSetup);
    EXPECT_TRUE(window().registry().isOpen(Slot::Lvdt));
    window().registry().closeEditors();
    QApplication::processEvents();
}

TEST_F(MainWindowTest, WithoutThePluginSzzCalibrateIsGreyedAndSaysWhy)
{
    dir.write("PELORIN.INI", "J;3107;C;SZZ;A;140\nS;1;19200;250;0\nP;1;sim;none\n");
    std::filesystem::copy_file(std::filesystem::path(KVX_DEMO_DIR) / "SZZA3107v140.ini", dir / "SZZA3107v140.ini");
    window().start();
    // Level 3 is set so that a low access level cannot be what greys Calibrate; the tooltip below
    // then names the missing plugin.
    window().setAccessLevel(3);
    ASSERT_EQ(window().menuState().resource, 1012);
    ASSERT_NE(window().menuAction(cmdCalibrate), nullptr);
    EXPECT_FALSE(window().menuAction(cmdCalibrate)->isEnabled());
    QToolButton* button = window().toolButton(cmdCalibrate);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(button->toolTip().startsWith("Calibrate is not available: no libszzcalibrate.so in "))
        << button->toolTip().toStdString();
    // dispatch() goes past the greyed menu item, so the command itself must also refuse, and do so
    // silently.
    window().dispatch(cmdCalibrate);
    EXPECT_TRUE(host.shown.empty()) << "no question, no dialog";
}

TEST_F(MainWindowTest, TheEditorCommandsOpenTheirScreensOnceAtTheirLevel)
{
    writeSimConfiguration();
    window().start();
    window().dispatch(cmdApplication);  // open level 1: nothing at level 0
    EXPECT_FALSE(window().registry().isOpen(Slot::Application));
    window().setAccessLevel(1);
    // One level is enough for all three: each command is dispatched once at level 1 and must fill
    // its own slot.
    for (const auto& [command, slot] : {std::pair{cmdApplication, Slot::Application},
                                        std::pair{cmdValveCode, Slot::ValveCode},
                                        std::pair{cmdFaultMask, Slot::FaultMask}}) {
        window().dispatch(command);
        EXPECT_TRUE(window().registry().isOpen(slot)) << command;
    }
    const Screen* application = window().registry().at(Slot::Application);
    window().dispatch(cmdApplication);
    // The same pointer proves that the second command left the open screen in place and did not
    // replace it with a new one.
    EXPECT_EQ(window().registry().at(Slot::Application), application);  // one instance
    // SEK has no control word command and no tables.
    window().dispatch(cmdControlWord);
    window().dispatch(cmdVelocityTable);
    EXPECT_FALSE(window().registry().isOpen(Slot::ControlWord));
    EXPECT_FALSE(window().registry().isOpen(Slot::VelocityTable));
    window().close();
    // Closing the main window must close the three editors as well, since they were left open on
    // purpose.
    EXPECT_TRUE(window().registry().empty());
}

TEST_F(MainWindowTest, UnavailableCommandsDoNothingWhicheverWayTheyArrive)
{
    writeSimConfiguration();
    window().start();
    // Make SET File needs access level 2: at level 0 nothing happens (no box,
    // no dialog), from the menu item, the accelerator path or a direct post.
    ASSERT_NE(window().menuAction(cmdMakeSetFile), nullptr);
    EXPECT_FALSE(window().menuAction(cmdMakeSetFile)->isEnabled());
    // Three ways in for the same command: the menu item, then dispatch(), then other commands
    // through dispatch(), among them a bare number. The host records what it shows, so an empty
    // list means no box came from any of them.
    window().menuAction(cmdMakeSetFile)->trigger();
    window().dispatch(cmdMakeSetFile);
    window().dispatch(cmdVoltmeter);
    window().dispatch(12345);
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(MainWindowTest, AccessLevelRebuildsTheMenu)
{
    writeSimConfiguration();
    window().start();
    EXPECT_FALSE(window().menuAction(cmdMakeSetFile)->isEnabled());
    window().setAccessLevel(2);
    // The action is looked up again after the level change, not kept from before, because the
    // rebuild may have replaced it.
    EXPECT_TRUE(window().menuAction(cmdMakeSetFile)->isEnabled());
}

TEST_F(MainWindowTest, TimerSleepsWhileNothingPolls)
{
    writeSimConfiguration();
    window().start();
    QApplication::processEvents();  // the posted Connect opens the connect window
    EXPECT_TRUE(window().registry().isOpen(Slot::Connect));
    // Empties the slots of the live windows, and screensChanged() then makes the main window
    // decide anew whether its timer is needed.
    window().registry().closeLiveWindows();
    window().screensChanged();
    EXPECT_FALSE(window().timerRunning());

    // A screen that does nothing but ask for polling and count its ticks. It lives on the stack,
    // so it must leave the registry before the test ends; window_ outlives it and would hold a
    // dead screen.
    class Poller : public Screen {
    public:
        bool polls() const override { return true; }
        void tick() override { ++ticks; }
        void close() override {}
        int ticks = 0;
    } poller;
    window().registry().enter(Slot::Status, poller);
    window().screensChanged();
    EXPECT_TRUE(window().timerRunning());
    // Waits for three ticks but gives up after 500 passes of at least 1 ms each, so a timer that
    // never fires fails the test instead of hanging it.
    for (int i = 0; i < 500 && poller.ticks < 3; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(poller.ticks, 3);
    // Leaving the slot comes first: screensChanged() looks at what is still registered, and with
    // the last polling screen gone the timer must stop.
    window().registry().leave(Slot::Status, poller);
    window().screensChanged();
    EXPECT_FALSE(window().timerRunning());
}

TEST_F(MainWindowTest, CloseClosesTheScreensWritesTheConfigurationAndReleasesThePort)
{
    writeSimConfiguration();
    window().start();
    window().move(40, 60);
    std::vector<std::string> log;
    // Stands in for a live screen and notes the port's state at the moment it is closed, which is
    // how the test sees the order of the close sequence.
    class Live : public Screen {
    public:
        Live(WindowRegistry& registry, std::vector<std::string>& log) : registry_(registry), log_(log) {}
        void close() override
        {
            // openPortChar() gives '1' while COM1 is open, so the log reads "port 1" only if the
            // screen is closed before the port. A '?' would mean that no port was set.
            log_.push_back("status closed, port " + std::string(1, port ? port->openPortChar() : '?'));
            // The screen takes itself out of the registry, as its slot must be empty when its
            // close is done.
            registry_.leave(Slot::Status, *this);
        }
        SerialPort* port = nullptr;

    private:
        WindowRegistry& registry_;
        std::vector<std::string>& log_;
    } status(window().registry(), log);
    status.port = &port;
    window().registry().enter(Slot::Status, status);
    window().close();
    EXPECT_EQ(log, std::vector<std::string>{"status closed, port 1"}) << "the screen closes before the port";
    EXPECT_FALSE(port.isOpen());
    const std::string written = dir.read("PELORIN.INI");
    EXPECT_NE(written.find("J;2044;B;SEK;B;205\n"), std::string::npos) << written;
    EXPECT_NE(written.find("P;1;sim;none\n"), std::string::npos) << written;
    // The first two numbers come from move(40, 60) above; 625 by 381 is the default size, since
    // the configuration held no W record.
    EXPECT_NE(written.find("W;40;60;625;381;1\n"), std::string::npos) << written;
}

// A placement no screen can show is brought onto the desktop at start, and
// what is written back at exit is the place the window really had.
TEST_F(MainWindowTest, APlacementLargerThanTheDesktopIsKeptOnIt)
{
    writeSimConfiguration("W;5;5;30000;30000;1\n");
    window().start();
    const QRect desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    // The 30000 by 30000 asked for cannot fit, so the window must have been cut down as well as
    // moved.
    EXPECT_TRUE(desktop.contains(window().geometry())) << window().geometry().width();
    window().close();
    const std::string written = dir.read("PELORIN.INI");
    // The newline in front keeps the search to a record at the start of a line; the + 1 below
    // steps over it, so sscanf begins at the W. All four numbers must be read, or the rectangle
    // would be partly zeros.
    const auto line = written.find("\nW;");
    ASSERT_NE(line, std::string::npos) << written;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(written.c_str() + line + 1, "W;%d;%d;%d;%d;", &left, &top, &width, &height), 4);
    EXPECT_TRUE(desktop.contains(QRect(left, top, width, height))) << written;
}

// Save this Layout through the file dialog: it starts in the working
// directory showing the layouts and proposes no name; a name typed without
// the extension gets it; a pattern is refused as a name (Enter on "*.lay"
// wrote a file of that name, which Open a Layout then applied); a write that
// fails says why.
TEST_F(MainWindowTest, SaveLayoutAddsTheExtensionAndTellsAFailedWrite)
{
    writeSimConfiguration();
    window().start();
    // Reports a fixed place, so the saved line is known beforehand: {10, 20, 300, 200} becomes
    // "S;10;20;300;200".
    struct Placed final : Screen {
        void close() override {}
        ScreenRect geometry() const override { return {10, 20, 300, 200}; }
    } status;
    window().registry().enter(Slot::Status, status);
    QString startDirectory;
    QString startName;
    const auto answerWith = [&](const QString& name) {
        // Queued before dispatch(), because the file dialog blocks in its own loop and the answer
        // has to come from inside it. `name` is copied, as the timer fires after answerWith() has
        // returned; the strings taken by reference belong to the test and are still there.
        QTimer::singleShot(0, &window(), [&, name] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            startDirectory = dialog->directory().absolutePath();
            // fileNameEdit is the object name of the line edit in Qt's own file dialog. What it
            // holds on opening is the proposed name, so it is read before the answer is put in.
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                startName = edit->text();
                edit->setText(name);
            }
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();  // the dialog's own OK
        });
    };

    answerWith(QStringLiteral("press"));
    window().dispatch(cmdSaveLayout);
    EXPECT_EQ(startDirectory.toStdString(), dir.path().string());
    EXPECT_EQ(startName, "");
    EXPECT_EQ(dir.read("press.lay"), "S;10;20;300;200\n");

    // Each refused name must bring its box and leave no file called by the pattern itself.
    for (const char* pattern : {"*.lay", "?.lay"}) {
        answerWith(QString::fromLatin1(pattern));
        host.expect(std::string(pattern) + " is a pattern, not a file name: a layout's name may not hold * or ?.",
                    "Save Layout");
        window().dispatch(cmdSaveLayout);
        EXPECT_FALSE(std::filesystem::exists(dir / pattern)) << pattern;
    }
    // A file really has this name, so Open Layout cannot fail for want of it: the refusal must
    // come from the name.
    dir.write("*.lay", "S;400;300;300;200\n");
    answerWith(QStringLiteral("*.lay"));
    host.expect("*.lay is a pattern, not a file name: a layout's name may not hold * or ?.", "Open Layout");
    window().dispatch(cmdOpenLayout);
    host.verifyAllShown();

    answerWith(QStringLiteral("second"));
    host.expect("The layout could not be saved.\n" + (dir / "second.lay").string() + ": File too large", "Save Layout");
    {
        // The layout line is 16 bytes long and the limit is 4, so the write fails part of the way.
        // The block ends the limit before anything else is written.
        const FileSizeLimit fullDisk(4);
        window().dispatch(cmdSaveLayout);
    }
    // The failed save must not leave a cut-off layout behind that could be opened later.
    EXPECT_FALSE(std::filesystem::exists(dir / "second.lay"));
    host.verifyAllShown();
    // `status` is a local and the window outlives it, so it has to leave its slot before the test
    // returns.
    window().registry().leave(Slot::Status, status);
}

TEST_F(MainWindowTest, TraceSwitchWritesTheWireTraceToTheDebugFile)
{
    // The pass without the trace comes first, so nothing from a traced run can be in the file when
    // it is expected to be empty.
    for (const bool on : {false, true}) {
        writeSimConfiguration(on ? "E;1\n" : "");
        window().start();
        DeviceIdentity record;
        // Identifying the controller on station B puts real traffic on the link, which is what a
        // trace would record.
        ASSERT_EQ(identifyController(link, 'B', record), LinkError::None);
        const std::string trace = dir.read(traceFileName);
        if (on) {
            // A line names the station, then the direction, > for sent and < for received, then
            // the bytes in hex; 42 is the ASCII code of B.
            EXPECT_NE(trace.find(" B > 01 42 "), std::string::npos) << trace;
            EXPECT_NE(trace.find(" B < 01 "), std::string::npos) << trace;
        } else {
            EXPECT_EQ(trace, "");
        }
        // The next pass needs a new window, as the E record is read when the window is built. The
        // trace is switched off and the setup file removed, so that the pass starts from a clean
        // directory and state.
        window_.reset();
        configureTrace({}, false);
        std::filesystem::remove(dir / "SEKB2044v205.ini");
    }
}

// A PELORIN.INI that is there but cannot be read (here a pipe, which used to
// hang the start) is said so at start and never written over at exit.
TEST_F(MainWindowTest, AnUnreadableConfigurationIsToldAndLeftAsItIs)
{
    const auto path = dir / "PELORIN.INI";
    // Opening a pipe for reading normally waits for a writer, and there is none here, so the
    // file's kind has to be found out before it is opened.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    window();
    // With the number at 0 nothing is written at exit anyway, and the check on the pipe would pass
    // for the wrong reason.
    session.identity.esNumber = 2044;  // a controller known by the end: the file would be due
    host.expect("PELORIN.INI cannot be read (not a regular file (a device, a pipe or a folder)).\n"
                "KVXH runs with its default settings and leaves the file as it is.",
                "KVXH");
    settings.serial.ports[0].devicePath = (dir / "no-such-tty").string();
    host.expect("CANNOT INITIALIZE SERIAL PORT\nThe serial device " + (dir / "no-such-tty").string() +
                    " does not exist.",
                "KVXH");
    window().start();
    window().close();
    // Had the exit replaced the file, an ordinary one would stand here now.
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    host.verifyAllShown();
}

// A full disk at exit: the settings are lost, and the user hears why.
TEST_F(MainWindowTest, AConfigurationThatCannotBeWrittenAtExitSaysWhy)
{
    writeSimConfiguration();
    window().start();
    host.expect("PELORIN.INI could not be written: the settings of this session are lost.\n"
                    + (dir / "PELORIN.INI").string() + ": File too large",
                "KVXH");
    {
        // The first record alone is 19 bytes with its newline, so a limit of 16 stops the write
        // before even that one is complete.
        const FileSizeLimit fullDisk(16);
        window().close();
    }
    // All 19 bytes of the first record are still there, more than the limit let through, so they
    // come from the old file, which the failed write left in place.
    EXPECT_EQ(dir.read("PELORIN.INI").substr(0, 19), "J;2044;B;SEK;B;205\n");
    EXPECT_EQ(host.shown.back().icon, Icon::Error);
    host.verifyAllShown();
}

// Window, Line: the line's health fills in from the link (redrawn by the
// window's own timer, taken here at once), Reset starts it afresh, a second
// Line opens no second window, and the window goes with the program.
TEST_F(MainWindowTest, TheLineWindowShowsTheLinksCountsAndResets)
{
    writeSimConfiguration();
    window().start();
    ASSERT_TRUE(window().menuAction(cmdLine)->isEnabled());
    window().dispatch(cmdLine);
    auto* line = dynamic_cast<TLine*>(window().registry().at(Slot::Line));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->windowTitle(), "Line");
    // start() has only posted Connect and no events have run, so the link has carried no request
    // and there is no station to list.
    EXPECT_EQ(line->table().rowCount(), 0);
    EXPECT_TRUE(line->facts().text().contains("<b>Device</b>&nbsp;&nbsp;</td><td>sim</td>"))
        << line->facts().text().toStdString();

    DeviceIdentity record;
    ASSERT_EQ(identifyController(link, 'B', record), LinkError::None);
    std::vector<std::uint8_t> data(2);
    // No controller answers on station Q, and with a single attempt that gives exactly one
    // time-out. The result is not looked at here; the table has to show it.
    readBlock16(link, 'Q', 0x8100, data, Attempts::Single);
    // Redraws at once, so the test does not have to wait for the window's timer.
    line->refresh();
    ASSERT_EQ(line->table().rowCount(), 2);
    EXPECT_EQ(line->table().item(0, 0)->text(), "B");
    // Columns 1 and 2 are compared with each other, not with a number, so the test does not depend
    // on how many requests identifying takes.
    EXPECT_EQ(line->table().item(0, 2)->text(), line->table().item(0, 1)->text()) << "every request answered";
    EXPECT_EQ(line->table().item(1, 0)->text(), "Q");
    EXPECT_EQ(line->table().item(1, 4)->text(), "1") << "one time-out";
    // Nothing came back from Q, so there is no value to show in this column and it holds a dash.
    EXPECT_EQ(line->table().item(1, 7)->text(), "-");

    line->findChild<QPushButton*>("reset")->click();
    EXPECT_EQ(line->table().rowCount(), 0);
    window().dispatch(cmdLine);
    // The pointer is only compared here; after the close below it must not be used, as the window
    // goes with the program.
    EXPECT_EQ(window().registry().at(Slot::Line), line);

    window().close();
    EXPECT_TRUE(window().registry().empty());
}

}  // namespace
}  // namespace kvx::test
