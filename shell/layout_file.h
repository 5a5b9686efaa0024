// Layout files (".lay"): where the parameter frames, the motion data frame,
// the status window and the voltmeter stood, one text line per screen.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

// The file dialogs of Save this Layout and Open a Layout.
inline constexpr std::string_view layoutSaveTitle = "Save Layout";
inline constexpr std::string_view layoutOpenTitle = "Open Layout";
inline constexpr std::string_view layoutFilter = "Layout Files|*.lay|";
inline constexpr std::string_view layoutInitialName = "*.lay";

// The kinds of screen a layout remembers.
inline constexpr char layoutParameter = 'P';   // first parameter frame
inline constexpr char layoutParameter2 = '2';  // second parameter frame
inline constexpr char layoutMotionData = 'M';  // motion data frame
inline constexpr char layoutStatus = 'S';      // status window
inline constexpr char layoutVoltmeter = 'V';   // voltmeter

struct LayoutEntry {
    char kind = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const LayoutEntry&) const = default;
};

// True for the five kinds above.
bool isLayoutKind(char kind);

// The name a layout is saved under: a name typed without an extension gets
// ".lay", so that the dialogs' filter shows it.
std::filesystem::path withLayoutExtension(const std::filesystem::path& chosen);

// Writes one "K;left;top;width;height" line per entry, in the given order,
// skipping entries of other kinds; replaces the file through a temporary one.
// False (the old file as it was, and the reason in `error`) when it cannot be written.
bool writeLayoutFile(const std::filesystem::path& path, std::span<const LayoutEntry> entries,
                     std::string* error = nullptr);

// The lines of a layout file, read in pieces of at most 79 characters as a
// kind character and four numbers separated by ";" (trailing text ignored).
// Lines that do not read that way, or whose numbers do not fit an int, are
// skipped; kinds are not checked here. Empty when the file cannot be read
// (only a regular file of at most 1 MiB is read).
std::vector<LayoutEntry> readLayoutFile(const std::filesystem::path& path);

// What the program allows to open at the moment.
struct LayoutPermissions {
    bool parameter = false;   // "&Parameter" enabled in the main menu
    bool parameter2 = false;  // "&Parameter2" enabled
    bool motionData = false;  // "&Motion Data" enabled
    bool status = false;      // "&Status" enabled
    bool voltmeter = false;   // "&Voltmeter" enabled
    bool online = false;
};

// Whether a line of this kind is applied: P, 2 and M need their menu item;
// S and V also need the program online; any other kind is skipped.
bool layoutKindAllowed(char kind, const LayoutPermissions& allowed);

// The screens to open (when not open) and then move, in the order their kind
// first appears among the allowed lines; each carries the place of the last
// allowed line of its kind, so a screen named twice opens once and ends at
// its second place. At most one entry per kind.
std::vector<LayoutEntry> entriesToApply(std::span<const LayoutEntry> entries, const LayoutPermissions& allowed);

}  // namespace kvx
