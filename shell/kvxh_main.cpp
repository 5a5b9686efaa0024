// kvxh: the host program. Tkvxh's start-up: the working directory, one copy
// per directory, the demo directory, the process priority, then the main window.
#include <sys/resource.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "link/link.h"
#include "link/serial_port.h"
#include "link/timer_slack.h"
#include "services/configuration.h"
#include "services/program_files.h"
#include "setup/session.h"
#include "shell/main_window.h"
#include "shell/start_up.h"
#include "sim/demo_bus.h"
#include "sim/sim_serial_device.h"
#include "ui/qt_host.h"
#include "ui/resource_icon.h"

namespace {

int failStart(const QString& text, int status)
{
    QMessageBox box(QMessageBox::Critical, "KVXH", text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    std::error_code ignored;
    const kvx::StartOptions options =
        kvx::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                              std::filesystem::current_path(ignored), kvx::defaultDemoDirectory());
    if (options.help) {
        std::fputs(kvx::usageText, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kvxh %s\n", KVX_VERSION);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s\n\n%s", options.error.c_str(), kvx::usageText);
        return 2;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName("KVX Host");
    QApplication::setWindowIcon(kvx::resourceIcon(":/kvxh_icon.svg"));

    if (options.demo) {
        std::string error;
        const std::filesystem::path samples = kvx::sampleProjectsDirectory();
        if (samples.empty())
            error = "The sample projects are not installed beside this program.";
        if (samples.empty() || !kvx::prepareDemoDirectory(options.workingDirectory, samples, error))
            return failStart(QString::fromStdString("The demo directory cannot be prepared:\n" + error), 2);
    }
    kvx::InstanceLock lock;
    if (lock.acquire(options.workingDirectory) == kvx::InstanceLock::Result::HeldByAnother)
        return failStart("Another copy of KVXH is running", 1);
    // A higher priority keeps the link's timing tight; without the right to it we run as we are.
    setpriority(PRIO_PROCESS, 0, -5);
    kvx::useFineTimerSlack();

    // The simulated line: the device "sim" of any port, with real wire timing.
    kvx::sim::SimBus bus;
    kvx::sim::populateDemoBus(bus);
    bus.timingModel = true;
    bus.recording = false;

    kvx::HostSettings settings;
    settings.workingDirectory = options.workingDirectory;
    kvx::ControllerSession session;
    kvx::QtHost host;
    kvx::SerialPort port(settings.serial, kvx::sim::simOrHostFactory(bus));
    kvx::Link link(port, settings.serial, session.identity, host);
    // The start-up benchmark asks to hear when the window is first painted.
    std::function<void()> firstPainted;
    if (std::getenv("KVXH_REPORT_FIRST_PAINT"))
        firstPainted = [] {
            std::fputs("first-paint\n", stdout);
            std::fflush(stdout);
        };
    kvx::TMainwin window(settings, session, port, link, host, nullptr, std::move(firstPainted));
    host.setOwner(&window);
    window.show();
    // The window is painted first; opening the port may take a reply timeout or two.
    QApplication::processEvents();
    QTimer::singleShot(0, &window, [&window] { window.start(); });
    return application.exec();
}
