/*
 * Turns the reports of a commissioning run into text: an aligned table to read and a CSV to keep.
 * Both walk the reports in the order given and only read them, so a run that was stopped halfway
 * can be reported too; its stations not run show no time. The CSV is built whole in memory before
 * the file is replaced.
 */
#include "commission/commission_report.h"

#include <algorithm>
#include <cstdio>

#include "link/identify.h"
#include "setup/setup_fields.h"
#include "setup/text_file.h"

namespace kvx {

namespace {

// A cell's text without the blanks around it.
std::string cellText(std::string_view text)
{
    return std::string(setupread::trimmed(text));
}

std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text + "  ";
}

}  // namespace

std::string foundIdentityText(const StationReport& report)
{
    if (!report.found)
        return {};
    const DeviceIdentity& found = *report.found;
    std::string text = planTypeText(found) + " ES " + std::to_string(found.esNumber);
    // A version text that gives no number is left out, so the identity then ends with the ES
    // number. 205 becomes " v2.05": 205 / 100 is 2, and 205 % 100 is 5, filled to two digits.
    if (const auto version = planVersionNumber(cellText(found.version))) {
        char digits[16];
        std::snprintf(digits, sizeof digits, " v%d.%02d", *version / 100, *version % 100);
        text += digits;
    }
    return text;
}

std::string secondsText(const StationReport& report)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(report.took.count()) / 1000.0);
    return text;
}

std::string summaryTable(std::span<const StationReport> reports)
{
    // Eight is the length of the heading "Identity"; a longer identity widens the column for every
    // row.
    std::size_t identityWidth = 8;
    for (const StationReport& report : reports)
        identityWidth = std::max(identityWidth, foundIdentityText(report).size());
    std::string text = padded("Station", 7) + padded("Result", 16) + padded("Identity", identityWidth) +
                       padded("Time", 6) + "Detail\n";
    int ok = 0;
    for (const StationReport& report : reports) {
        ok += report.result == StationResult::Ok;
        const bool ran = report.result != StationResult::NotRun;
        text += padded(std::string(1, report.station), 7) + padded(std::string(resultName(report.result)), 16) +
                padded(foundIdentityText(report), identityWidth) + padded(ran ? secondsText(report) + " s" : "", 6) +
                report.detail;
        // A row with an empty detail would end in padding. The search stops within the row, as
        // each row holds a result name.
        text.erase(text.find_last_not_of(' ') + 1);
        text += '\n';
    }
    text += std::to_string(ok) + " of " + std::to_string(reports.size()) + (reports.size() == 1 ? " station" : " stations") +
            " ok.\n";
    return text;
}

std::string reportCsv(std::span<const StationReport> reports)
{
    std::string text = "station,result,detail,type,es,version,seconds\n";
    for (const StationReport& report : reports) {
        text += std::string(1, report.station) + "," + std::string(resultName(report.result)) + "," +
                csvField(report.detail) + ",";
        // Both branches leave out the comma before the seconds, so a row keeps the seven fields of
        // the heading, also without an identity.
        if (report.found)
            text += csvField(planTypeText(*report.found)) + "," + std::to_string(report.found->esNumber) + "," +
                    csvField(cellText(report.found->version));
        else
            text += ",,";
        text += "," + (report.result == StationResult::NotRun ? std::string() : secondsText(report)) + "\n";
    }
    return text;
}

bool writeReport(const std::filesystem::path& path, std::span<const StationReport> reports, std::string& error)
{
    return replaceFile(path, reportCsv(reports), &error);
}

}  // namespace kvx
