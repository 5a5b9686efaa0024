/*
 * Turns the CSV text of a plan into a list of stations with their controller files, or into one
 * error text that names the line at fault. readPlan fetches the text and hands it to parsePlan,
 * which splits it into records, takes the first one that is neither blank nor a comment as the
 * header and reads each later one as a station. The helpers throw PlanError and parsePlan turns it
 * into the result, so the first error ends the reading and no partial plan comes back. In the
 * other direction, planFromIdentities writes a plan to fill in from identified controllers, in the
 * form that the reading half accepts.
 */
#include "commission/commission_plan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>

#include "link/controller_types.h"
#include "link/identify.h"
#include "setup/setup_fields.h"
#include "setup/text_file.h"

namespace kvx {

namespace {

enum class Column { Station, File, Store, Type, Es, Version };

struct ColumnName {
    std::string_view name;
    Column column;
};

// The names are in lower case because readHeader compares them with the lowered cell. A new column
// also needs its name in readHeader's error text.
constexpr std::array<ColumnName, 6> columnNames{{
    {"station", Column::Station},
    {"file", Column::File},
    {"store", Column::Store},
    {"type", Column::Type},
    {"es", Column::Es},
    {"version", Column::Version},
}};

// One record of the CSV text and the line it starts on.
struct Record {
    // Holds raw text: quotes are resolved but blanks are kept, so readers go through cellText.
    // There is at least one field, even for an empty line, and a comment's whole line is a single
    // field.
    std::vector<std::string> fields;
    int line = 0;
    bool comment = false;
};

// A cell's text without the blanks around it.
std::string cellText(std::string_view text)
{
    return std::string(setupread::trimmed(text));
}

// Trims as well as lowers. The unsigned char parameter matters: tolower is undefined for the
// negative values a plain char may have for bytes above 0x7F.
std::string lowered(std::string_view text)
{
    std::string out = cellText(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Whether `c`, the character just before `at`, ends a line: a LF, or a CR
// without a LF after it (the LF of a CR LF ends it).
bool endsLine(char c, std::string_view text, std::size_t at)
{
    return c == '\n' || (c == '\r' && (at >= text.size() || text[at] != '\n'));
}

// Splits CSV text into records: fields separated by commas, quoted fields
// with "" for a quote (line breaks inside them included), LF, CR LF or CR
// line ends. A record starting with '#' is a comment. False (with the line) on a
// quote that is never closed.
bool splitRecords(std::string_view text, std::vector<Record>& records, int& badLine)
{
    // A UTF-8 byte order mark would otherwise stick to the first column name and make it unknown,
    // or hide a '#' at the very start.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::size_t at = 0;
    int line = 1;
    while (at < text.size()) {
        Record record;
        record.line = line;
        // Only the record's very first character counts: a '#' after a blank or inside quotes is
        // data. Quotes and commas mean nothing in a comment, so a lone quote there cannot swallow
        // the lines after it.
        record.comment = text[at] == '#';
        std::string field;
        bool quoted = false;
        bool ended = false;
        while (at < text.size() && !ended) {
            const char c = text[at++];
            if (quoted) {
                // Must be tested before the closing quote, since both begin with the same
                // character: "a""b" in quotes yields a"b.
                if (c == '"' && at < text.size() && text[at] == '"') {
                    field += '"';
                    ++at;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    // The break stays in the field, and a CR LF adds two characters but counts as
                    // one line, so later records keep their true line numbers.
                    if (endsLine(c, text, at))
                        ++line;
                    field += c;
                }
            } else if (c == '"' && !record.comment) {
                quoted = true;
            } else if (c == ',' && !record.comment) {
                record.fields.push_back(std::move(field));
                field.clear();
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && at < text.size() && text[at] == '\n')
                    ++at;
                ++line;
                ended = true;
            } else {
                field += c;
            }
        }
        // The open quote has taken in the rest of the text, so the line where the record starts is
        // the useful one to report.
        if (quoted) {
            badLine = record.line;
            return false;
        }
        // The last field has no comma after it and is stored here; "A,x.ini," therefore gives
        // three fields, the third empty.
        record.fields.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return true;
}

// True for a row of bare commas too, so ",,," is skipped like an empty line.
bool blank(const Record& record)
{
    return std::all_of(record.fields.begin(), record.fields.end(),
                       [](const std::string& f) { return cellText(f).empty(); });
}

// Not derived from std::exception, so only a handler for PlanError itself catches it.
class PlanError {
public:
    explicit PlanError(std::string text) : text(std::move(text)) {}
    std::string text;
};

// A lower-case letter is accepted and raised, so "a" and "A" are the same station when parsePlan
// looks for duplicates.
std::optional<char> stationOf(std::string_view text)
{
    const std::string value = cellText(text);
    if (value.size() != 1)
        return std::nullopt;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
        return c;
    return std::nullopt;
}

// An empty cell means yes, and so does a plan without the store column, because a missing cell is
// read as empty text.
bool storeOf(const std::string& text)
{
    const std::string value = lowered(text);
    if (value.empty() || value == "yes" || value == "true")
        return true;
    if (value == "no" || value == "false")
        return false;
    throw PlanError("store must be yes or no, not \"" + cellText(text) + "\"");
}

void readType(const std::string& text, PlanStation& station)
{
    std::string value = cellText(text);
    if (value.empty())
        return;
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string name = value.substr(0, 3);
    // The size test comes first and guards the two index accesses: "sej-a" has five characters and
    // gives SEJ with the letter A.
    const bool withLetter = value.size() == 5 && value[3] == '-' && value[4] >= 'A' && value[4] <= 'Z';
    if ((value.size() != 3 && !withLetter) || findTypeCode(name) < 0)
        throw PlanError("type must be a known type name with an optional letter (SEJ or SEJ-A), not \"" +
                        cellText(text) + "\"");
    station.typeName = name;
    if (withLetter)
        station.typeLetter = value[4];
}

void readEs(const std::string& text, PlanStation& station)
{
    const std::string value = cellText(text);
    if (value.empty())
        return;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The end test refuses trailing text such as "12x", and the range test must precede the cast,
    // which would turn 65536 into 0.
    if (error != std::errc() || end != value.data() + value.size() || number > 0xFFFF)
        throw PlanError("es must be an ES number (0 to 65535), not \"" + value + "\"");
    station.esNumber = static_cast<std::uint16_t>(number);
}

void readVersion(const std::string& text, PlanStation& station)
{
    const std::string value = cellText(text);
    if (value.empty())
        return;
    if (!planVersionNumber(value))
        throw PlanError("version must be a firmware version (v1.07 or 1.07), not \"" + value + "\"");
    station.version = value;
}

// Maps each column to its field index, so columns may stand in any order. Every named field must
// be known and unique, and only the last may be empty; the map's size is thus also the index of
// the first field past the header, on which readStation relies.
std::map<Column, std::size_t> readHeader(const Record& header)
{
    std::map<Column, std::size_t> columns;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name = lowered(header.fields[i]);
        if (name.empty() && i + 1 == header.fields.size() && i > 0)
            break;  // a trailing comma
        const auto known = std::find_if(columnNames.begin(), columnNames.end(),
                                        [&](const ColumnName& c) { return c.name == name; });
        if (known == columnNames.end())
            throw PlanError("unknown column \"" + cellText(header.fields[i]) +
                            "\" (the columns are station, file, store, type, es, version)");
        if (!columns.emplace(known->column, i).second)
            throw PlanError("the column " + name + " is named twice");
    }
    for (const Column required : {Column::Station, Column::File})
        if (!columns.contains(required))
            throw PlanError(std::string("the column ") + (required == Column::Station ? "station" : "file") +
                            " is missing");
    return columns;
}

PlanStation readStation(const Record& record, const std::map<Column, std::size_t>& columns,
                        const std::filesystem::path& folder)
{
    // A column the header lacks and a record that ends early both read as empty text, which the
    // optional columns take as not given.
    const auto cell = [&](Column column) -> std::string {
        const auto found = columns.find(column);
        if (found == columns.end() || found->second >= record.fields.size())
            return {};
        return record.fields[found->second];
    };
    // Catches a comma left unquoted in a cell, which would shift the later ones. Empty extra
    // fields pass, so trailing commas do no harm.
    for (std::size_t i = columns.size(); i < record.fields.size(); ++i)
        if (!cellText(record.fields[i]).empty())
            throw PlanError("more fields than the header names");
    PlanStation station;
    station.line = record.line;
    const auto id = stationOf(cell(Column::Station));
    if (!id)
        throw PlanError("the station must be 0-9 or A-Z, not \"" + cellText(cell(Column::Station)) + "\"");
    station.station = *id;
    station.file = cellText(cell(Column::File));
    const std::string prefix = std::string("station ") + station.station + ": ";
    if (station.file.empty())
        throw PlanError(prefix + "no file is named");
    // The cell readers do not know the station, so their errors are caught and thrown again with
    // it in front.
    try {
        station.store = storeOf(cell(Column::Store));
        readType(cell(Column::Type), station);
        readEs(cell(Column::Es), station);
        readVersion(cell(Column::Version), station);
    } catch (const PlanError& error) {
        throw PlanError(prefix + error.text);
    }
    const std::filesystem::path named(station.file);
    station.path = (named.is_absolute() ? named : folder / named).lexically_normal();
    // With the error code, a path that cannot be examined counts as not there instead of throwing
    // a filesystem exception past parsePlan's handler.
    std::error_code code;
    if (!std::filesystem::is_regular_file(station.path, code))
        throw PlanError(prefix + "the file " + station.file + " is not there");
    return station;
}

}  // namespace

// Takes the text from its first lower-case 'v', or puts one in front if there is none: "1.07" and
// "SEJ v1.07" both become "v1.07". A digit or 'A' must follow the 'v', otherwise there is no
// number.
std::optional<std::int32_t> planVersionNumber(std::string_view text)
{
    const std::string value = cellText(text);
    const auto v = value.find('v');
    const std::string from = v == std::string::npos ? "v" + value : value.substr(v);
    if (from.size() < 2 || !(std::isdigit(static_cast<unsigned char>(from[1])) || from[1] == 'A'))
        return std::nullopt;
    return versionNumber(from);
}

PlanRead parsePlan(std::string_view text, const std::filesystem::path& folder, std::string_view name)
{
    // A file name would end at a NUL byte, and another file than the one the
    // plan shows be loaded.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        int line = 1;
        for (std::size_t i = 0; i < nul; ++i)
            line += endsLine(text[i], text, i + 1) ? 1 : 0;
        return {std::nullopt, std::string(name) + " line " + std::to_string(line) +
                                  ": a NUL byte (the plan must be text, saved as CSV)"};
    }
    std::vector<Record> records;
    int badLine = 0;
    if (!splitRecords(text, records, badLine))
        return {std::nullopt, std::string(name) + " line " + std::to_string(badLine) + ": a quote is not closed"};
    CommissionPlan plan;
    std::optional<std::map<Column, std::size_t>> columns;
    // Station to the line that listed it first. emplace leaves an existing entry alone, so the
    // duplicate error can name that earlier line.
    std::map<char, int> listed;
    for (const Record& record : records) {
        if (record.comment || blank(record))
            continue;
        try {
            if (!columns) {
                columns = readHeader(record);
                continue;
            }
            PlanStation station = readStation(record, *columns, folder);
            if (const auto [at, fresh] = listed.emplace(station.station, record.line); !fresh)
                throw PlanError(std::string("station ") + station.station + " is listed already on line " +
                                std::to_string(at->second));
            plan.stations.push_back(std::move(station));
        } catch (const PlanError& error) {
            return {std::nullopt, std::string(name) + " line " + std::to_string(record.line) + ": " + error.text};
        }
    }
    if (!columns)
        return {std::nullopt, std::string(name) + ": no header line (station,file,...)"};
    if (plan.stations.empty())
        return {std::nullopt, std::string(name) + ": no station is listed"};
    return {std::move(plan), {}};
}

PlanRead readPlan(const std::filesystem::path& path)
{
    std::string text;
    if (const TextFileRead read = readTextFile(path, maxPlanFileSize, text); !read) {
        const std::string why = read.failure == ReadFailure::Missing  ? "there is no such file"
                                : read.failure == ReadFailure::TooLarge ? "it is larger than 1 MiB"
                                : read.failure == ReadFailure::NotRegular ? "it is not a regular file"
                                                                            : read.reason;
        return {std::nullopt, path.string() + ": " + why};
    }
    // Relative controller files are resolved against the plan's own folder, not the working
    // directory.
    PlanRead result = parsePlan(text, path.parent_path(), path.string());
    if (result.plan)
        result.plan->file = path;
    return result;
}

// Quotes only where splitting would otherwise change the field, or where blanks stand at its ends,
// and doubles inner quotes: a "b" becomes "a ""b""".
std::string csvField(std::string_view text)
{
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// Gives the form readType accepts, such as SEJ-A, and leaves out a letter outside A to Z, which
// readType would refuse.
std::string planTypeText(const DeviceIdentity& identity)
{
    std::string text = typeName(identity.typeCode);
    if (identity.typeLetter >= 'A' && identity.typeLetter <= 'Z')
        text += std::string("-") + identity.typeLetter;
    return text;
}

// The file cell is left empty on purpose: parsePlan refuses the plan until each station names a
// file. A version that planVersionNumber cannot read is left out too, as readVersion would reject
// it but accepts an empty cell.
std::string planFromIdentities(std::span<const DeviceIdentity> found)
{
    std::string text = "# Fill in the controller file of every station (relative to this file's folder).\n"
                       "station,file,store,type,es,version\n";
    for (const DeviceIdentity& identity : found) {
        // A controller without an identification block names no version.
        const std::string version = cellText(identity.version);
        text += std::string(1, identity.stationId) + ",,yes," + csvField(planTypeText(identity)) + "," +
                std::to_string(identity.esNumber) + "," + (planVersionNumber(version) ? csvField(version) : "") +
                "\n";
    }
    return text;
}

}  // namespace kvx
