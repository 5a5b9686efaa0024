#include "editors/controller_file.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>


#include "link/host.h"
#include "setup/session.h"
#include "setup/text_file.h"
#include "setup/trace.h"

namespace kvx {

namespace {

constexpr std::size_t valueLineLimit = 79;
constexpr std::size_t tableLineLimit = 59;
constexpr std::int32_t lastShortLayoutFirmware = 105;
constexpr const char* readCaption = "ReadFile";
constexpr const char* writeCaption = "WriteFile";

// ---------------------------------------------------------------- text --


// A message text: like printf, cut at a NUL that a "%c" may have put in.
__attribute__((format(printf, 1, 2))) std::string message(const char* format, ...)
{
    std::string text;
    std::va_list args;
    va_start(args, format);
    appendFormattedV(text, format, args);
    va_end(args);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// ---------------------------------------------------------------- kinds --

// How a parameter's cell appears in the file.
enum class FileKind { Unsigned32, Float, Unsigned16, Byte };

FileKind fileKind(char kind)
{
    switch (kind) {
    case 'D': return FileKind::Unsigned32;
    case 'I': case 'L': case 'U': return FileKind::Float;
    case 'W': return FileKind::Unsigned16;
    default: return FileKind::Byte;
    }
}

double fileValue(ValueCell cell, char kind)
{
    switch (fileKind(kind)) {
    case FileKind::Unsigned32: return cell.bits;
    case FileKind::Float: return cell.asFloat();
    case FileKind::Unsigned16: return cell.bits & 0xFFFFu;
    case FileKind::Byte: break;
    }
    return cell.bits & 0xFFu;
}

// Rounds as the file always has (add 0.5, truncate), within 0..maximum.
std::uint32_t roundedWithin(double value, double maximum)
{
    return static_cast<std::uint32_t>(std::trunc(std::clamp(value + 0.5, 0.0, maximum)));
}

float clampedFloat(double value)
{
    return static_cast<float>(std::clamp(value, -double(FLT_MAX), double(FLT_MAX)));
}

void storeValue(ValueCell& cell, char kind, double value)
{
    switch (fileKind(kind)) {
    case FileKind::Unsigned32: cell.bits = roundedWithin(value, 4294967295.0); return;
    case FileKind::Float: cell = ValueCell::fromFloat(clampedFloat(value)); return;
    case FileKind::Unsigned16: cell.bits = roundedWithin(value, 65535.0); return;
    case FileKind::Byte: break;
    }
    const std::uint32_t byte = roundedWithin(value, 255.0);
    // A C cell holds its byte sign-extended, as read from the controller.
    cell = kind == 'C' ? ValueCell::fromInt(static_cast<std::int8_t>(byte)) : ValueCell{byte};
}

// ---------------------------------------------------------------- layout --

std::size_t usableParamCount(const ControllerSession& session, std::size_t cellCount)
{
    const std::size_t limit = std::min({cellCount, maxParams, session.params.size()});
    return std::min<std::size_t>(static_cast<std::size_t>(std::max(session.paramCount, 0)), limit);
}

std::size_t velocityCellCount(const ControllerSession& session)
{
    if (!session.velocityTablePresent)
        return 0;
    return 2 * static_cast<std::size_t>(std::max(session.tableColumns[0].entryCount, 0));
}

std::size_t positionCellCount(const ControllerSession& session)
{
    if (!session.positionTablePresent)
        return 0;
    return 2 * static_cast<std::size_t>(std::max(session.tableColumns[2].entryCount, 0));
}

bool shortLayoutWritten(const ControllerSession& session)
{
    return session.identity.typeCode == typeCodeSzz && session.identity.firmwareVersion <= lastShortLayoutFirmware;
}

// The parameter that value line `line` of a short-layout file belongs to on a
// newer type-9 controller, whose layout has two more parameters (43 and 44)
// and its blocks in another order.
std::size_t remappedIndex(std::size_t line)
{
    if (line < 8)
        return line;
    if (line < 59)
        return line + 79;   // 8..58 -> 87..137
    if (line < 94)
        return line - 51;   // 59..93 -> 8..42
    if (line < 136)
        return line - 49;   // 94..135 -> 45..86
    return line + 2;        // later lines keep their place behind the moved blocks
}

struct ValueLayout {
    std::size_t paramCount = 0;  // parameters that have cells
    std::size_t lineCount = 0;   // value lines the file holds
    bool remapped = false;
};

// ---------------------------------------------------------------- reading --

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The next line without its line end (LF or CR LF), cut to `limit`
// characters; the rest of a longer line is skipped. False at end of file.
bool readLine(std::FILE* file, std::size_t limit, std::string& line)
{
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = getc_unlocked(file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (line.size() <= limit)
            line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > limit)
        line.resize(limit);
    return any;
}

// A number at the start of the text as strtod reads it ("%lf"): leading
// blanks, then the number; nothing when there is none or it is not finite.
std::optional<double> leadingNumber(const char* text)
{
    const CLocaleScope cNumbers;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct Header {
    std::uint16_t esNumber = 0;
    char typeLetter = '\0';
    long layoutFlag = 0;
};

const char* skipBlanks(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    return text;
}

// "%u %c %d": ES number, type letter, layout flag (0 when absent).
std::optional<Header> parseHeader(const std::string& line)
{
    const char* text = skipBlanks(line.c_str());
    if (!(*text >= '0' && *text <= '9') && !((*text == '+' || *text == '-') && text[1] >= '0' && text[1] <= '9'))
        return std::nullopt;
    char* end = nullptr;
    Header header;
    header.esNumber = static_cast<std::uint16_t>(std::strtoul(text, &end, 10));
    text = skipBlanks(end);
    if (*text == '\0')
        return std::nullopt;
    header.typeLetter = *text++;
    const long flag = std::strtol(text, &end, 10);
    header.layoutFlag = end == text ? 0 : flag;
    return header;
}

bool acceptHeader(const ControllerSession& session, const Header& header, char expectedTypeLetter, Host& host)
{
    if (header.typeLetter != expectedTypeLetter) {
        host.ask(message("Type does not match (%c,%c)", header.typeLetter, expectedTypeLetter), readCaption,
                 Buttons::Ok, Icon::None);
        return false;
    }
    if (header.esNumber != session.identity.esNumber) {
        host.ask(message("xes=%d project=%d", header.esNumber, session.identity.esNumber), readCaption,
                 Buttons::OkCancel, Icon::Warning);
        if (host.ask("Project numbers do not match", readCaption, Buttons::OkCancel, Icon::Warning) != Answer::Ok)
            return false;
    }
    return true;
}

void presetStationId(const ControllerSession& session, std::span<ValueCell> values)
{
    const auto index = static_cast<std::size_t>(session.stationIdParam);
    if (session.stationIdParam < 0 || index >= std::min(values.size(), maxParams))
        return;
    values[index] = ValueCell{};
    values[index].setByte(0, static_cast<std::uint8_t>(session.identity.stationId));
}

ValueLayout valueLayout(const ControllerSession& session, const Header& header, std::size_t cellCount)
{
    ValueLayout layout;
    layout.paramCount = usableParamCount(session, cellCount);
    const bool shortLayout = session.identity.typeCode == typeCodeSzz && header.layoutFlag == 0;
    layout.lineCount = shortLayout ? layout.paramCount - std::min<std::size_t>(layout.paramCount, 2) : layout.paramCount;
    layout.remapped = shortLayout && session.identity.firmwareVersion > lastShortLayoutFirmware;
    return layout;
}

bool refuseLine(std::size_t lineNumber, const std::string& line, Host& host)
{
    host.ask(line, readCaption, Buttons::Ok, Icon::None);
    host.ask(message("Cannot decode line %d %s", static_cast<int>(lineNumber), line.c_str()), readCaption,
             Buttons::Ok, Icon::None);
    return false;
}

bool readValueLines(std::FILE* file, const ControllerSession& session, const ValueLayout& layout,
                    std::span<ValueCell> values, Host& host)
{
    std::string line;
    for (std::size_t i = 0; i < layout.lineCount && readLine(file, valueLineLimit, line); ++i) {
        const auto value = leadingNumber(line.c_str());
        if (!value)
            return refuseLine(i, line, host);
        const std::size_t index = layout.remapped ? remappedIndex(i) : i;
        if (index < layout.paramCount)
            storeValue(values[index], session.params[index].kind, *value);
    }
    return true;
}

void readTableSection(std::FILE* file, ControllerSession& session, std::size_t paramCount,
                      std::span<ValueCell> values)
{
    const std::size_t cellEnd = std::min(values.size(), maxParams);
    const std::size_t tableEnd = std::min(session.tableValues.size(), maxTableValues);
    std::size_t velocity = paramCount;
    std::size_t position = paramCount + velocityCellCount(session);
    std::size_t stored = 0;
    char state = '\0';
    std::string line;
    while (readLine(file, tableLineLimit, line)) {
        line.resize(std::min(line.find(','), line.size()));
        if (line == "VelocityTable" || line == "PositionTable" || line == "Table") {
            state = line[0];
            continue;
        }
        const auto value = leadingNumber(line.c_str());
        if (!value)
            continue;
        const float number = clampedFloat(*value);
        if (state == 'V' && velocity < cellEnd)
            values[velocity++] = ValueCell::fromFloat(number);
        else if (state == 'P' && position < cellEnd)
            values[position++] = ValueCell::fromFloat(number);
        else if (state == 'T' && stored < tableEnd) {
            session.tableValues[stored++] = number;
            session.tableValueCount = static_cast<std::int32_t>(stored);
        }
    }
}

// ---------------------------------------------------------------- writing --

void appendParameterLines(std::string& text, const ControllerSession& session, std::size_t count,
                          std::span<const ValueCell> values)
{
    const bool tracing = traceEnabled();
    for (std::size_t i = 0; i < count; ++i) {
        const ParamDescriptor& param = session.params[i];
        appendFormatted(text, "%9.3f     | %.*s\n", fileValue(values[i], param.kind),
                        static_cast<int>(param.name.size()), param.name.view().data());
        if (tracing && param.kind == 'W') {
            std::string trace;
            appendFormatted(trace, "case w xparam.f=%f xparam.w=%f", double(values[i].asFloat()),
                            double(values[i].bits & 0xFFFFu));
            traceLine(trace);
        }
    }
}

void appendTableCells(std::string& text, const char* heading, std::size_t first, std::size_t count,
                      std::span<const ValueCell> values)
{
    text += heading;
    const std::size_t end = std::min({first + count, values.size(), maxParams});
    for (std::size_t cell = first; cell < end; ++cell)
        appendFormatted(text, "%9.3f     \n", double(values[cell].asFloat()));
}

std::string controllerFileText(const ControllerSession& session, std::span<const ValueCell> values)
{
    const CLocaleScope cLocaleNumbers;
    std::string text;
    appendFormatted(text, "%4d %c %d\n", int(session.identity.esNumber), session.identity.typeLetter,
                    shortLayoutWritten(session) ? 0 : 1);
    const std::size_t count = usableParamCount(session, values.size());
    appendParameterLines(text, session, count, values);
    if (session.velocityTablePresent)
        appendTableCells(text, "VelocityTable\n", count, velocityCellCount(session), values);
    if (session.positionTablePresent)
        appendTableCells(text, "PositionTable\n", count + velocityCellCount(session), positionCellCount(session),
                         values);
    text += "Table\n";
    const std::size_t stored = std::min<std::size_t>(static_cast<std::size_t>(std::max(session.tableValueCount, 0)),
                                                     std::min(session.tableValues.size(), maxTableValues));
    for (std::size_t i = 0; i < stored; ++i)
        appendFormatted(text, "%f\n", double(session.tableValues[i]));
    return text;
}


}  // namespace

// ---------------------------------------------------------------- names --

std::string controllerFileExtension(std::uint8_t typeCode)
{
    static constexpr const char* extensions[] = {"KVX", "TOV", "SEK", "LUF", "HOY", "SEJ",
                                                 "KVX", "YAT", "SEF", "SZZ", "BIR", "QOR"};
    return typeCode < std::size(extensions) ? extensions[typeCode] : "KVX";
}

std::string defaultControllerFileName(char stationId, std::uint8_t typeCode, std::chrono::year_month_day date)
{
    const int year = (static_cast<int>(date.year()) % 100 + 100) % 100;
    return message("%c%2.2d%2.2d%2.2d.%s", stationId, year, static_cast<int>(unsigned(date.month())),
                   static_cast<int>(unsigned(date.day())), controllerFileExtension(typeCode).c_str());
}

std::string controllerFileFilter(std::uint8_t typeCode)
{
    const std::string extension = controllerFileExtension(typeCode);
    return message("%s Files|*.%s|", extension.c_str(), extension.c_str());
}

std::string withControllerFileExtension(std::string_view name, std::uint8_t typeCode)
{
    // Only the file part counts: a dot in a folder name is no extension.
    const auto slash = name.rfind('/');
    const auto filePart = slash == std::string_view::npos ? name : name.substr(slash + 1);
    std::string result(name);
    if (filePart.find('.') == std::string_view::npos)
        result += "." + controllerFileExtension(typeCode);
    return result;
}

// ---------------------------------------------------------------- files --

bool writeControllerFile(const ControllerSession& session, const std::filesystem::path& path,
                         std::span<const ValueCell> values)
{
    if (path.empty())
        return false;
    return replaceFile(path, controllerFileText(session, values));
}

bool readControllerFile(ControllerSession& session, const std::filesystem::path& path, char expectedTypeLetter,
                        std::span<ValueCell> values, Host& host)
{
    if (path.empty())
        return false;
    const FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        host.ask("Cannot open file", readCaption, Buttons::Ok, Icon::None);
        return false;
    }
    std::string line;
    const auto header = readLine(file.get(), valueLineLimit, line) ? parseHeader(line) : std::nullopt;
    if (!header) {
        host.ask(message("Error reading %s", path.c_str()), readCaption, Buttons::Ok, Icon::None);
        return false;
    }
    if (!acceptHeader(session, *header, expectedTypeLetter, host))
        return false;
    presetStationId(session, values);
    const ValueLayout layout = valueLayout(session, *header, values.size());
    if (!readValueLines(file.get(), session, layout, values, host))
        return false;
    readTableSection(file.get(), session, layout.paramCount, values);
    return true;
}

// ---------------------------------------------------------------- commands --

bool openControllerFile(ControllerSession& session, const std::filesystem::path& path, Host& host)
{
    // Read into a copy, so that a file that fails halfway changes nothing.
    std::vector<ValueCell> cells = session.pendingValues;
    if (!readControllerFile(session, path, session.identity.typeLetter, cells, host))
        return false;
    session.pendingValues = std::move(cells);
    session.fileName = path.string();
    session.fileNameKnown = true;
    session.fileModified = false;
    return true;
}

bool saveControllerFile(ControllerSession& session, const std::filesystem::path& path, Host& host)
{
    if (!writeControllerFile(session, path, session.pendingValues)) {
        host.ask(message("Cannot write file %s", path.c_str()), writeCaption, Buttons::Ok, Icon::Error);
        return false;
    }
    session.fileName = path.string();
    session.fileNameKnown = true;
    session.fileModified = false;
    return true;
}

bool deleteControllerFile(const std::filesystem::path& path, Host& host)
{
    host.beep();
    if (host.ask("Are You Sure?", message("DELETE %s", path.c_str()), Buttons::OkCancel, Icon::None) != Answer::Ok)
        return false;
    return ::unlink(path.c_str()) == 0;
}

}  // namespace kvx
