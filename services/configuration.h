// The program's own settings and their file, "PELORIN.INI" in the working
// directory: serial settings, fonts, the last controller, the user's names for
// controller types and stations, plot settings and the main window's place.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "link/serial_settings.h"
#include "link/session_identity.h"
#include "services/companion.h"
#include "setup/user_names.h"
#include "setup/window_placement.h"

namespace kvx {

inline constexpr const char* configurationFileName = "PELORIN.INI";

// How often the live windows show what their polls changed (line "R;hz").
inline constexpr int defaultFramesPerSecond = 25;

struct FontSetting {
    static constexpr std::size_t nameCapacity = 30;
    std::string name;
    std::int32_t size = 0;
};

struct SinglePlotSettings {
    std::int16_t gridOn = 1;
    std::int32_t arrangement = 0;  // 0 "None", 1 "1x2", 2 "1x4", 3 "2x2"
    float secondsPerDivision = 5.0f;
    float thirdValue = 100.0f;     // carried and written back
};

struct MultiPlotSettings {
    std::int16_t gridOn = 1;
    float secondsPerDivision = 5.0f;
    float thirdValue = 100.0f;
};

struct XyPlotSettings {
    std::int16_t gridOn = 1;
    float secondsPerDivision = 5.0f;
    float thirdValue = 100.0f;
    std::int16_t tailLength = 0;
};

// Plot colours as 0x00BBGGRR.
using PlotColours = std::array<std::uint32_t, 5>;
PlotColours defaultPlotColours();

struct HostSettings {
    static constexpr std::size_t titleCapacity = 19;
    static constexpr std::size_t keptTextCapacity = 20;

    std::filesystem::path workingDirectory;
    SerialSettings serial;
    FontSetting printerFont{"Courier New", 10};
    FontSetting screenFont{"Fixedsys", 9};
    std::uint16_t autoSearch = 0;
    std::string titleName;
    std::string keptText;  // read and written back unchanged
    UserNames names;  // the user's names for types and stations
    PlotColours plotColours = defaultPlotColours();
    SinglePlotSettings singlePlot;
    MultiPlotSettings multiPlot;
    XyPlotSettings xyPlot;
    std::optional<WindowPlacement> placement;
    bool traceOn = false;  // the debug trace file; off by default
    // The pause after a controller acknowledged a store, while it writes its
    // non-volatile memory (line "Y;ms", written when not the default).
    unsigned storeDelayMs = defaultStoreDelayMs;
    // The calculator program that Calc starts (line "K;name"); empty: the
    // first of the usual desktop calculators that is installed.
    static constexpr std::size_t calculatorCapacity = 255;
    std::string calculator;
    // The service level 2 code and the level 3 password: stored hashes only
    // (lines "V;2;hash" and "V;3;hash"); empty matches no entry.
    std::string level2CodeHash;
    std::string level3PasswordHash;
    // Whether every load is read back and compared (the Load check); a line
    // "V;0" switches it off.
    bool loadCheck = true;
    // Whether the controller's ES number typed in decimal gives level 1 (line
    // "N;0" turns this built-in password off).
    bool esNumberGivesLevel1 = true;
    // Frames per second of the live windows (line "R;hz", written when not
    // the default); the screen's own refresh rate caps it.
    int framesPerSecond = defaultFramesPerSecond;
    // Why PELORIN.INI could not be read at start, empty when it was read or
    // was not there. While it is set the file is never written over: the
    // settings it holds would be replaced by defaults.
    std::string configurationUnreadable;
};

struct ConfigurationRead {
    enum class Status { Read, Missing, Unreadable };
    Status status = Status::Read;
    std::string reason;  // for Unreadable: why, in words

    explicit operator bool() const { return status == Status::Read; }
};

// Reads PELORIN.INI from the settings' working directory into the settings and
// the last controller's identity, after setting the defaults of both. A missing
// or unreadable file leaves the defaults; a malformed line sets the fields before
// its first bad field. Only a regular file of at most 1 MiB is read; anything
// else at that name is unreadable, and is remembered as such in the settings.
ConfigurationRead readConfiguration(HostSettings& settings, SessionIdentity& lastController);

enum class ConfigurationWrite {
    KnownController,  // nothing is written while the ES number is 0
    Always,           // an administrator's change, written whatever the ES number
};

// Writes PELORIN.INI through a temporary file renamed over the old one. Writes
// nothing and returns false while the session's ES number is 0, unless `mode`
// says Always, and while the file that was there at start could not be read.
// `window` is the main window's placement, written only while that window
// exists. When the file was due and not written, `error` says why
// ("<path>: No space left on device"); it stays empty when nothing was due.
bool writeConfiguration(const HostSettings& settings, const SessionIdentity& lastController,
                        const std::optional<WindowPlacement>& window,
                        ConfigurationWrite mode = ConfigurationWrite::KnownController, std::string* error = nullptr);

}  // namespace kvx
