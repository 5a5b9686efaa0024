// The debug trace: lines appended to "DEBUG.TXT" in the working directory while
// the trace is switched on. The file is rotated to "DEBUG.TXT.1" when it grows
// past a few MiB, so a forgotten trace cannot fill the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kvx {

inline constexpr const char* traceFileName = "DEBUG.TXT";

// Where and whether traceLine writes; off until switched on.
void configureTrace(const std::filesystem::path& workingDirectory, bool on);
bool traceEnabled();
// The size at which DEBUG.TXT is rotated (tests make it small).
void setTraceRotationSize(std::uintmax_t bytes);

// Appends the text and a line feed. Never fails the caller; a call made while
// another is writing is dropped.
void traceLine(std::string_view text);

}  // namespace kvx
