// The program's companion component: the lookup of offline setup files and the
// pause after a controller has stored its memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kvx {

class Host;

// How long a controller may still be writing its parameter memory after it
// acknowledged the store command, in milliseconds.
inline constexpr unsigned defaultStoreDelayMs = 500;

// "SZZB0042": type name, type letter and the ES number in four digits.
std::string offlineBaseName(std::string_view typeName, char typeLetter, std::uint16_t esNumber);

// The highest firmware version (hundredths) among the setup files of that base
// name in the directory, plain ("<base>v<version>.ini") or scrambled (".set");
// 0 when there is none. A version is plain decimal digits without a leading
// zero that fit an int, exactly as the setup reader spells it.
int getOfflineFileVersion(const std::filesystem::path& workingDirectory, std::string_view baseName);

// Waits while the controller finishes storing, keeping the window alive.
void dllDelay(Host& host, unsigned ms = defaultStoreDelayMs);

}  // namespace kvx
