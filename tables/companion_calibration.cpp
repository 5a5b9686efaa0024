/*
 * Lends the serial port to the plug-in's calibration dialog and takes it back afterwards. callFor
 * packs the controller's identity, the serial settings and the dialog position into one record,
 * and runCompanionCalibration adds the port state and makes the call. The order matters: the port
 * is closed before the dialog needs it, and reopened only after the dialog has returned.
 */
#include "tables/companion_calibration.h"

#include <filesystem>
#include <system_error>

#include "link/delay.h"
#include "link/host.h"
#include "link/serial_port.h"
#include "services/calibration_plugin.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"

namespace kvx {

namespace {

constexpr int dialogOffset = 30;
constexpr unsigned afterCallMs = 5;

// openPort is left for the caller, since it has to be read after the port was closed. devicePath
// keeps its default when the configured port has no mapping.
CalibrationCall callFor(ShellServices& shell, int left, int top)
{
    const ControllerSession& s = shell.session();
    const SerialSettings& serial = shell.settings().serial;
    CalibrationCall call;
    call.left = left + dialogOffset;
    call.top = top + dialogOffset;
    call.esNumber = s.identity.esNumber;
    call.calibrationFile =
        calibrationFileName(s.typeName(), s.identity.typeLetter, s.identity.esNumber, s.identity.firmwareVersion);
    call.station = s.identity.stationId;
    call.baud = serial.baud;
    call.protocolMode = static_cast<std::int32_t>(serial.protocolMode);
    call.configuredPort = serial.port;
    call.replyTimeoutMs = serial.replyTimeoutMs;
    if (const PortMapping* mapping = serial.mapping(serial.port))
        call.devicePath = mapping->devicePath;
    return call;
}

}  // namespace

bool runCompanionCalibration(ShellServices& shell, const CalibrationPlugin& plugin, int left, int top)
{
    Host& host = shell.host();
    if (!plugin.loaded())
        return false;
    {
        // This hold ends with the answer; a second one covers the calibration itself.
        const PollingHold hold(shell.session());
        if (host.ask(companionCalibrateQuestion, companionCalibrateCaption, Buttons::YesNo, Icon::Question) !=
            Answer::Yes)
            return false;
    }
    // The plug-in reads and writes its files in the working directory.
    std::error_code ignored;
    // The error_code form does not throw: if the change fails, the run goes on in the directory
    // that was current before.
    std::filesystem::current_path(shell.settings().workingDirectory, ignored);
    shell.registry().closeEditors();
    const PollingHold paused(shell.session());

    SerialPort& port = shell.port();
    port.closePort(port.openPortChar());
    CalibrationCall call = callFor(shell, left, top);
    call.openPort = port.openPortChar();
    plugin.show(call);
    delayMs(host, afterCallMs);

    const SerialSettings& serial = shell.settings().serial;
    if (!port.openPort(serial.baud, serial.port)) {
        std::string text = "CANNOT INITIALIZE SERIAL PORT";
        if (!port.lastError().empty())
            text += "\n" + port.lastError();
        host.ask(text, "KVXH", Buttons::Ok, Icon::Warning, Modality::Task);
    }
    shell.refreshTitle();
    // True means that the dialog was run, even if the port could not be reopened.
    return true;
}

}  // namespace kvx
