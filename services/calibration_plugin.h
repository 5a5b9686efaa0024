// The calibration component of SZZ and BIR controllers: a plug-in shared
// library (libszzcalibrate.so) with a small C interface
// (services/calibration_plugin_abi.h), found beside the program or in its
// library directory and loaded with dlopen. Without one the Calibrate command
// of these types stays unavailable, and the reason is kept for its hint.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

inline constexpr const char* calibrationPluginName = "libszzcalibrate.so";

// What the program hands to the plug-in's calibration dialog.
struct CalibrationCall {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::uint16_t esNumber = 0;
    std::string calibrationFile;
    char station = 'A';
    std::int32_t platformFamily = 2;
    std::uint32_t baud = 0;
    std::int32_t protocolMode = 0;
    char configuredPort = '1';
    char openPort = '0';
    std::uint32_t replyTimeoutMs = 0;
    std::string devicePath;  // what the configured port stands for here
};

// "SZZB0042v123.cal": type name, type letter, "%04dv%d.cal" with the ES
// number and the firmware version x 100.
std::string calibrationFileName(std::string_view typeName, char typeLetter, std::uint16_t esNumber,
                                std::int32_t firmwareVersion);

// Where the plug-in is looked for: beside the program, then in the library
// directory of the installation (<prefix>/lib/kvxh, seen from its bin/).
std::vector<std::filesystem::path> calibrationPluginDirectories(const std::filesystem::path& programDirectory);

class CalibrationPlugin {
public:
    CalibrationPlugin() = default;
    ~CalibrationPlugin();
    CalibrationPlugin(const CalibrationPlugin&) = delete;
    CalibrationPlugin& operator=(const CalibrationPlugin&) = delete;

    // Loads the first plug-in found in `directories`. False, with the reason
    // in why(), when there is none or it cannot be used.
    bool load(const std::vector<std::filesystem::path>& directories);
    // Loads the plug-in at `file`.
    bool loadFile(const std::filesystem::path& file);
    bool loaded() const { return show_ != nullptr; }
    // Why there is no plug-in, in words ("no libszzcalibrate.so in ...").
    const std::string& why() const { return why_; }
    const std::filesystem::path& file() const { return file_; }

    // Runs the plug-in's calibration dialog; returns when the user has finished.
    void show(const CalibrationCall& call) const;

private:
    void unload();

    using ShowFunction = void (*)(std::int32_t, std::int32_t, std::uint16_t, const char*, char, std::int32_t,
                                  std::uint32_t, std::int32_t, char, char, std::uint32_t);
    using PortDeviceFunction = void (*)(char, const char*);

    void* handle_ = nullptr;
    ShowFunction show_ = nullptr;
    PortDeviceFunction portDevice_ = nullptr;
    std::filesystem::path file_;
    std::string why_ = "no calibration plug-in was looked for";
};

}  // namespace kvx
