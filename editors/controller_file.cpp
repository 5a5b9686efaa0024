/*
 * Writes a controller's parameter values and tables as a text file and reads such files back. A
 * file has a header line, one value line for each parameter in a fixed order, and then headed
 * sections of table values. Reading checks the header first, because its layout flag and the
 * session's firmware decide which parameter a line belongs to. The commands at the end wrap this
 * for the session: opening fills a copy of the pending values and takes it over on success, and
 * saving updates the file name and the modified flag after the write has worked.
 */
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
#include "setup/values.h"
#include "setup/text_file.h"
#include "setup/trace.h"

namespace kvx {

namespace {

// Both limits leave room for the number at the start of a line: the largest float printed with
// three decimals takes 43 characters, or 44 with a minus sign. What gets cut is the end of a long
// line, such as a parameter name.
constexpr std::size_t valueLineLimit = 79;
constexpr std::size_t tableLineLimit = 59;
// A full file (700 parameters, their table cells and 4500 table values) is
// well below 1 MiB; anything larger is no controller file.
constexpr std::size_t maxControllerFileSize = 4u << 20;
// The writer and the reader must use the same boundary: firmware 105 still has the short layout,
// 106 has the newer one.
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
    // The string's own length also counts what follows an embedded NUL, while c_str() readers stop
    // there; this makes the two agree.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// ---------------------------------------------------------------- kinds --

// How a parameter's cell appears in the file.
enum class FileKind { Unsigned32, Float, Unsigned16, Byte };

// Writing and reading both sort the kind letter through this function, so a cell is decoded as it
// was encoded. A letter not listed here counts as a byte.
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
    // Drops the sign extension of a C cell: -1 is held as 0xFFFFFFFF and written as 255, which
    // storeValue turns back into -1.
    return cell.bits & 0xFFu;
}

// Rounds as the file always has (add 0.5, truncate), within 0..maximum.
std::uint32_t roundedWithin(double value, double maximum)
{
    // The clamp comes before the cast because converting a double outside the integer's range is
    // undefined. 2.5 becomes 3, -3 becomes 0, and 70000 with a maximum of 65535 becomes 65535.
    return static_cast<std::uint32_t>(std::trunc(std::clamp(value + 0.5, 0.0, maximum)));
}

float clampedFloat(double value)
{
    // Narrowing a double beyond the float range is undefined, so 1e300 is stored as FLT_MAX.
    return static_cast<float>(std::clamp(value, -double(FLT_MAX), double(FLT_MAX)));
}

// Expects a finite number, which leadingNumber ensures. The whole cell is replaced, so the upper
// bits of a W cell become zero whatever they held before.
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
    // The result bounds both params and the caller's cells, so loops up to it may index either. A
    // negative paramCount counts as zero.
    const std::size_t limit = std::min({cellCount, maxParams, session.params.size()});
    return std::min<std::size_t>(static_cast<std::size_t>(std::max(session.paramCount, 0)), limit);
}

// The table cells follow the parameter cells directly, velocity first and then position, with two
// cells for each entry. This count is therefore also the distance from the first velocity cell to
// the first position cell, and the writer and the reader both rely on it.
std::size_t velocityCellCount(const ControllerSession& session)
{
    return 2 * static_cast<std::size_t>(tableEntryCount(session, 'V'));
}

std::size_t positionCellCount(const ControllerSession& session)
{
    return 2 * static_cast<std::size_t>(tableEntryCount(session, 'P'));
}

bool shortLayoutWritten(const ControllerSession& session)
{
    // True makes the writer put layout flag 0 in the header. Other types get flag 1 whatever their
    // firmware.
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

// The lines of a file read whole.
class Lines {
public:
    // Keeps a view and no copy, so the text must outlive this object.
    explicit Lines(std::string_view text) : text_(text) {}

    // The next line without its line end (LF, CR LF or CR), cut to `limit`
    // characters; the rest of a longer line is skipped. False at the end.
    bool next(std::size_t limit, std::string& line)
    {
        // The returned piece still carries its line end, so a blank line is not empty here and
        // does not pass for the end of the text.
        std::string_view whole = nextLine(text_, at_);
        if (whole.empty())
            return false;
        whole.remove_suffix(lineEndOf(whole).size());
        line.assign(whole.substr(0, limit));
        return true;
    }
    // Where the next line starts, to come back to it.
    std::size_t position() const { return at_; }
    void rewind(std::size_t position) { at_ = position; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// A number at the start of the text as strtod reads it ("%lf"): leading
// blanks, then the number; nothing when there is none or it is not finite.
std::optional<double> leadingNumber(const char* text)
{
    // With a decimal comma in the user's locale strtod would stop at the point and read 1.5 as 1.
    const CLocaleScope cNumbers;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // strtod also accepts words such as "inf" and "nan", which must not reach the rounding and
    // clamping in storeValue.
    if (end == text || !std::isfinite(value))
        return std::nullopt;
    return value;
}

const char* skipBlanks(const char* text)
{
    // The range from tab to carriage return covers the same characters as isspace in the C locale,
    // without depending on the current one.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    return text;
}

// "%u %c %d": ES number, type letter, layout flag (0 when absent).
std::optional<ControllerFileHeader> parseHeader(const std::string& line)
{
    const char* text = skipBlanks(line.c_str());
    // strtoul gives 0 for text without digits, so a digit, with or without a sign before it, is
    // required first. Otherwise any text file could pass as ES number 0.
    if (!(*text >= '0' && *text <= '9') && !((*text == '+' || *text == '-') && text[1] >= '0' && text[1] <= '9'))
        return std::nullopt;
    char* end = nullptr;
    ControllerFileHeader header;
    header.esNumber = static_cast<std::uint16_t>(std::strtoul(text, &end, 10));
    text = skipBlanks(end);
    if (*text == '\0')
        return std::nullopt;
    // The letter may follow the number with or without blanks, and it is the last part a header
    // must have.
    header.typeLetter = *text++;
    const long flag = std::strtol(text, &end, 10);
    // When strtol finds no digits it leaves end at the start. The flag then counts as 0, which on
    // a type-9 controller means the short layout.
    header.layoutFlag = end == text ? 0 : flag;
    return header;
}

// A wrong type letter ends the read, because the value lines would belong to other parameters. A
// different ES number is left to the user, who may go on with OK in the second box.
bool acceptHeader(const ControllerSession& session, const ControllerFileHeader& header, char expectedTypeLetter,
                  Host& host)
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

// Runs before the value lines are read, so a line for this parameter still replaces the preset.
// The preset remains where the file has no such line.
void presetStationId(const ControllerSession& session, std::span<ValueCell> values)
{
    const auto index = static_cast<std::size_t>(session.stationIdParam);
    // A negative index has turned into a huge unsigned one by now, so the signed value is tested
    // as well.
    if (session.stationIdParam < 0 || index >= std::min(values.size(), maxParams))
        return;
    // Clears all four bytes first, so that the cell holds nothing but the station ID in its lowest
    // byte.
    values[index] = ValueCell{};
    values[index].setByte(0, static_cast<std::uint8_t>(session.identity.stationId));
}

ValueLayout valueLayout(const ControllerSession& session, const ControllerFileHeader& header,
                        std::size_t cellCount)
{
    ValueLayout layout;
    layout.paramCount = usableParamCount(session, cellCount);
    const bool shortLayout = session.identity.typeCode == typeCodeSzz && header.layoutFlag == 0;
    layout.remapped = shortLayout && session.identity.firmwareVersion > lastShortLayoutFirmware;
    // The older layout has two parameters fewer than a newer controller's
    // setup. On an older controller the setup has the older layout itself, and
    // a file holds a line for each of its parameters (as the writer writes it).
    layout.lineCount =
        layout.remapped ? layout.paramCount - std::min<std::size_t>(layout.paramCount, 2) : layout.paramCount;
    return layout;
}

bool isSectionHeading(const std::string& line)
{
    // Only the text before the first comma counts, so "Table,1" is a heading too. Without a comma
    // find returns npos and the whole line is compared.
    const std::string_view name = std::string_view(line).substr(0, line.find(','));
    return name == "VelocityTable" || name == "PositionTable" || name == "Table";
}

// A file that ends (or reaches its table sections) before every parameter
// has its line: the parameters without one would keep values the file does
// not hold, and Load All would send them. Asks before going on.
bool acceptShortFile(const std::filesystem::path& path, std::size_t missing, Host& host)
{
    const std::string text =
        message("%d parameter lines are missing from %s.\nThe parameters without a line keep their present values.",
                static_cast<int>(missing), path.c_str());
    return host.ask(text, readCaption, Buttons::OkCancel, Icon::Warning) == Answer::Ok;
}

// Returns false in every case, so that the caller can pass it straight on. The number counts value
// lines from 0 without the header, so the first line after the header is reported as 0.
bool refuseLine(std::size_t lineNumber, const std::string& line, Host& host)
{
    host.ask(line, readCaption, Buttons::Ok, Icon::None);
    host.ask(message("Cannot decode line %d %s", static_cast<int>(lineNumber), line.c_str()), readCaption,
             Buttons::Ok, Icon::None);
    return false;
}

bool readValueLines(Lines& lines, const std::filesystem::path& path, const ControllerSession& session,
                    const ValueLayout& layout, std::span<ValueCell> values, Host& host)
{
    std::string line;
    for (std::size_t i = 0; i < layout.lineCount; ++i) {
        const std::size_t start = lines.position();
        if (!lines.next(valueLineLimit, line) || isSectionHeading(line)) {
            // Steps back so that readTableSection sees the heading that ended the values; without
            // this the section's numbers would have no heading and be skipped. If the heading
            // comes at i = 190 of 198 lines, 8 are reported missing.
            lines.rewind(start);
            return acceptShortFile(path, layout.lineCount - i, host);
        }
        const auto value = leadingNumber(line.c_str());
        // A blank line has no number either, so one among the value lines refuses the whole file.
        if (!value)
            return refuseLine(i, line, host);
        const std::size_t index = layout.remapped ? remappedIndex(i) : i;
        if (index < layout.paramCount)
            storeValue(values[index], session.params[index].kind, *value);
    }
    return true;
}

// Has no way to fail, so it can write to the session's table directly: it runs after the last step
// that can refuse the file.
void readTableSection(Lines& lines, ControllerSession& session, std::size_t paramCount,
                      std::span<ValueCell> values)
{
    const std::size_t cellEnd = std::min(values.size(), maxParams);
    const std::size_t tableEnd = std::min(session.tableValues.size(), maxTableValues);
    // Each kind of table has its own write position, and a heading does not reset it. A second
    // section of the same kind continues behind the first.
    std::size_t velocity = paramCount;
    std::size_t position = paramCount + velocityCellCount(session);
    std::size_t stored = 0;
    char state = '\0';
    std::string line;
    while (lines.next(tableLineLimit, line)) {
        // Cuts the line at the first comma, so a heading loses what follows its name and "12.5,7"
        // counts as 12.5.
        line.resize(std::min(line.find(','), line.size()));
        if (line == "VelocityTable" || line == "PositionTable" || line == "Table") {
            // The first letters V, P and T tell the sections apart. Until a heading has been seen
            // the state matches none of them, so surplus value lines are ignored.
            state = line[0];
            continue;
        }
        const auto value = leadingNumber(line.c_str());
        // Unlike a value line, a table line without a number is skipped and does not refuse the
        // file.
        if (!value)
            continue;
        const float number = clampedFloat(*value);
        if (state == 'V' && velocity < cellEnd)
            values[velocity++] = ValueCell::fromFloat(number);
        else if (state == 'P' && position < cellEnd)
            values[position++] = ValueCell::fromFloat(number);
        else if (state == 'T' && stored < tableEnd) {
            session.tableValues[stored++] = number;
            // The count follows each stored value, so a file without Table values leaves the
            // session's table as it was. After a shorter table the old values stay in the array
            // behind the new count.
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
        // The reader goes by the position of a line and ignores the name behind the bar, so the
        // order of parameters must not change. Three decimals are kept: 0.12345 is written as
        // 0.123. The precision limits the name to its own length, as a view need not end in a NUL.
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
    // Cells beyond the values or maxParams are left out, so a section may be shorter than its
    // table, or just a heading.
    const std::size_t end = std::min({first + count, values.size(), maxParams});
    for (std::size_t cell = first; cell < end; ++cell)
        appendFormatted(text, "%9.3f     \n", double(values[cell].asFloat()));
}

std::string controllerFileText(const ControllerSession& session, std::span<const ValueCell> values)
{
    // Covers all the formatting below, including the helpers, so numbers get a decimal point as
    // leadingNumber expects.
    const CLocaleScope cLocaleNumbers;
    std::string text;
    appendFormatted(text, "%4d %c %d\n", int(session.identity.esNumber), session.identity.typeLetter,
                    shortLayoutWritten(session) ? 0 : 1);
    const std::size_t count = usableParamCount(session, values.size());
    appendParameterLines(text, session, count, values);
    if (session.velocityTablePresent)
        appendTableCells(text, "VelocityTable\n", count, velocityCellCount(session), values);
    // The velocity cells are counted even when no velocity section is written, because the reader
    // also starts the position cells behind them.
    if (session.positionTablePresent)
        appendTableCells(text, "PositionTable\n", count + velocityCellCount(session), positionCellCount(session),
                         values);
    // This heading is written even when no values follow. The reader needs it to tell table values
    // from leftover lines.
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
    // The position in the list is the type code: 2 gives SEK, 9 gives SZZ and 11 gives QOR. A new
    // type must be added at its own index, and codes past the end fall back to KVX.
    static constexpr const char* extensions[] = {"KVX", "TOV", "SEK", "LUF", "HOY", "SEJ",
                                                 "KVX", "YAT", "SEF", "SZZ", "BIR", "QOR"};
    return typeCode < std::size(extensions) ? extensions[typeCode] : "KVX";
}

std::string defaultControllerFileName(char stationId, std::uint8_t typeCode, std::chrono::year_month_day date)
{
    // Adding 100 keeps the remainder of a negative year within 0..99, so that year -1 gives 99 and
    // the two-digit field gets no minus sign.
    const int year = (static_cast<int>(date.year()) % 100 + 100) % 100;
    return message("%c%2.2d%2.2d%2.2d.%s", stationId, year, static_cast<int>(unsigned(date.month())),
                   static_cast<int>(unsigned(date.day())), controllerFileExtension(typeCode).c_str());
}

std::string controllerFileFilter(std::uint8_t typeCode)
{
    const std::string extension = controllerFileExtension(typeCode);
    // Type 2 gives "SEK Files|*.SEK|": the shown name and the pattern, each closed by a bar.
    return message("%s Files|*.%s|", extension.c_str(), extension.c_str());
}

std::string withControllerFileExtension(std::string_view name, std::uint8_t typeCode)
{
    // Only the file part counts: a dot in a folder name is no extension.
    const auto slash = name.rfind('/');
    const auto filePart = slash == std::string_view::npos ? name : name.substr(slash + 1);
    std::string result(name);
    // For type 2, "/a.b/plant" becomes "/a.b/plant.SEK", while "plant.txt" keeps the extension it
    // has.
    if (filePart.find('.') == std::string_view::npos)
        result += "." + controllerFileExtension(typeCode);
    return result;
}

// ---------------------------------------------------------------- files --

bool writeControllerFile(const ControllerSession& session, const std::filesystem::path& path,
                         std::span<const ValueCell> values, std::string* error)
{
    if (path.empty())
        return false;
    // The text is complete before replaceFile is called, so formatting never works on a
    // half-written file.
    return replaceFile(path, controllerFileText(session, values), error);
}

// On failure the values may already hold the station ID and some of the file's lines, so a caller
// that needs the old ones must pass a copy. An empty path fails without a message; the other
// failures go through the host.
bool readControllerFile(ControllerSession& session, const std::filesystem::path& path, char expectedTypeLetter,
                        std::span<ValueCell> values, Host& host)
{
    if (path.empty())
        return false;
    std::string text;
    if (const TextFileRead read = readTextFile(path, maxControllerFileSize, text); !read) {
        host.ask(read.failure == ReadFailure::TooLarge
                     ? "Cannot open file " + path.string() + ": it is larger than " +
                           std::to_string(maxControllerFileSize >> 20) + " MiB."
                     : std::string("Cannot open file"),
                 readCaption, Buttons::Ok, Icon::None);
        return false;
    }
    Lines lines(text);
    std::string line;
    const auto header = lines.next(valueLineLimit, line) ? parseHeader(line) : std::nullopt;
    if (!header) {
        host.ask(message("Error reading %s", path.c_str()), readCaption, Buttons::Ok, Icon::None);
        return false;
    }
    if (!acceptHeader(session, *header, expectedTypeLetter, host))
        return false;
    // Comes after the header is accepted, so a refused header leaves the values untouched, and
    // before the value lines, which may replace the preset.
    presetStationId(session, values);
    const ValueLayout layout = valueLayout(session, *header, values.size());
    if (!readValueLines(lines, path, session, layout, values, host))
        return false;
    readTableSection(lines, session, layout.paramCount, values);
    return true;
}

// Looks at a file without a session or host: failures give nullopt and no message. The size limit
// holds here too, as the whole file is read to get its first line.
std::optional<ControllerFileHeader> readControllerFileHeader(const std::filesystem::path& path)
{
    std::string text;
    if (!readTextFile(path, maxControllerFileSize, text))
        return std::nullopt;
    Lines lines(text);
    std::string line;
    return lines.next(valueLineLimit, line) ? parseHeader(line) : std::nullopt;
}

// ---------------------------------------------------------------- commands --

bool openControllerFile(ControllerSession& session, const std::filesystem::path& path, Host& host)
{
    // Read into a copy, so that a file that fails halfway changes nothing.
    std::vector<ValueCell> cells = session.pendingValues;
    if (!readControllerFile(session, path, session.identity.typeLetter, cells, host))
        return false;
    session.pendingValues = std::move(cells);
    // The pending values now come from the file, so refuseUnreadValues lets them be saved again.
    session.pendingValuesUnread = false;
    session.fileName = path.string();
    session.fileNameKnown = true;
    session.fileModified = false;
    return true;
}

// True means that saving must stop and the user has been told, so callers return at once.
bool refuseUnreadValues(const ControllerSession& session, Host& host)
{
    if (!session.pendingValuesUnread)
        return false;
    host.ask("Not all values could be read from the controller, so they are not saved: the file would hold values "
             "the controller does not have. Read the controller again (or open a file), then save.",
             writeCaption, Buttons::Ok, Icon::Warning);
    return true;
}

bool saveControllerFile(ControllerSession& session, const std::filesystem::path& path, Host& host)
{
    if (refuseUnreadValues(session, host))
        return false;
    std::string error;
    // A failed write returns before the session changes, so the earlier file name and the modified
    // flag stay valid.
    if (!writeControllerFile(session, path, session.pendingValues, &error)) {
        host.ask("Cannot write file " + (error.empty() ? path.string() : error), writeCaption, Buttons::Ok,
                 Icon::Error);
        return false;
    }
    session.fileName = path.string();
    session.fileNameKnown = true;
    session.fileModified = false;
    return true;
}

bool confirmReplacing(const std::filesystem::path& path, Host& host, std::string_view caption)
{
    std::error_code code;
    // symlink_status looks at a link itself, so a link whose target is gone still counts as
    // existing and the question is asked. The error code overload reports failures without
    // throwing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, code)))
        return true;
    return host.ask(message("%s already exists.\nDo you want to replace it?", path.c_str()), caption,
                    Buttons::YesNo, Icon::Warning) == Answer::Yes;
}

bool deleteControllerFile(const std::filesystem::path& path, Host& host)
{
    host.beep();
    // The caption names the file too, but a title bar may cut a long path.
    if (host.ask("Are You Sure?\n" + path.string(), message("DELETE %s", path.c_str()), Buttons::OkCancel,
                 Icon::None) != Answer::Ok)
        return false;
    // unlink removes a symbolic link and leaves its target. False can mean that the user declined
    // or that the removal failed, and no message is shown for the latter.
    return ::unlink(path.c_str()) == 0;
}

}  // namespace kvx
