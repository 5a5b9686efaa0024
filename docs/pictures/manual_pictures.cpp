// manual_pictures: the pictures of the manual, one per screen, made by the
// build. Every screen opens offscreen on the simulated demo line, in a fixed
// state (the line's clock and the pages' clock step by hand, the font and the
// style are set), and is written as <name>.png. With --check it says instead
// which screen the manual shows without its picture.
//
//   manual_pictures DIR SAMPLES         writes the pictures into DIR, on the
//                                       sample projects of SAMPLES
//   manual_pictures --check MANUAL DIR  every screen's picture is in DIR and in
//                                       its section of MANUAL, every <img> of
//                                       MANUAL has its file, every window the
//                                       program registers has a picture
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "access/password_dialog.h"
#include "access/security_window.h"
#include "commission/commission_window.h"
#include "discovery/active_list_window.h"
#include "discovery/connect.h"
#include "discovery/connect_window.h"
#include "discovery/device_list_dialog.h"
#include "discovery/line_window.h"
#include "editors/application_dialog.h"
#include "editors/control_word_editor_window.h"
#include "editors/controller_file.h"
#include "editors/controller_file_dialogs.h"
#include "editors/fault_mask_editor_window.h"
#include "editors/param_compare_window.h"
#include "editors/param_editor_window.h"
#include "editors/param_print_dialog.h"
#include "editors/step_table_editor_window.h"
#include "editors/valve_code_dialog.h"
#include "link/commands.h"
#include "link/host.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "memtools/block_read_dialog.h"
#include "memtools/block_write_dialog.h"
#include "memtools/program_upload.h"
#include "memtools/program_upload_dialog.h"
#include "monitor/channel_voltmeter_window.h"
#include "monitor/motion_window.h"
#include "monitor/status_window.h"
#include "monitor/voltmeter_window.h"
#include "plots/multi_plot_window.h"
#include "plots/plot_windows.h"
#include "plots/single_plot_window.h"
#include "plots/step_figures_panel.h"
#include "plots/xy_plot_window.h"
#include "services/configuration.h"
#include "services/frame_clock.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "shell/main_window.h"
#include "shell/serial_settings_dialog.h"
#include "shell/start_up.h"
#include "sim/demo_axis.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "tables/calibration_window.h"
#include "tables/lvdt_window.h"
#include "tables/table_builder_window.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// The pictures start this far into the demo line's day, so that its values stand off zero.
constexpr std::int64_t startMs = 12'300;
// One turn of the timer: about what a page's reads take on the line at 19200 baud.
constexpr std::int64_t tickMs = 100;

// Answers every box with its first button and says on standard error what it
// was, so that a screen that no longer opens as it did shows in the build's log.
class PictureHost final : public Host {
public:
    Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon, Modality) override
    {
        std::cerr << "manual_pictures: box \"" << caption << "\": " << text << '\n';
        switch (buttons) {
        case Buttons::YesNo:
        case Buttons::YesNoCancel: return Answer::Yes;
        case Buttons::RetryCancel: return Answer::Cancel;
        default: return Answer::Ok;
        }
    }
    void beep() override {}
    void waitCursor(bool) override {}
    void processEvents() override { QCoreApplication::processEvents(); }
    std::optional<std::string> chooseOpenFile(std::string_view, std::string_view, std::string_view) override
    {
        return std::nullopt;
    }
};

// The demo controllers, at their own baud rate and framing.
struct Station {
    char id;
    std::uint32_t baud;
    ProtocolMode mode;
};
constexpr Station tov{'A', 19200, ProtocolMode::Soh};
constexpr Station sek{'B', 19200, ProtocolMode::Soh};
constexpr Station szz{'C', 19200, ProtocolMode::Soh};
constexpr Station sej{'E', 9600, ProtocolMode::Soh};
constexpr Station hoy{'H', 9600, ProtocolMode::Soh};

// What the screens have of the main window, over the demo line, with a clock
// that moves only when the pictures say so.
class PictureShell final : public ShellServices {
public:
    explicit PictureShell(const fs::path& workingDirectory)
    {
        sim::populateDemoBus(bus, [this] { return static_cast<double>(nowMs_) / 1000.0; });
        settings_.workingDirectory = workingDirectory;
        readConfiguration(settings_, session_.identity);
    }

    HostSettings& settings() override { return settings_; }
    ControllerSession& session() override { return session_; }
    SerialPort& port() override { return port_; }
    Link& link() override { return link_; }
    Host& host() override { return host_; }
    WindowRegistry& registry() override { return registry_; }
    // A picture shows the page as its last tick left it.
    FrameClock& frames() override { return frames_; }
    void refreshTitle() override {}
    void rebuildMenu() override {}
    void screensChanged() override {}
    int accessLevel() const override { return level_; }
    void setAccessLevel(int level) override { level_ = level; }
    bool offline() const override { return offline_; }
    void setOffline(bool offline) override { offline_ = offline; }
    std::int64_t clockMs() const override { return nowMs_; }

    // Connects to the station as the connect window's C does; false when it did not answer.
    bool connect(const Station& station)
    {
        if (session_.identity.online && session_.identity.stationId == station.id)
            return true;
        settings_.serial.baud = station.baud;
        settings_.serial.protocolMode = station.mode;
        if (!port_.openPort(station.baud, settings_.serial.port))
            return false;
        ConnectLogic connecting(*this);
        connecting.selectId(station.id);
        return connecting.connect() == ConnectOutcome::Close && session_.identity.online;
    }

    // Turns of the timer, each a tick later.
    void run(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            nowMs_ += tickMs;
            registry_.tick(true, [] { QCoreApplication::processEvents(); });
            QCoreApplication::processEvents();
        }
    }

    // Closes every window, as leaving the program does, and lets them go.
    void closeAll()
    {
        for (int slot = 0; slot < static_cast<int>(Slot::Count); ++slot)
            if (Screen* open = registry_.at(static_cast<Slot>(slot)))
                open->close();
        for (int i = 0; i < 3 && !registry_.empty(); ++i)
            run(1);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename Window>
    Window* window(Slot slot)
    {
        return dynamic_cast<Window*>(registry_.at(slot));
    }

    sim::SimBus bus;

private:
    std::int64_t nowMs_ = startMs;
    HostSettings settings_;
    ControllerSession session_;
    PictureHost host_;
    SerialPort port_{settings_.serial, sim::simOrHostFactory(bus)};
    Link link_{port_, settings_.serial, session_.identity, host_};
    FramesAtOnce frames_;
    WindowRegistry registry_;
    int level_ = 2;
    bool offline_ = false;
};

// The window as the desktop shows it: its caption in a bar above it, a line around both.
QPixmap framed(QWidget& window)
{
    constexpr int bar = 22;
    const QPixmap client = window.grab();
    QPixmap picture(client.width() + 2, client.height() + bar + 1);
    picture.fill(QColor(0x9a, 0xa8, 0xb6));
    QPainter painter(&picture);
    painter.fillRect(1, 1, client.width(), bar - 1, QColor(0x2e, 0x78, 0xc7));
    QFont caption = QApplication::font();
    caption.setBold(true);
    painter.setFont(caption);
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, 1, client.width() - 16, bar - 1), Qt::AlignVCenter | Qt::AlignLeft,
                     window.windowTitle());
    painter.drawPixmap(1, bar, client);
    return picture;
}

// The modal dialog `open` shows, once it is up (events the command handles on
// the way may come first); it is then cancelled.
QPixmap grabModal(const std::function<void()>& open)
{
    QPixmap picture;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&picture, &watch] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        watch.stop();
        picture = framed(*dialog);
        if (auto* box = qobject_cast<QDialog*>(dialog))
            box->reject();
    });
    watch.start();
    open();
    return picture;
}

// The motion data page with the first two items selected, the source of the plots.
TMotionFrame* motionPageWithTwoItems(PictureShell& shell)
{
    openMotionData(shell, nullptr, false);
    auto* frame = shell.window<TMotionFrame>(Slot::MotionData);
    if (!frame)
        return nullptr;
    const auto& items = (*shell.session().motionGroups)[0].items;
    for (int i = 0; i < 2; ++i)
        frame->page().selectAt(items[static_cast<std::size_t>(i)].column, items[static_cast<std::size_t>(i)].row);
    shell.run(2);
    return frame;
}

struct Picture {
    const char* name;     // the file, <name>.png
    const char* section;  // the id of the manual's section that shows it
    std::vector<Slot> windows;  // the registered windows it stands for
    Station station;
    // Opens the screen in its state for the picture and takes it.
    std::function<QPixmap(PictureShell&)> take;
};

// Opens a registered window, puts it in its state for the picture with
// `prepare` and takes it.
template <typename Window>
std::function<QPixmap(PictureShell&)> opened(Slot slot, std::function<void(PictureShell&)> open,
                                             std::function<void(PictureShell&, Window&)> prepare)
{
    return [slot, open = std::move(open), prepare = std::move(prepare)](PictureShell& shell) {
        open(shell);
        auto* window = shell.window<Window>(slot);
        if (!window)
            return QPixmap();
        prepare(shell, *window);
        QCoreApplication::processEvents();
        return framed(*window);
    };
}

// Opens a registered window and lets the timer turn `ticks` times.
std::function<QPixmap(PictureShell&)> registered(Slot slot, std::function<void(PictureShell&)> open, int ticks = 3)
{
    return opened<QWidget>(slot, std::move(open), [ticks](PictureShell& shell, QWidget&) { shell.run(ticks); });
}

// A plot opened from the motion data page, sampling for `ticks` turns of the timer, then paused.
template <typename Plot>
std::function<QPixmap(PictureShell&)> pausedPlot(Slot slot, std::function<void(TMotionFrame&)> open, int ticks,
                                                 std::vector<int> commands)
{
    return opened<Plot>(
        slot,
        [open = std::move(open)](PictureShell& shell) {
            if (TMotionFrame* frame = motionPageWithTwoItems(shell))
                open(*frame);
        },
        [ticks, commands = std::move(commands)](PictureShell& shell, Plot& plot) {
            shell.run(ticks);
            for (const int command : commands)
                plot.dispatch(command);
        });
}

// The TOV's simulated axis stepped from 12.50 mm to -20.00 mm in a multi-plot
// at 1 s/div, paused, with Step Response measured against the command.
QPixmap stepResponse(PictureShell& shell)
{
    shell.settings().multiPlot.secondsPerDivision = 1.0f;
    shell.run(150);  // the axis comes to rest at the project's 12.50 mm
    TMotionFrame* frame = motionPageWithTwoItems(shell);
    if (!frame)
        return {};
    frame->dispatch(MonitorFrame::cmdMultiPlot);
    auto* plot = shell.window<TMultiPlot>(Slot::MultiPlot);
    if (!plot)
        return {};
    shell.run(15);
    const std::array<std::uint8_t, 2> command{0x30, 0xF8};  // -2000: -20.00 mm
    if (writeBlock(shell.link(), tov.id, sim::axisCommandAddress, command) != LinkError::None)
        return {};
    shell.run(80);
    plot->dispatch(TMultiPlot::cmdPause);
    plot->dispatch(PlotTuning::cmdStepResponse);
    if (StepFiguresPanel* figures = plot->tuning().figures())
        figures->commandBox()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    return framed(*plot);
}

QPixmap mainWindow(PictureShell& shell)
{
    TMainwin window(shell.settings(), shell.session(), shell.port(), shell.link(), shell.host());
    window.setGeometry(5, 5, 625, 381);
    window.show();
    ConnectLogic connecting(window);
    connecting.selectId(sek.id);
    connecting.connect();
    window.setAccessLevel(1);
    QCoreApplication::processEvents();
    return framed(window);
}

QPixmap triggerSetup(PictureShell& shell)
{
    TMotionFrame* frame = motionPageWithTwoItems(shell);
    if (!frame)
        return {};
    frame->dispatch(MonitorFrame::cmdMultiPlot);
    auto* plot = shell.window<TMultiPlot>(Slot::MultiPlot);
    return plot ? grabModal([plot] { plot->dispatch(TMultiPlot::cmdTrigger); }) : QPixmap();
}

// The gauge a third of the way, without sending: the picture of an upload under way.
QPixmap programUpload(PictureShell& shell)
{
    ProgramUpload upload(shell.port(), shell.host());
    TProgramUpload dialog(upload, nullptr);
    dialog.gauge().setValue(40);
    dialog.adjustSize();
    return framed(dialog);
}

// The counts of a few reads on the wire's own time: the SEK at station B
// answering, and one request to station Q, which nobody answers.
QPixmap lineWindow(PictureShell& shell)
{
    shell.link().health().reset();
    shell.bus.timingModel = true;
    std::vector<std::uint8_t> block(16);
    for (int i = 0; i < 8; ++i)
        readBlock16(shell.link(), sek.id, 0x8100, block);
    readBlock16(shell.link(), 'Q', 0x8100, block, Attempts::Single);
    shell.bus.timingModel = false;
    openLineWindow(shell, nullptr);
    auto* window = shell.window<TLine>(Slot::Line);
    if (!window)
        return {};
    window->resize(760, 300);
    window->refresh();
    QCoreApplication::processEvents();
    return framed(*window);
}

QPixmap serialSettings(PictureShell& shell)
{
    return grabModal([&shell] {
        TSerial dialog(shell.settings().serial, shell.port(), shell.accessLevel(), [] {}, nullptr);
        dialog.showLoadCheck(shell.settings().loadCheck);
        dialog.exec();
    });
}

// The SEJ at E compared with its twin at G.
QPixmap compareStations(PictureShell& shell)
{
    std::string lastPath;
    TCompareDialog dialog(shell, lastPath, qtFileChooser(), nullptr);
    dialog.stations()->setCurrentText(QStringLiteral("G"));
    dialog.compareStation();
    dialog.resize(640, 300);
    return framed(dialog);
}

// A run that has ended: the SEK at B loaded with a file of its own values and
// not stored, the SZZ at C refused for that file, and Q, which nobody answers.
// The plan is opened by its name in the working directory, so that the
// picture shows "plan.csv" and not the temporary folder.
QPixmap commissionLine(PictureShell& shell)
{
    const fs::path work = shell.settings().workingDirectory;
    if (!writeControllerFile(shell.session(), work / "pump.SEK", shell.session().currentValues))
        return {};
    std::ofstream(work / "plan.csv") << "station,file,store\nB,pump.SEK,no\nC,pump.SEK\nQ,pump.SEK\n";
    std::error_code failed;
    const fs::path before = fs::current_path(failed);
    fs::current_path(work, failed);
    if (failed)
        return {};
    QPixmap picture;
    {
        TCommissionLine window(shell, nullptr);
        if (window.openPlan("plan.csv")) {
            window.start();
            window.runToEnd();
            window.resize(720, 300);
            QCoreApplication::processEvents();
            picture = framed(window);
        }
    }
    fs::current_path(before, failed);
    return picture;
}

const std::vector<Picture>& pictures()
{
    static const std::vector<Picture> all = {
        {"main_window", "using", {}, sek, mainWindow},
        {"connect", "connect", {Slot::Connect}, sek,
         registered(Slot::Connect, [](PictureShell& s) { openConnectWindow(s, nullptr); })},
        {"active_list", "active-list", {Slot::ActiveList}, sek,
         registered(Slot::ActiveList, [](PictureShell& s) { openActiveList(s, nullptr, false); }, 60)},
        {"device_list", "device-list", {}, sek,
         [](PictureShell& s) { return grabModal([&s] { runDeviceList(s, nullptr); }); }},
        {"serial_settings", "serial", {}, sek, serialSettings},
        {"line_window", "line-window", {Slot::Line}, sek, lineWindow},
        {"parameter_editor", "parameter-editor", {Slot::Parameter1, Slot::Parameter2}, sek,
         registered(Slot::Parameter1, [](PictureShell& s) { openParameterEditor(s, nullptr, 1); })},
        {"compare", "compare", {}, sej, compareStations},
        {"print_parameters", "printout", {}, sek,
         [](PictureShell& s) { return grabModal([&s] { runPrintParameters(s, nullptr); }); }},
        {"control_word", "control-word", {Slot::ControlWord}, szz,
         registered(Slot::ControlWord, [](PictureShell& s) { openControlWordEditor(s, nullptr); })},
        {"fault_mask", "fault-mask", {Slot::FaultMask}, sek,
         registered(Slot::FaultMask, [](PictureShell& s) { openFaultMaskEditor(s, nullptr); })},
        {"application", "application", {Slot::Application}, sek,
         registered(Slot::Application, [](PictureShell& s) { openApplicationDialog(s, nullptr); })},
        {"valve_code", "valve-code", {Slot::ValveCode}, sek,
         registered(Slot::ValveCode, [](PictureShell& s) { openValveCodeDialog(s, nullptr); })},
        {"velocity_table", "step-tables", {Slot::VelocityTable}, sej,
         registered(Slot::VelocityTable, [](PictureShell& s) { openStepTable(s, nullptr, StepTable::Velocity); })},
        {"pressure_table", "step-tables", {Slot::PressureTable}, sej,
         registered(Slot::PressureTable, [](PictureShell& s) { openStepTable(s, nullptr, StepTable::Pressure); })},
        {"status", "live-screens", {Slot::Status}, sek,
         registered(Slot::Status, [](PictureShell& s) { openStatusWindow(s, nullptr); })},
        {"voltmeter", "live-screens", {Slot::Voltmeter}, sek,
         registered(Slot::Voltmeter, [](PictureShell& s) { openVoltmeter(s, nullptr); })},
        {"channel_voltmeter", "live-screens", {Slot::VoltmeterFrame}, szz,
         registered(Slot::VoltmeterFrame, [](PictureShell& s) { openVoltmeterFrame(s, nullptr); })},
        {"motion_data", "live-screens", {Slot::MotionData}, sek,
         registered(Slot::MotionData, [](PictureShell& s) { motionPageWithTwoItems(s); })},
        {"data_log", "data-log", {Slot::DataLog}, sek,
         [](PictureShell& s) {
             TMotionFrame* frame = motionPageWithTwoItems(s);
             return frame ? grabModal([frame] { frame->dispatch(MonitorFrame::cmdDataLog); }) : QPixmap();
         }},
        {"multi_plot", "multiplot", {Slot::MultiPlot}, sek,
         pausedPlot<TMultiPlot>(Slot::MultiPlot, [](TMotionFrame& page) { page.dispatch(MonitorFrame::cmdMultiPlot); },
                                400, {TMultiPlot::cmdPause, TMultiPlot::cmdPlaceCursors})},
        {"trigger_setup", "trigger", {}, sek, triggerSetup},
        {"step_response", "tuning", {}, tov, stepResponse},
        {"xy_plot", "xyplot", {Slot::XyPlot}, sek,
         pausedPlot<TXYFrame>(Slot::XyPlot, [](TMotionFrame& page) { page.dispatch(MonitorFrame::cmdXyPlot); }, 200,
                              {TXYFrame::cmdPause})},
        {"single_plot", "single-plots",
         {Slot::SinglePlot1, Slot::SinglePlot2, Slot::SinglePlot3, Slot::SinglePlot4}, sek,
         pausedPlot<THistogram>(Slot::SinglePlot1, [](TMotionFrame& page) {
                                    page.page().tab();
                                    page.openSinglePlot();
                                }, 150,
                                {THistogram::cmdPauseAll})},
        {"table_builder", "table-builder", {Slot::TableBuilder}, tov,
         registered(Slot::TableBuilder, [](PictureShell& s) { openTableBuilder(s, nullptr); })},
        {"calibration", "calibration", {Slot::Calibration}, hoy,
         registered(Slot::Calibration, [](PictureShell& s) { openCalibration(s, nullptr); })},
        {"lvdt_setup", "lvdt", {Slot::Lvdt}, tov,
         registered(Slot::Lvdt, [](PictureShell& s) { openLvdtSetup(s, nullptr); })},
        {"block_read", "block-read", {Slot::BlockRead}, sek,
         opened<TBlkrd>(Slot::BlockRead, [](PictureShell& s) { openBlockRead(s, nullptr); },
                        [](PictureShell&, TBlkrd& reader) {
                            reader.addressEdit().setText("8100");
                            reader.lengthEdit().setText("64");
                            reader.command(TBlkrd::cmdReadOnce);
                        })},
        {"block_write", "block-write", {Slot::BlockWrite}, sek,
         opened<TBlkwr>(Slot::BlockWrite, [](PictureShell& s) { openBlockWrite(s, nullptr); },
                        [](PictureShell&, TBlkwr& writer) {
                            writer.addressEdit().setText("8104");
                            writer.command(TBlkwr::cmdWord);
                            writer.command(TBlkwr::cmdReadValue);
                        })},
        {"program_upload", "program-upload", {}, sek, programUpload},
        {"commission_line", "commissioning", {}, sek, commissionLine},
        {"password", "password", {}, sek,
         [](PictureShell& s) { return grabModal([&s] { runPasswordCommand(s, nullptr); }); }},
        {"screen_security", "screen-security", {Slot::Security}, sek,
         registered(Slot::Security, [](PictureShell& s) { openSecurityWindow(s, nullptr); })},
    };
    return all;
}

// A working directory of the demo as kvxh --demo makes it: the sample projects
// and a PELORIN.INI whose COM1 is the simulated line and which names the demo's
// stations and types.
bool prepareWorkingDirectory(const fs::path& directory, const fs::path& samples)
{
    std::string error;
    fs::remove_all(directory);
    if (!prepareDemoDirectory(directory, samples, error)) {
        std::cerr << "manual_pictures: " << error << '\n';
        return false;
    }
    return true;
}

int makePictures(const fs::path& out, const fs::path& samples)
{
    std::error_code ignored;
    fs::create_directories(out, ignored);
    // A screen that has left the list leaves no picture behind.
    for (const auto& entry : fs::directory_iterator(out, ignored))
        if (entry.path().extension() == ".png")
            fs::remove(entry.path(), ignored);
    const QTemporaryDir temporary;
    if (!temporary.isValid())
        return 1;
    const fs::path work = fs::path(temporary.path().toStdString()) / "demo";
    int failed = 0;
    for (const Picture& picture : pictures()) {
        // Each screen starts from the same line, the same files and the same clock.
        if (!prepareWorkingDirectory(work, samples))
            return 1;
        PictureShell shell(work);
        QPixmap taken;
        if (shell.connect(picture.station))
            taken = picture.take(shell);
        shell.closeAll();
        const fs::path file = out / (std::string(picture.name) + ".png");
        if (taken.isNull() || !taken.save(QString::fromStdString(file.string()), "PNG")) {
            std::cerr << "manual_pictures: no picture of " << picture.name << '\n';
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The part of the manual from the heading with `id` to the next heading of a section.
std::string sectionText(const std::string& manual, const std::string& id)
{
    const auto start = manual.find(" id=\"" + id + "\"");
    if (start == std::string::npos)
        return {};
    static const std::regex heading("<h[1-3][ >]");
    std::smatch next;
    const std::string rest = manual.substr(start + 1);
    if (std::regex_search(rest, next, heading))
        return rest.substr(0, static_cast<std::size_t>(next.position(0)));
    return rest;
}

int check(const fs::path& manualFile, const fs::path& pictureDirectory)
{
    const std::string manual = readText(manualFile);
    if (manual.empty()) {
        std::cerr << manualFile.string() << ": cannot be read\n";
        return 1;
    }
    std::vector<std::string> faults;
    std::set<Slot> pictured;
    for (const Picture& picture : pictures()) {
        const std::string file = std::string("pictures/") + picture.name + ".png";
        if (!fs::is_regular_file(pictureDirectory / (std::string(picture.name) + ".png")))
            faults.push_back("the screen " + std::string(picture.name) + " has no picture");
        const std::string section = sectionText(manual, picture.section);
        if (section.empty())
            faults.push_back("the manual has no section \"" + std::string(picture.section) + "\"");
        else if (section.find("src=\"" + file + "\"") == std::string::npos)
            faults.push_back("the section \"" + std::string(picture.section) + "\" does not show " + file);
        pictured.insert(picture.windows.begin(), picture.windows.end());
    }
    for (int slot = 0; slot < static_cast<int>(Slot::Count); ++slot)
        if (!pictured.contains(static_cast<Slot>(slot)))
            faults.push_back("the window of registry slot " + std::to_string(slot) + " has no picture");
    static const std::regex image("<img[^>]*\\ssrc=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(manual.begin(), manual.end(), image); it != std::sregex_iterator(); ++it) {
        const std::string source = (*it)[1];
        if (!fs::is_regular_file(manualFile.parent_path() / source))
            faults.push_back("the manual shows " + source + ", which is not there");
    }
    for (const std::string& fault : faults)
        std::cerr << manualFile.string() << ": " << fault << '\n';
    return faults.empty() ? 0 : 1;
}

}  // namespace
}  // namespace kvx

namespace {

// The offscreen platform says of every window that it cannot move or raise it; that is no news here.
void dropPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--check")
        return kvx::check(args[1], args[2]);
    if (args.size() != 2) {
        std::fputs("usage: manual_pictures OUTPUT-DIR SAMPLES-DIR\n"
                   "       manual_pictures --check MANUAL PICTURES-DIR\n",
                   stderr);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(dropPlatformNotes);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QApplication::setCursorFlashTime(0);  // a caret that does not blink is drawn the same in every picture
    return kvx::makePictures(args[0], args[1]);
}
