// Who the program is addressing: the part of the controller session that the
// link and the start-up use.
#pragma once

#include <cstdint>
#include <string>

#include "link/controller_types.h"

namespace kvx {

// What a controller says about itself (filled by identifyController).
struct DeviceIdentity {
    static constexpr std::size_t versionCapacity = 16;
    static constexpr std::size_t dateCapacity = 11;
    static constexpr std::size_t descriptionCapacity = 32;

    char stationId = 'A';
    char typeLetter = '\0';
    std::uint8_t typeCode = typeCodeTov;
    std::uint16_t esNumber = 0;
    std::string version = "??";
    std::string date = "\?\?/\?\?/\?\?";
    std::string description;
};

struct SessionIdentity {
    char stationId = 'A';         // every link operation addresses this station
    char typeLetter = '\0';
    std::uint8_t typeCode = typeCodeTov;
    std::uint16_t esNumber = 0;
    std::int32_t firmwareVersion = 100;  // hundredths: v1.23 is 123
    bool online = false;
};

}  // namespace kvx
