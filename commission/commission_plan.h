// A commissioning plan: which controller file goes into which station of a
// line, whether it is stored there, and who each station is expected to be.
//
// The plan is a CSV file as a spreadsheet saves it: comma-separated, a header
// line naming the columns, lines starting with '#' left out. Columns (any
// order, names without regard to case): station and file (required), store
// (yes/no, default yes), type ("SEJ" or "SEJ-A"), es and version (the expected
// identity; without them the controller file's header decides what it can).
// Files are named relative to the plan's folder.
//
// The plan comes from outside: every refusal names the line and what is
// wrong, and a plan that is refused is not used at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/session_identity.h"

namespace kvx {

struct PlanStation {
    char station = 'A';
    std::string file;             // as the plan names it
    std::filesystem::path path;   // resolved against the plan's folder
    bool store = true;
    std::optional<std::string> typeName;  // "SEJ"
    std::optional<char> typeLetter;       // from a type of the form "SEJ-A"
    std::optional<std::uint16_t> esNumber;
    std::optional<std::string> version;   // as written: "v1.07", "1.07" or the controller's text
    int line = 0;                          // where the plan names the station
};

struct CommissionPlan {
    std::filesystem::path file;
    std::vector<PlanStation> stations;
};

struct PlanRead {
    std::optional<CommissionPlan> plan;
    std::string error;  // "plan.csv line 4: ..." when the plan is refused
};

// The most bytes a plan file may have.
inline constexpr std::size_t maxPlanFileSize = 1 << 20;

// Reads and checks a plan: its columns, every cell, that no station is listed
// twice and that every file it names is there (a regular file).
PlanRead readPlan(const std::filesystem::path& path);
// The same for plan text; files are looked for in `folder`, and errors name
// the plan as `name`.
PlanRead parsePlan(std::string_view text, const std::filesystem::path& folder, std::string_view name);

// The firmware version number a plan's version text stands for (as
// versionNumber counts it): "v1.07", "ES01530 v1.07" and "1.07" give 107.
// Nothing for a text that names no version.
std::optional<std::int32_t> planVersionNumber(std::string_view text);

// A plan of the stations found on the line: their identities as the expected
// columns, the store column yes and an empty file column to fill in.
std::string planFromIdentities(std::span<const DeviceIdentity> found);

// The type as a plan names it: "SEK-B", or "TOV" for a controller without a
// type letter.
std::string planTypeText(const DeviceIdentity& identity);

// One CSV field: quoted when it holds a comma, a quote, a line break or
// leading or trailing blanks.
std::string csvField(std::string_view text);

}  // namespace kvx
