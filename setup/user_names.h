// The user's own names for controller types and stations, kept in PELORIN.INI
// and shown in window captions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvx {

// A name for one pair of type code and type letter.
struct TypeNameEntry {
    static constexpr std::size_t nameCapacity = 32;
    char typeLetter = '\0';
    std::uint8_t typeCode = 0;
    std::string name;
};

// A description of one station on the line.
struct StationEntry {
    static constexpr std::size_t descriptionCapacity = 32;
    char stationId = 'A';
    char typeLetter = '\0';
    std::uint8_t typeCode = 0;
    std::string description;
};

struct UserNames {
    static constexpr std::size_t typeNameCapacity = 12;
    static constexpr std::size_t stationCapacity = 32;
    std::vector<TypeNameEntry> typeNames;
    std::vector<StationEntry> stations;
};

}  // namespace kvx
