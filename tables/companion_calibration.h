// Calibrate (command 10010) for SZZ and BIR controllers: their calibration
// dialog belongs to the calibration plug-in. After the user confirms, the
// editors close, the live screens pause, the port is released for the
// plug-in's dialog and opened again when it returns.
#pragma once

#include <string_view>

namespace kvx {

class CalibrationPlugin;
class ShellServices;

inline constexpr std::string_view companionCalibrateQuestion =
    "Are you sure you want to calibrate? Calibration changes can significantly affect machine performance.";
inline constexpr std::string_view companionCalibrateCaption = "Calibrate?";

// Runs the plug-in's calibration for the session's controller; `left` and
// `top` are the main window's position. False when the user said No or there
// is no plug-in. A port that cannot be opened again afterwards is reported
// ("CANNOT INITIALIZE SERIAL PORT").
bool runCompanionCalibration(ShellServices& shell, const CalibrationPlugin& plugin, int left, int top);

}  // namespace kvx
