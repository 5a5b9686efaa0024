// The device list: the controller types the user named in PELORIN.INI, one of
// which is picked to work offline from its setup file, without a controller on
// the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvx {

class ShellServices;

class DeviceList {
public:
    static constexpr const char* noneText = "NONE IN PELORIN.INI FILE";

    explicit DeviceList(ShellServices& services);

    // One line per type-name entry ("SEK: Pump unit"), or the single line
    // noneText without entries.
    const std::vector<std::string>& lines() const { return lines_; }
    // The last entry of the session's type code, else the first line.
    int initialSelection() const { return initialSelection_; }

    // OK or a double click on `line`: makes that entry's type the session's,
    // goes offline and loads the newest offline setup of it. False (nothing
    // changed) when the line is no entry, or when the working directory holds
    // no offline setup of that type (the user is told so), or when an open
    // editor was asked to close and stayed open (Cancel).
    bool pick(int line);

private:
    ShellServices& services_;
    std::vector<std::string> lines_;
    int initialSelection_ = 0;
};

// Told when a picked type has no offline setup for the session's ES number.
std::string noOfflineSetupText(std::string_view baseName, std::string_view directory);

}  // namespace kvx
