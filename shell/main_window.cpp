/*
 * Runs the main window from start-up to shutdown, and passes menu, toolbar and accelerator
 * commands on to the screens. The constructor reads the configuration and the last setup; start()
 * must follow it to place the window, open the port and post the first command. State that decides
 * what the user may do (identity, access level, offline flag, plug-in) is condensed into menu_ by
 * rebuildMenu(), and dispatch() trusts menu_, so a change in that state takes effect only after a
 * rebuild. Open screens live in registry_, which tick() polls from a timer that screensChanged()
 * starts and stops. closeEvent() ends the session in a fixed order: editors, tools, live windows,
 * settings, port.
 */
#include "shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "access/access_rules.h"
#include "access/password_dialog.h"
#include "access/security_window.h"
#include "commission/commission_window.h"
#include "discovery/active_list_window.h"
#include "discovery/connect_window.h"
#include "discovery/device_list_dialog.h"
#include "discovery/line_window.h"
#include "editors/application_dialog.h"
#include "editors/control_word_editor_window.h"
#include "editors/controller_file.h"
#include "editors/fault_mask_editor_window.h"
#include "editors/param_editor_window.h"
#include "editors/param_print_dialog.h"
#include "editors/step_table_editor_window.h"
#include "editors/valve_code_dialog.h"
#include "link/delay.h"
#include "link/host.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "memtools/block_read_dialog.h"
#include "memtools/block_write_dialog.h"
#include "memtools/program_upload_dialog.h"
#include "monitor/channel_voltmeter_window.h"
#include "monitor/motion_window.h"
#include "monitor/status_window.h"
#include "monitor/voltmeter_window.h"
#include "services/build_info.h"
#include "services/calibration_plugin.h"
#include "services/commands.h"
#include "services/program_files.h"
#include "services/screen_area.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "setup/trace.h"
#include "shell/layout_file.h"
#include "shell/serial_settings_dialog.h"
#include "tables/calibration_window.h"
#include "tables/companion_calibration.h"
#include "tables/lvdt_window.h"
#include "tables/table_builder_window.h"
#include "ui/desktop_programs.h"
#include "ui/dialogs.h"
#include "ui/nested_events.h"
#include "ui/manual.h"
#include "ui/qt_host.h"
#include "ui/resource_icon.h"
#include "ui/screen_window.h"

namespace kvx {

using namespace mainwin;

namespace {

// Used only when the settings hold no placement; like a stored one, these numbers describe the
// frame with its title bar, not the client area.
constexpr int defaultLeft = 5;
constexpr int defaultTop = 5;
constexpr int defaultWidth = 625;
constexpr int defaultHeight = 381;
// The showState that placement() writes for a maximised window and placeWindow() looks for; any
// other stored value is placed as a normal window.
constexpr std::uint32_t maximised = 3;

QString qt(std::string_view text)
{
    // A string_view need not end in a NUL, so its length is passed explicitly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString qtPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The screens a layout file remembers, by their slot.
struct LayoutScreen {
    // The character that stands for the screen in a layout file; openLayout() finds the slot by
    // it.
    char kind;
    Slot slot;
};
// saveLayout() and openLayout() both walk this table, so a screen missing here is neither saved
// nor restored. Its order is also the order in which the entries are written. A new row needs a
// matching branch in openForLayout().
constexpr LayoutScreen layoutScreens[] = {
    {layoutParameter, Slot::Parameter1}, {layoutParameter2, Slot::Parameter2}, {layoutMotionData, Slot::MotionData},
    {layoutStatus, Slot::Status},        {layoutVoltmeter, Slot::Voltmeter},
};

}  // namespace

TLogo::TLogo(const std::filesystem::path& workingDirectory, QWidget* parent, std::function<void()> firstPainted)
    : QWidget(parent), firstPainted_(std::move(firstPainted))
{
    // A missing or unreadable file leaves the image null, which is what selects the built-in logo
    // below.
    picture_.load(qtPath(workingDirectory / "logo.bmp"));
    if (picture_.isNull())
        picture_.load(":/logo.svg");
    // Without this flag a plain child widget does not fill itself with its own palette's window
    // colour, and the white set below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

void TLogo::paintEvent(QPaintEvent*)
{
    // The callback is taken out of the member before it runs, so later paints find it empty, and a
    // repaint caused by the callback itself cannot call it again.
    if (firstPainted_)
        std::exchange(firstPainted_, {})();
    QPainter painter(this);
    if (!picture_.isNull()) {
        QImage scaled = picture_;
        // The picture is only ever shrunk, and 40 pixels of height are left out of the box it must
        // fit. In a 600 x 340 client an 800 x 400 picture is fitted into 600 x 300, a factor of
        // 0.75, and drawn at (0, 20), which ends it at y = 320, the baseline of the text line.
        if (scaled.width() > width() || scaled.height() > height() - 40)
            scaled = picture_.scaled(size() - QSize(0, 40), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    }
    painter.setPen(Qt::darkGray);
    painter.drawText(10, height() - 20, QStringLiteral("KVXH " KVX_VERSION " - host program for KVX controllers"));
}

// Nothing here touches the port: that waits for start(). The order of the steps matters, because
// the configuration supplies the frame rate, the trace switch and the identity whose setup is then
// read, and the menu can be built only when setup and plug-in are settled.
TMainwin::TMainwin(HostSettings& settings, ControllerSession& session, SerialPort& port, Link& link, Host& host,
                   QWidget* parent, std::function<void()> firstPainted)
    : CommandFrame(parent), settings_(settings), session_(session), port_(port), link_(link), host_(host),
      debugWireTrace_([](std::string_view line) { traceLine(line); })
{
    setWindowTitle("KVXH");
    setWindowIcon(resourceIcon(":/kvxh_icon.svg"));
    for (const auto& accelerator : mainwin::mainAccelerators())
        addAccelerator(keySequenceFor(accelerator.key), accelerator.command);
    setCentralWidget(new TLogo(settings_.workingDirectory, this, std::move(firstPainted)));

    settings_.keptText.clear();
    // Must come before the lines below, which use the settings and the controller identity it
    // fills in.
    readConfiguration(settings_, session_.identity);
    frames_.setRate(settings_.framesPerSecond);
    configureTrace(settings_.workingDirectory, settings_.traceOn);
    // The link keeps a pointer to a member of this window, so the destructor has to take it back;
    // null means no wire trace.
    link_.setWireTrace(settings_.traceOn ? &debugWireTrace_ : nullptr);
    readSetup(session_, session_.identityWord(), settings_.workingDirectory, host_);
    calibrationPlugin_.load(calibrationPluginDirectories(runningProgramDirectory()));
    // Loading the setup at start is not an edit by the user, so the session begins unmodified.
    session_.fileModified = false;
    rebuildMenu();

    // Only prepared here; screensChanged() starts the timer once a screen polls.
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

TMainwin::~TMainwin()
{
    // Screens leave the registry as they go: they go while it still exists.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow())
            delete child;
    // The link is owned elsewhere and outlives this window, while the trace writer is a member
    // about to be destroyed.
    link_.setWireTrace(nullptr);
}

// This set is checked twice: rebuildMenu() greys whatever is not in it, and dispatch() drops it. A
// new command therefore needs an entry here as well as a case in dispatch(), or it stays grey.
const std::set<int>& TMainwin::providedCommands()
{
    static const std::set<int> provided = {
        cmdExit,     cmdCommunications, cmdMakeSetFile, cmdCalc,       cmdHelpContents,
        cmdHelpUsing, cmdAbout,         cmdOpenLayout,  cmdSaveLayout, cmdConnect,
        cmdActiveList, cmdDeviceList, cmdCommissionLine, cmdPassword, cmdScreenSecurity, cmdParameter,
        cmdParameter2,
        cmdPrintParameters, cmdStatus, cmdVoltmeter, cmdMotionData, cmdMotionDataOffline,
        cmdBuildTable, cmdCalibrate, cmdLvdtSetup,
        cmdFaultMask, cmdControlWord, cmdApplication, cmdValveCode, cmdVelocityTable, cmdPressureTable,
        cmdBlockRead, cmdBlockWrite, cmdProgramUpload, cmdLine,
    };
    return provided;
}

// Call once, after construction. The window is placed and titled first, so that the boxes below
// appear over a finished window. If the port cannot be opened no command is posted, and the user
// is left with the error and the menu.
void TMainwin::start()
{
    placeWindow();
    refreshTitle();
    if (!settings_.configurationUnreadable.empty())
        host_.ask(std::string(configurationFileName) + " cannot be read (" + settings_.configurationUnreadable
                      + ").\nKVXH runs with its default settings and leaves the file as it is.",
                  "KVXH", Buttons::Ok, Icon::Warning, Modality::Task);
    if (port_.openPort(settings_.serial.baud, settings_.serial.port)) {
        // Remembered for the one automatic opening: dispatch() clears it as it reads it, so an
        // Active List opened later from the menu gets false.
        activeListAtStart_ = settings_.autoSearch != 0;
        post(settings_.autoSearch ? cmdActiveList : cmdConnect);
    } else {
        show();
        showPortError();
    }
    // Brings the timer into line with whatever the registry holds at the end of the start
    // sequence.
    screensChanged();
}

void TMainwin::placeWindow()
{
    // A reference into the settings, not a copy. It stays intact through show() only because
    // placed_ is still false and the move and resize handlers therefore do not write to it.
    const auto& stored = settings_.placement;
    if (stored && stored->showState == maximised) {
        showMaximized();
    } else {
        // The placement is the frame's, title bar included, which is known
        // once the window shows. A stored one is kept within the desktop: a
        // hand-edited or stale line must not make the window huge or put it
        // where no screen shows it.
        show();
        placeFrame(*this, stored ? clampToArea({stored->left, stored->top, stored->width, stored->height},
                                               availableDesktopArea(*this))
                                 : ScreenRect{defaultLeft, defaultTop, defaultWidth, defaultHeight});
    }
    // Set only after placing: earlier, the events raised by show() would replace the stored
    // placement before it had been applied.
    placed_ = true;
    // The move and resize events so far were ignored, so the resulting place is recorded once by
    // hand.
    settings_.placement = placement();
}

void TMainwin::moveEvent(QMoveEvent* event)
{
    CommandFrame::moveEvent(event);
    if (placed_)
        settings_.placement = placement();
}

void TMainwin::resizeEvent(QResizeEvent* event)
{
    CommandFrame::resizeEvent(event);
    if (placed_)
        settings_.placement = placement();
}

// The command runs from the event loop after the caller has returned, and passes through the
// checks of dispatch() like any other, so one that is greyed by then is dropped. With this window
// as the context object, the call is cancelled if the window is destroyed first.
void TMainwin::post(int command)
{
    posted_ = command;
    QTimer::singleShot(0, this, [this, command] { dispatch(command); });
}

void TMainwin::showPortError()
{
    std::string text = "CANNOT INITIALIZE SERIAL PORT";
    // The port's own reason goes on a second line, and only when there is one.
    if (!port_.lastError().empty())
        text += "\n" + port_.lastError();
    host_.ask(text, "KVXH", Buttons::Ok, Icon::Warning, Modality::Task);
}

mainwin::MenuInputs TMainwin::menuInputs() const
{
    // A controller is LVDT-capable when its setup names an LVDT offset parameter.
    return mainwin::menuInputsFrom(session_, accessLevel_, offline_, session_.lvdt.second.value != 0);
}

void TMainwin::setAccessLevel(int level)
{
    // The level decides which commands are allowed, so the menu is rebuilt at once.
    accessLevel_ = level;
    rebuildMenu();
}

void TMainwin::setOffline(bool offline)
{
    // Only stores the flag; the title and the menu show it after the next refreshTitle().
    offline_ = offline;
}

// Call after a change of controller, online state or baud rate. It rebuilds the menu too, because
// the same state decides which commands are enabled.
void TMainwin::refreshTitle()
{
    setWindowTitle(qt(mainwin::mainTitle(session_, settings_.names, settings_.titleName, offline_,
                                         settings_.serial.baud)));
    registry_.refreshTitles();
    rebuildMenu();
}

// Works in three steps: compute the state for the current inputs, grey what the further rules
// forbid, then hand menu and toolbar to the frame. It starts from a fresh state each time, so a
// command greyed before comes back once its reason is gone.
void TMainwin::rebuildMenu()
{
    menu_ = mainwin::rebuildMenu(menuInputs());
    // A command whose screen this build does not have yet stays greyed, and
    // every screen needs its open level, whatever the menu resource says.
    const auto allowed = [this](int command) {
        // All three conditions must hold; the last one concerns Calibrate alone, for the types
        // that need the plug-in when it is not loaded.
        return providedCommands().contains(command) &&
               security::screenCommandAllowed(command, session_, accessLevel_) &&
               !(command == cmdCalibrate && companionCalibrationMissing());
    };
    // This pass only takes permission away and never enables an item the menu rules left grey.
    // Since dispatch() asks the same menu_, greying an item here also blocks its accelerator.
    for (auto& popup : menu_.popups)
        for (auto& item : popup.items)
            if (!item.isSeparator() && !allowed(item.command))
                item.enabled = false;
    for (auto& button : menu_.toolbar)
        if (!allowed(button.command))
            button.pressed = true;

    std::vector<PopupSpec> popups;
    for (const auto& popup : menu_.popups) {
        PopupSpec menu{qt(popup.title), {}};
        for (const auto& item : popup.items)
            menu.items.push_back({item.command, qt(item.text), item.enabled});
        popups.push_back(std::move(menu));
    }
    setMenus(popups);

    std::vector<ButtonSpec> buttons;
    for (const auto& button : menu_.toolbar) {
        // Null when the toolbar holds a command that the menu does not; the hint then comes from
        // the general command text.
        const auto* item = menu_.item(button.command);
        QString hint = plainText(item ? qt(item->text) : qt(commandText(button.command)));
        if (button.command == cmdCalibrate && companionCalibrationMissing())
            hint += " is not available: " + QString::fromStdString(calibrationPlugin_.why());
        buttons.push_back({button.command, QString(":/bmp%1.svg").arg(button.bitmap), hint, button.pressed,
                           button.gapAfter});
    }
    setToolbar(buttons);
    // Done after setMenus(), so that the tip goes on the action of the new menu; the pointer is
    // null when this type's menu has no Calibrate.
    if (QAction* calibrate = menuAction(cmdCalibrate); calibrate && companionCalibrationMissing())
        calibrate->setStatusTip("Calibrate is not available: " + QString::fromStdString(calibrationPlugin_.why()));
}

bool TMainwin::companionCalibrationMissing() const
{
    // False for types that calibrate in the program's own window, whatever the state of the
    // plug-in.
    return mainwin::usesCompanionCalibration(session_.identity.typeCode) && !calibrationPlugin_.loaded();
}

// The single entry for menu, toolbar, accelerator, posted and forwarded commands. Some commands
// are checked again in their case with freshly computed inputs, because menu_ dates from the last
// rebuild and the session may have changed since.
void TMainwin::dispatch(int command)
{
    // closing_ comes first: the wait in closeEvent() still processes events, and no screen may
    // open while the others are going.
    if (closing_ || !providedCommands().contains(command) || !mainwin::commandAvailable(menu_, command))
        return;
    switch (command) {
    case cmdExit: close(); break;
    case cmdConnect:
        // The editors are asked first (Cancel keeps this controller); then the live windows go too.
        if (!registry_.closeEditorsForAnotherController())
            break;
        // Reached only when no editor objected, so closing them here drops nothing the user wanted
        // to keep.
        registry_.closeEditors();
        openConnectWindow(*this, this);
        break;
    case cmdActiveList:
        // Opened by the start sequence with auto search set, it may connect by itself.
        openActiveList(*this, this, std::exchange(activeListAtStart_, false));
        break;
    case cmdDeviceList: runDeviceList(*this, this); break;
    case cmdCommissionLine: runCommissionLine(*this, this); break;
    case cmdPassword: runPasswordCommand(*this, this); break;
    case cmdScreenSecurity: openSecurityWindow(*this, this); break;
    case cmdParameter: openParameterEditor(*this, this, 1); break;
    case cmdParameter2: openParameterEditor(*this, this, 2); break;
    case cmdPrintParameters: runPrintParameters(*this, this); break;
    case cmdFaultMask: openFaultMaskEditor(*this, this); break;
    case cmdControlWord: openControlWordEditor(*this, this); break;
    case cmdApplication:
        // SEK has its Application dialog; SEJ, SZZ and BIR edit their application in the control words.
        if (!applicationAllowed(menu_, menuInputs()))
            break;
        if (applicationScreenFor(session_.identity.typeCode) == ApplicationScreen::ApplicationWindow)
            openApplicationDialog(*this, this);
        else if (applicationScreenFor(session_.identity.typeCode) == ApplicationScreen::ControlWordFrame)
            openControlWordEditor(*this, this);
        break;
    case cmdValveCode: openValveCodeDialog(*this, this); break;
    case cmdVelocityTable: openStepTable(*this, this, StepTable::Velocity); break;
    case cmdPressureTable: openStepTable(*this, this, StepTable::Pressure); break;
    case cmdVoltmeter:
        // Types 9 and 10 show their setup's channel page; the others the fixed panels.
        if (!voltmeterAllowed(menu_, menuInputs()))
            break;
        if (usesVoltmeterFrame(session_.identity.typeCode))
            openVoltmeterFrame(*this, this);
        else
            openVoltmeter(*this, this);
        break;
    case cmdBuildTable: openTableBuilder(*this, this); break;
    case cmdCalibrate:
        if (!calibrateAllowed(menu_, menuInputs()))
            break;
        if (mainwin::usesCompanionCalibration(session_.identity.typeCode))
            runCompanionCalibration(*this, calibrationPlugin_, frameGeometry().left(), frameGeometry().top());
        else
            openCalibration(*this, this);
        break;
    case cmdLvdtSetup: openLvdtSetup(*this, this); break;
    case cmdMotionData: openMotionData(*this, this, false); break;
    case cmdMotionDataOffline: openMotionData(*this, this, true); break;
    case cmdStatus:
        // With the Status screen already open the command does nothing.
        if (statusAllowed(menu_, menuInputs()) && !registry_.isOpen(Slot::Status))
            openStatusWindow(*this, this);
        break;
    case cmdBlockRead: openBlockRead(*this, this); break;
    case cmdBlockWrite: openBlockWrite(*this, this); break;
    case cmdProgramUpload: runProgramUpload(*this, this); break;
    case cmdCommunications: openCommunications(); break;
    case cmdMakeSetFile: makeSetFile(); break;
    case cmdCalc: startCalculator(settings_.calculator, host_); break;
    case cmdHelpContents: openHelp(manual::contents); break;
    case cmdHelpUsing: openHelp(manual::usingKvxh); break;
    case cmdAbout: about(); break;
    case cmdOpenLayout: openLayout(); break;
    case cmdSaveLayout: saveLayout(); break;
    case cmdLine: openLineWindow(*this, this); break;
    default: break;
    }
}

void TMainwin::screensChanged()
{
    // The 1 ms timer runs only while a screen polls: an idle program stays idle.
    if (registry_.anyPolling() && !timer_.isActive())
        timer_.start();
    else if (!registry_.anyPolling() && timer_.isActive())
        timer_.stop();
}

void TMainwin::tick()
{
    // A transfer that owns the line (the program upload, a continuous memory
    // read) lets no screen in between.
    if (session_.lineHeld)
        return;
    registry_.tick(session_.pollingEnabled, [] { handleEventsInPlace(); });
}

// Gives the frame rectangle of the normal state, even while the window is maximised or minimised,
// so that restoring has a sensible size. A client at (100, 130) of 600 x 300 with margins of 8
// left, 30 top, 8 right and 8 bottom gives (92, 100) and 616 x 338. A minimised window is recorded
// as normal, so the program does not start minimised.
std::optional<WindowPlacement> TMainwin::placement() const
{
    // The frame, as it is placed at start.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect normal = (isMaximized() || isMinimized() ? normalGeometry() : geometry()).marginsAdded(frame);
    return WindowPlacement{normal.x(), normal.y(), normal.width(), normal.height(),
                           isMaximized() ? maximised : 1u};
}

// The shutdown runs once; closing_ is never reset. A second close event, which can arrive during
// the wait below, skips the work and is simply accepted.
void TMainwin::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        closing_ = true;
        registry_.closeEditors();
        // The memory tools and the Line window are no live windows, but they go with the program.
        for (const Slot tool : {Slot::BlockRead, Slot::BlockWrite, Slot::Line})
            if (Screen* open = registry_.at(tool))
                open->close();
        // Live windows finish what they are doing before they go.
        QElapsedTimer waited;
        waited.start();
        // Live windows need the event loop to finish, so events are processed here instead of
        // blocking. The wait gives up after 2 seconds, so a window that does not finish cannot
        // keep the program open.
        while (!registry_.empty() && waited.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        // Stopped only after the wait, so that screens still finishing can go on being ticked.
        timer_.stop();
        saveConfiguration();
        port_.closePort(port_.openPortChar());
    }
    event->accept();
}

// At exit: a file that could not be read at start was left alone, as the
// user was told then; any other failure loses this session's settings, and
// the user hears why.
void TMainwin::saveConfiguration()
{
    std::string error;
    // Silent in three cases: the file was written, the write was declined without an error text,
    // or the file was already reported unreadable at start.
    if (writeConfiguration(settings_, session_.identity, placement(), ConfigurationWrite::KnownController, &error)
        || error.empty() || !settings_.configurationUnreadable.empty())
        return;
    host_.ask(std::string(configurationFileName) + " could not be written: the settings of this session are lost.\n"
                  + error,
              "KVXH", Buttons::Ok, Icon::Error, Modality::Task);
}

void TMainwin::changeEvent(QEvent* event)
{
    // Qt sends this event after the state has changed, so isMinimized() already tells the new
    // state; restoring the window does nothing here.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        registry_.minimizePlots();
    CommandFrame::changeEvent(event);
}

// The dialog works on the port itself, so the live windows are closed and a quarter of a second
// passes before it opens. The title is refreshed afterwards in any case, because it shows the baud
// rate.
void TMainwin::openCommunications()
{
    registry_.closeLiveWindows();
    delayMs(host_, 250);
    TSerial dialog(settings_.serial, port_, accessLevel_, [this] { openHelp(manual::serialSettings); }, this);
    dialog.showLoadCheck(settings_.loadCheck);
    dialog.exec();
    if (dialog.reopenFailed())
        showPortError();
    refreshTitle();
}

// Runs the external converter on a chosen file and blocks the window until it ends, for 30 seconds
// at most.
void TMainwin::makeSetFile()
{
    const QString program = installedProgram("kvxcnvt");
    if (program.isEmpty()) {
        host_.ask("KVXCNVT.EXE NOT FOUND", "Make SET File", Buttons::Ok, Icon::Warning);
        return;
    }
    const QString file = QFileDialog::getOpenFileName(this, "Make SET File", qtPath(settings_.workingDirectory),
                                                      "Setup Files (*.ini)");
    if (file.isEmpty())
        return;
    QProcess converter;
    converter.start(program, {file});
    // Covers a converter that did not start, ran out of time, crashed or returned a non-zero code.
    // After a timeout it may still be running; the QProcess destructor kills it when this method
    // returns.
    if (!converter.waitForFinished(30000) || converter.exitStatus() != QProcess::NormalExit ||
        converter.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(converter.readAllStandardError()).trimmed();
        host_.ask(("kvxcnvt could not convert the file.\n" + why).toStdString(), "Make SET File", Buttons::Ok,
                  Icon::Warning);
        return;
    }
    statusBar()->showMessage(QFileInfo(file).completeBaseName() + ".set written", 5000);
}

void TMainwin::openHelp(std::string_view anchor)
{
    openManual(host_, anchor);
}

void TMainwin::about()
{
    QMessageBox box(this);
    box.setWindowTitle("About KVXH");
    box.setIconPixmap(resourceIcon(":/kvxh_icon.svg").pixmap(48, 48));
    box.setText("<b>KVXH</b><br>Version1.15");
    const BuildInfo& build = buildInfo();
    box.setInformativeText(qt(build.summary + ".\nRelease " + build.version + ", " + buildText(build) +
                              ".\nLicence: " + build.licence + "."));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// True means the name was refused and the user told, so the caller must stop.
bool TMainwin::refusePattern(const QString& chosen, std::string_view caption)
{
    if (!isFilePattern(chosen))
        return false;
    host_.ask(QFileInfo(chosen).fileName().toStdString() + " is a pattern, not a file name: a layout's name may not "
                                                            "hold * or ?.",
              caption, Buttons::Ok, Icon::Warning);
    return true;
}

void TMainwin::saveLayout()
{
    host_.beep();
    // Holds polling for the rest of the method, dialogs included; the early returns release it
    // through the destructor.
    const PollingHold hold(session_);
    const auto file = chooseSaveFile(this, qt(layoutSaveTitle), layoutFilter,
                                     qtPath(settings_.workingDirectory / layoutInitialName));
    if (!file || refusePattern(*file, layoutSaveTitle))
        return;
    // The dialog asked about the name as typed; with ".lay" added it may name another file.
    const std::filesystem::path chosen = file->toStdString();
    const std::filesystem::path path = withLayoutExtension(chosen);
    // Typing "bench" gives "bench.lay", which the file dialog never asked about, so an existing
    // file of that name needs its own question. When the name is unchanged the user is not asked
    // twice.
    if (path != chosen && !confirmReplacing(path, host_, layoutSaveTitle))
        return;
    std::vector<LayoutEntry> entries;
    // Only open screens are recorded; with none open an empty list is still written, and the file
    // then holds no screens.
    for (const auto& screen : layoutScreens)
        if (const Screen* open = registry_.at(screen.slot)) {
            const ScreenRect where = open->geometry();
            entries.push_back({screen.kind, where.left, where.top, where.width, where.height});
        }
    std::string error;
    if (!writeLayoutFile(path, entries, &error))
        host_.ask("The layout could not be saved.\n" + error, layoutSaveTitle, Buttons::Ok, Icon::Warning);
}

// Opens the screen directly, without the checks of dispatch(), so the caller must have filtered by
// permission first. A slot outside the layout table does nothing.
void TMainwin::openForLayout(Slot slot)
{
    if (slot == Slot::Parameter1)
        openParameterEditor(*this, this, 1);
    else if (slot == Slot::Parameter2)
        openParameterEditor(*this, this, 2);
    else if (slot == Slot::MotionData)
        openMotionData(*this, this, false);
    else if (slot == Slot::Status)
        openStatusWindow(*this, this);
    else if (slot == Slot::Voltmeter)
        openVoltmeter(*this, this);
}

void TMainwin::openLayout()
{
    host_.beep();
    const PollingHold hold(session_);
    const auto file = chooseOpenFile(this, qt(layoutOpenTitle), layoutFilter,
                                     qtPath(settings_.workingDirectory / layoutInitialName));
    if (file && !refusePattern(*file, layoutOpenTitle)) {
        // Asks the menu alone, not the toolbar: a command that this type's menu does not hold
        // counts as forbidden.
        const auto enabled = [this](int command) {
            const auto* item = menu_.item(command);
            return item && item->enabled;
        };
        // Taken once, before the first screen opens, and positional: the order must match the
        // members of LayoutPermissions.
        const LayoutPermissions allowed{enabled(cmdParameter), enabled(cmdParameter2), enabled(cmdMotionData),
                                        enabled(cmdStatus),    enabled(cmdVoltmeter),  session_.identity.online};
        for (const auto& entry : entriesToApply(readLayoutFile(file->toStdString()), allowed))
            for (const auto& screen : layoutScreens) {
                // An entry whose kind matches no row of the table is passed over without a
                // message.
                if (screen.kind != entry.kind)
                    continue;
                // A screen that is already open keeps its contents and is only moved and resized;
                // screens the layout does not name stay as they are.
                if (!registry_.isOpen(screen.slot))
                    openForLayout(screen.slot);
                // A screen whose opening was refused is not moved.
                if (Screen* open = registry_.at(screen.slot))
                    open->setGeometry({entry.left, entry.top, entry.width, entry.height});
            }
    }
}

}  // namespace kvx
