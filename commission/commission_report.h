// What a commissioning run reports: the summary table kvxtool prints and the
// CSV report (one row per station: station, result, detail, the identity
// found and the time taken) that kvxtool and the Commission Line window save.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "commission/commission_runner.h"

namespace kvx {

// "SEK-B ES 2044 v2.05"; empty for a station that was not identified.
std::string foundIdentityText(const StationReport& report);

// The time a station took, in seconds with one decimal ("1.2").
std::string secondsText(const StationReport& report);

// The summary table: a heading, one line per station, then "N of M stations ok."
std::string summaryTable(std::span<const StationReport> reports);

// The CSV report: "station,result,detail,type,es,version,seconds", then a row per station.
std::string reportCsv(std::span<const StationReport> reports);

// Writes the CSV report (replacing the file as a whole); false with `error`
// saying why.
bool writeReport(const std::filesystem::path& path, std::span<const StationReport> reports, std::string& error);

}  // namespace kvx
