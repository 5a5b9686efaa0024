// The calibration screen's logic: the controller captures the null and full
// scale of its transducers; the host starts and ends the controller's
// calibration mode, tells it when to capture and store, and meanwhile shows its
// status, the live signals and the null and span words it holds. Four reads
// per update of the main timer; an update in which more reads fail than
// succeed closes the screen on the next tick.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "link/link_error.h"
#include "services/live_screen.h"

namespace kvx {

class ShellServices;

namespace calcmd {
inline constexpr int exit = 101;
inline constexpr int captureNull = 103;
inline constexpr int captureFullScale = 104;
inline constexpr int saveToEeprom = 105;
inline constexpr int exitCalibrate = 106;
inline constexpr int calibrate = 10010;
inline constexpr int layoutOpen = 52000;
inline constexpr int layoutSave = 52682;
inline constexpr int saveKey = 52004;  // F7: Save to eeprom
}  // namespace calcmd

// The Calibrate screen's entry in the screen security table.
inline constexpr int calibrateScreen = 10;

// The codes the controller takes, and the store selector of Save to eeprom.
inline constexpr char codeStartCalibration = '5';
inline constexpr char codeEndCalibration = '4';
inline constexpr char codeCaptureNull = '6';
inline constexpr char codeCaptureFullScale = '7';
inline constexpr std::uint8_t storeEverything = 255;

enum class CalibrationMode { Idle, Start, CaptureNull, CaptureFullScale };

// The calibration status byte: bit 7 active, bit 4 invalid reading, bit 5
// invalid data, bit 6 invalid calibrate, bits 0-3 the mode (5, 6, 7; any other
// value is idle).
struct CalibrationStatus {
    bool active = false;
    bool invalidReading = false;
    bool invalidData = false;
    bool invalidCalibrate = false;
    int modeBits = 0;
    CalibrationMode mode() const;
};
CalibrationStatus decodeCalibrationStatus(std::uint8_t byte);

// "YES" / " NO", and the twelve-character mode texts.
std::string_view yesNoText(bool on);
std::string_view calibrationModeText(CalibrationMode mode);

// word * 100 / 32767 with "%7.1f": 32767 shows "  100.0", 0x8001 "-100.0".
std::string calibrationPercent(std::int16_t word);

// Which of the eight signal words from 0x0024 the 'A' transducer, 'B'
// transducer and position feedback lines show: words 1, 2, 3 on HOY; 3, 0, 2
// on every other type.
std::array<int, 3> calibrationSignalWords(std::uint8_t typeCode);

class CalibrationScreen {
public:
    static constexpr std::array<std::string_view, 5> leftLabels{
        "   Calibrate Active:           ", "     Calibrate Mode:           ", "    Invalid Reading:           ",
        "       Invalid Data:           ", "  Invalid Calibrate:           "};
    static constexpr std::array<std::string_view, 10> rightLabels{
        "     'A' Transducer:        [%]", "     'B' Transducer:        [%]", "   Positon Feedback:        [%]",
        "      Valve Command:        [%]", "'A' Transducer Null:        [%]", "'A' Transducer Span:        [%]",
        "'B' Transducer Null:        [%]", "'B' Transducer Span:        [%]", "      Feedback Null:        [%]",
        "      Feedback Span:        [%]"};
    // The left box's values stand at character 21 of its lines, the right box's at 20.
    static constexpr int leftValueColumn = 21;
    static constexpr int rightValueColumn = 20;

    explicit CalibrationScreen(ShellServices& shell);

    // One update of the main timer.
    void tick();
    LiveScreen& live() { return live_; }
    const LiveScreen& live() const { return live_; }
    bool requestClose() { return live_.requestClose(); }
    bool closeDue() const { return live_.closeDue(); }

    // The values shown beside the labels (empty until first read).
    const std::array<std::string, 5>& leftValues() const { return left_; }
    const std::array<std::string, 10>& rightValues() const { return right_; }
    bool calibrationActive() const { return active_; }
    // Set when the availability of the commands may have changed (taken by the window).
    bool takeAvailabilityChange() { return std::exchange(availabilityChanged_, false); }
    // Set when a value text changed since the window last painted.
    bool takeTextChange() { return std::exchange(textChanged_, false); }

    bool enabled(int command) const;
    // Runs a command; false when it is not available (it then does nothing).
    bool run(int command);

    // "Calibration for" and the current station.
    std::string caption() const;

private:
    bool mayEdit() const;
    LinkError readBytes(std::uint16_t address, std::span<std::uint8_t> bytes, int& failures);
    void showStatus(std::uint8_t byte);
    void showSignals(std::span<const std::uint8_t> block);
    void showNullSpan(std::span<const std::uint8_t> block);
    void setText(std::string& slot, std::string text);
    void sendCode(char code, const char* doneText);

    ShellServices& shell_;
    LiveScreen live_;
    bool active_ = false;
    bool availabilityChanged_ = true;
    bool textChanged_ = true;
    std::array<std::string, 5> left_;
    std::array<std::string, 10> right_;
};

}  // namespace kvx
