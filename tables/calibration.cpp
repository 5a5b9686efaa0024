/*
 * Keeps a calibration screen up to date and carries out its commands. Each polling tick reads four
 * blocks from the controller and turns them into text slots, raising a flag when a text or the set
 * of available commands changes. Commands pass through run(), which checks enabled() and then
 * sends a code or a store request. active_ joins the two halves: it follows the polled status
 * rather than the code just sent, so capturing and saving open up once a tick has seen the
 * controller in calibration.
 */
#include "tables/calibration.h"

#include <cstdio>

#include "access/access_rules.h"
#include "link/commands.h"
#include "link/controller_types.h"
#include "link/host.h"
#include "link/link.h"
#include "link/memory_map.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/session.h"

namespace kvx {

namespace {

constexpr std::size_t signalBytes = 16;
constexpr std::size_t nullSpanBytes = 12;
constexpr std::uint8_t modeMask = 0x0F;

std::int16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t word)
{
    const std::size_t at = 2 * word;
    // A word that does not fit wholly inside the block reads as zero.
    if (at + 1 >= bytes.size())
        return 0;
    // The low byte comes first, and the cast restores the sign: 00 80 (hex) is 0x8000, or -32768.
    return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

CalibrationMode CalibrationStatus::mode() const
{
    switch (modeBits) {
    case 5: return CalibrationMode::Start;
    case 6: return CalibrationMode::CaptureNull;
    case 7: return CalibrationMode::CaptureFullScale;
    // Every other value of the low four bits counts as idle.
    default: return CalibrationMode::Idle;
    }
}

CalibrationStatus decodeCalibrationStatus(std::uint8_t byte)
{
    // The order inside the braces must follow the members of CalibrationStatus. The byte 0x85 sets
    // the first flag, leaves the other three clear and gives mode bits 5.
    return {(byte & 0x80) != 0, (byte & 0x10) != 0, (byte & 0x20) != 0, (byte & 0x40) != 0, byte & modeMask};
}

std::string_view yesNoText(bool on)
{
    return on ? "YES" : " NO";
}

std::string_view calibrationModeText(CalibrationMode mode)
{
    switch (mode) {
    // The texts are padded to twelve characters each, so the field keeps its width when the mode
    // changes.
    case CalibrationMode::Start: return "CAL. START  ";
    case CalibrationMode::CaptureNull: return "CAPTURE NULL";
    case CalibrationMode::CaptureFullScale: return "CAPTURE FS  ";
    case CalibrationMode::Idle: break;
    }
    return "IDLE        ";
}

std::string calibrationPercent(std::int16_t word)
{
    char text[32];
    // 32767 stands for 100.0 percent: 16384 shows as 50.0 and -32768 as -100.0, padded to seven
    // characters.
    std::snprintf(text, sizeof text, "%7.1f", static_cast<double>(word) * 100.0 / 32767.0);
    return text;
}

std::array<int, 3> calibrationSignalWords(std::uint8_t typeCode)
{
    // These are word positions in the signal block, in the order of the display lines. Each must
    // stay below 8, since the block holds 16 bytes.
    if (typeCode == typeCodeHoy)
        return {1, 2, 3};
    return {3, 0, 2};
}

CalibrationScreen::CalibrationScreen(ShellServices& shell) : shell_(shell) {}

bool CalibrationScreen::mayEdit() const
{
    const ControllerSession& s = shell_.session();
    return security::canEditScreen(calibrateScreen, s, shell_.accessLevel(), s.identity.online);
}

bool CalibrationScreen::enabled(int command) const
{
    switch (command) {
    case calcmd::exit:
    case calcmd::exitCalibrate:
    case calcmd::layoutOpen:
    case calcmd::layoutSave: return true;
    // Starting needs just the right to edit. Capturing and saving also need active_, which the
    // controller's status must have confirmed.
    case calcmd::calibrate: return mayEdit();
    case calcmd::captureNull:
    case calcmd::captureFullScale:
    case calcmd::saveToEeprom:
    case calcmd::saveKey: return mayEdit() && active_;
    default: return false;
    }
}

std::string CalibrationScreen::caption() const
{
    const ControllerSession& s = shell_.session();
    return windowCaption(s, shell_.settings().names, "Calibration for", s.identity.stationId);
}

void CalibrationScreen::setText(std::string& slot, std::string text)
{
    // The flag is raised on a real difference alone, so a tick that reads the same values asks for
    // no redraw.
    if (slot != text) {
        slot = std::move(text);
        textChanged_ = true;
    }
}

LinkError CalibrationScreen::readBytes(std::uint16_t address, std::span<std::uint8_t> bytes, int& failures)
{
    const ControllerSession& s = shell_.session();
    const LinkError error = readBlock16(shell_.link(), s.identity.stationId, address, bytes);
    if (error == LinkError::None) {
        // failures is a balance rather than a count: a good read takes one off, so it can go below
        // zero.
        --failures;
    } else {
        ++failures;
        showLinkError(shell_.host(), s.identity.stationId, error);
    }
    return error;
}

void CalibrationScreen::showStatus(std::uint8_t byte)
{
    const CalibrationStatus status = decodeCalibrationStatus(byte);
    setText(left_[0], std::string(yesNoText(status.active)));
    setText(left_[1], std::string(calibrationModeText(status.mode())));
    setText(left_[2], std::string(yesNoText(status.invalidReading)));
    setText(left_[3], std::string(yesNoText(status.invalidData)));
    setText(left_[4], std::string(yesNoText(status.invalidCalibrate)));
    // Mode 5 switches active_ on and idle switches it off. Modes 6 and 7 leave it alone, so a
    // capture does not end the session, but a screen that first sees the controller in mode 6
    // stays inactive.
    if (status.modeBits == 5)
        active_ = true;
    else if (status.mode() == CalibrationMode::Idle)
        active_ = false;
}

void CalibrationScreen::showSignals(std::span<const std::uint8_t> block)
{
    const auto words = calibrationSignalWords(shell_.session().identity.typeCode);
    for (std::size_t line = 0; line < words.size(); ++line)
        setText(right_[line], calibrationPercent(wordAt(block, static_cast<std::size_t>(words[line]))));
}

void CalibrationScreen::showNullSpan(std::span<const std::uint8_t> block)
{
    // Six words fill slots 4 to 9, after the three signals in 0 to 2 and the valve command in 3.
    for (std::size_t word = 0; word < nullSpanBytes / 2; ++word)
        setText(right_[4 + word], calibrationPercent(wordAt(block, word)));
}

void CalibrationScreen::tick()
{
    if (live_.beginTick(shell_.session().identity.online) != LiveScreen::Tick::Poll)
        return;
    const bool wasActive = active_;
    int failures = 0;
    std::array<std::uint8_t, 1> status{};
    // A failed read leaves the old texts of its block standing, and the other blocks are still
    // tried.
    if (readBytes(memory::calibrationStatus, status, failures) == LinkError::None)
        showStatus(status[0]);
    std::array<std::uint8_t, signalBytes> signals{};
    if (readBytes(memory::signalBlock, signals, failures) == LinkError::None)
        showSignals(signals);
    std::array<std::uint8_t, nullSpanBytes> nullSpan{};
    if (readBytes(memory::calibrationNullSpan, nullSpan, failures) == LinkError::None)
        showNullSpan(nullSpan);
    std::array<std::uint8_t, 2> command{};
    if (readBytes(memory::valveCommand, command, failures) == LinkError::None)
        setText(right_[3], calibrationPercent(wordAt(command, 0)));
    // More reads failed than succeeded: the screen closes on the next tick.
    if (failures > 0)
        live_.closeOnNextTick();
    if (active_ != wasActive)
        availabilityChanged_ = true;
}

void CalibrationScreen::sendCode(char code, const char* doneText)
{
    ControllerSession& s = shell_.session();
    // The kvx:: prefix is needed because the member function of the same name hides the free one.
    const LinkError error = kvx::sendCode(shell_.link(), s.identity.stationId, code);
    if (error != LinkError::None) {
        showLinkError(shell_.host(), s.identity.stationId, error);
        return;
    }
    if (doneText) {
        // The hold is a named local so that it lasts until the message box has been answered.
        const PollingHold hold(s);
        shell_.host().ask(doneText, "", Buttons::Ok, Icon::Information);
    }
}

bool CalibrationScreen::run(int command)
{
    // Checked again here, so a command that arrives after the screen became inactive is refused.
    if (!enabled(command))
        return false;
    ControllerSession& s = shell_.session();
    switch (command) {
    case calcmd::calibrate: sendCode(codeStartCalibration, nullptr); break;
    case calcmd::exitCalibrate: sendCode(codeEndCalibration, nullptr); break;
    case calcmd::captureNull: sendCode(codeCaptureNull, "NULL Positions Captured."); break;
    case calcmd::captureFullScale: sendCode(codeCaptureFullScale, "Full Scale Positions Captured."); break;
    case calcmd::saveToEeprom:
    case calcmd::saveKey:
        if (const LinkError error = storeSelection(shell_.link(), s.identity.stationId, storeEverything);
            error != LinkError::None)
            showLinkError(shell_.host(), s.identity.stationId, error);
        break;
    // The exit and layout commands are enabled but have no case here, so false hands them back to
    // the caller.
    default: return false;
    }
    // True means that the command was dealt with, even if the link failed; the error has been
    // shown by then.
    return true;
}

}  // namespace kvx
