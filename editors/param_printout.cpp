/*
 * Turns a set of value cells into printable text and splits that text into pages. gatherPrintSet
 * supplies the cells and a heading; printoutLines or tablePrintoutLines then walks the setup in
 * the session and appends sections to one list, so the order of the append calls is the order on
 * paper. The sections share one cell layout: parameter cells first, then two cells per velocity
 * table entry, then two per pressure table entry. Which sections appear depends on the
 * controller's type code. paginatePrintout finally gives each line a row on a page.
 */
#include "editors/param_printout.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "editors/control_word_fields.h"
#include "editors/controller_file.h"
#include "editors/fault_masks.h"
#include "link/host.h"
#include "setup/values.h"

namespace kvx {

namespace {


// Formats in two passes: the first only measures, the second writes into a string of that size.
// The attribute lets the compiler check arguments against the pattern. A failed or empty
// measurement gives an empty string.
__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list copy;
    // vsnprintf uses up the list it is given, so measuring takes a copy and leaves `args` for the
    // real write.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string out;
    if (length > 0) {
        // One extra character for the terminating NUL that vsnprintf writes; the second resize
        // drops it again.
        out.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data(), out.size(), pattern, args);
        out.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    return out;
}

// A byte drawn as a character: a NUL would end the drawn text, so it prints as a blank.
char printable(std::uint8_t byte)
{
    return byte == 0 ? ' ' : static_cast<char>(byte);
}

// Extracts `count` bits starting at bit `first`, with bit 0 the lowest. For 0x0130, first 4 and
// count 2, the shift gives 0x13 and the mask leaves 3. `count` must stay below 32, as a shift by
// the full width is undefined.
unsigned bits(std::uint32_t word, int first, int count)
{
    return (word >> first) & ((1u << count) - 1u);
}

bool bit(std::uint32_t word, int index)
{
    return bits(word, index, 1) != 0;
}

// Reads cells through this so that an index outside the set reads as 0.
class Cells {
public:
    explicit Cells(std::span<const ValueCell> values) : values_(values) {}
    ValueCell operator[](std::int64_t index) const
    {
        // The index is tested while still signed; an absent parameter's -1 would turn into a huge
        // number if cast first.
        return index >= 0 && index < std::int64_t(values_.size()) ? values_[std::size_t(index)] : ValueCell{};
    }
    // Only the low 16 bits count as the word; whatever the cell holds above them is dropped.
    std::uint32_t word(std::int64_t index) const { return (*this)[index].bits & 0xFFFFu; }

private:
    // A view, not a copy: the caller's cells must outlive this object.
    std::span<const ValueCell> values_;
};

// Builds an 11-character field so that the units after it line up from row to row. With 0 decimals
// the number takes 7 characters and the four blanks complete the field. With 2 decimals it takes
// 10, and the 14-character result is cut to 11, leaving one blank.
std::string valueText(ValueCell cell, int precision)
{
    // Precisions are decimals here; a stray negative or huge one must not
    // produce a width the printout cannot hold.
    const int decimals = std::clamp(precision, 0, 20);
    const int width = decimals == 0 ? 7 : decimals + 8;
    std::string text = format("%*.*f    ", width, decimals, static_cast<double>(cell.asFloat()));
    if (text.size() > 11)
        text.resize(11);
    return text;
}

// The parameter's kind selects how its cell is read: a signed byte, the full 32 bits, the low 16
// bits, a number with units, or, for other kinds, byte 0 as two hex digits. Names are
// right-aligned to 26 characters, which puts the colons in one column.
std::string paramLine(const ParamDescriptor& param, ValueCell cell)
{
    const std::string name = param.name.str();
    switch (param.kind) {
    // The byte goes through int8_t first, so 0xFF prints as -1 and not 255.
    case 'C':
        // A signed byte: its number, never the raw character.
        return format("%26s: %d", name.c_str(), static_cast<int>(static_cast<std::int8_t>(cell.byte(0))));
    case 'D':
        return format("%26s: 0x%8.8lX", name.c_str(), static_cast<unsigned long>(cell.bits));
    case 'W':
        return format("%26s: 0x%4.4X", name.c_str(), cell.bits & 0xFFFFu);
    case 'I':
    case 'L':
    case 'U':
        return format("%26s: %s %s", name.c_str(), valueText(cell, param.precision).c_str(),
                      param.units.str().c_str());
    default:
        return format("%26s: 0x%2.2hX", name.c_str(), static_cast<unsigned short>(cell.byte(0)));
    }
}

// The labels carry their own leading blanks to fill 26 characters, so their colons meet those of
// paramLine. Keep that width when adding a label.
std::string decoded(const char* label, const char* text)
{
    return format("%s:     %-26s", label, text);
}

const char* onOff(bool on) { return on ? "On" : "Off"; }
const char* yesNo(bool yes) { return yes ? "Yes" : "No"; }
const char* enableMask(bool enabled) { return enabled ? "Enable" : "Mask"; }

// Value 1 is off and 2 is bipolar; both 0 and 3 read as unipolar.
const char* inputText(unsigned value, const char* unipolar, const char* bipolar)
{
    return value == 1 ? "Off" : value == 2 ? bipolar : unipolar;
}

// Valve words of types 2 and 9: parameter 3 (the valve code with its custom
// mark), the valve's numbers, and the mode bits of the first two words.
void appendValveLines(const ControllerSession& s, const Cells& cells, int count, std::vector<std::string>& out)
{
    // Bit 15 is the custom mark and the lower 15 bits are the code, so 0x8005 prints as "5 C" and
    // 0x0005 as 5 with a blank mark.
    if (count > 3) {
        const std::uint32_t code = cells.word(3);
        out.push_back(format("%26s:     %d %c", s.params[3].name.str().c_str(), int(code & 0x7FFFu),
                             bit(code, 15) ? 'C' : ' '));
    }
    // Ends at parameter 7 because printoutLines resumes at 8 for valve types; change both together
    // or rows are lost or doubled. The bound on `count` covers setups with fewer parameters.
    for (int i = 4; i <= 7 && i < count; ++i) {
        if (i == s.stationIdParam || s.params[std::size_t(i)].kind == 'G')
            continue;
        out.push_back(paramLine(s.params[std::size_t(i)], cells[i]));
    }
    const std::uint32_t w0 = cells.word(0);
    const std::uint32_t w1 = cells.word(1);
    static const char* const modes[] = {"00", "01", "10", "11"};
    // Shows bits 12 and 13 as binary digits: 0x2000 yields 2 and prints "10". Two bits cannot
    // index past the four entries.
    out.push_back(decoded("             Mode P1-22/20", modes[bits(w1, 12, 2)]));
    // Bit 2 enables the solenoid, and bit 15 matters only when it is set: 0x8004 is Slow, 0x0004
    // is Fast, 0x8000 is still Mask.
    const char* solenoid = !bit(w0, 2) ? "Mask" : bit(w0, 15) ? "Slow" : "Fast";
    out.push_back(decoded("                  Solenoid", solenoid));
    out.push_back(decoded("               Driver LVDT", enableMask(bit(w0, 3))));
    out.push_back(decoded("               Driver Loop", enableMask(bit(w0, 4))));
    out.emplace_back();
}

// The application of type 2 from its three words.
void appendApplicationLines(const Cells& cells, std::vector<std::string>& out)
{
    // Each choice table has one entry for every value of its bit field, so no index needs
    // checking. With w1 = 0x0128, bits 8-9 give 1 (Force Only), bits 3-5 give 5 (Clamp Analog) and
    // bits 6-7 give 0 (Off).
    const std::uint32_t w0 = cells.word(0);
    const std::uint32_t w1 = cells.word(1);
    const std::uint32_t w2 = cells.word(2);
    static const char* const applications[] = {"Pos Control (J3=B)", "Force Only", "Direct Drive",
                                               "CNC Drive   (J3=A)"};
    static const char* const plusLimiters[] = {"Off", "Off", "Off", "Off", "Controller Analog", "Clamp Analog",
                                               "Controller Preset", "Clamp Preset"};
    // The coding the application dialog writes: 2 analog, 3 preset.
    static const char* const minusLimiters[] = {"Off", "Off", "Controller Analog", "Controller Preset"};
    out.push_back(decoded("          Main Application", applications[bits(w1, 8, 2)]));
    out.push_back(decoded("       +Side Force Limiter", plusLimiters[bits(w1, 3, 3)]));
    out.push_back(decoded("       -Side Force Limiter", minusLimiters[bits(w1, 6, 2)]));
    out.push_back(decoded("            Active Damping", onOff(bit(w1, 10))));
    out.push_back(decoded("          Fine Positioning", onOff(bit(w1, 11))));
    out.push_back(decoded("   #1 Force Feedback Input", inputText(bits(w2, 4, 2), "0/+10v (J7 off)", "+/-10v (J7  on)")));
    out.push_back(decoded("   #2 Force Feedback Input", inputText(bits(w2, 6, 2), "0/-10v (J8 off)", "+/-10v (J8 on)")));
    out.push_back(decoded(" #4 Position Command Input", inputText(bits(w2, 8, 2), "0/+10v (J6 off)", "+/-10v (J6 on)")));
    out.push_back(decoded("#5 Position Feedback Input", inputText(bits(w2, 10, 2), "0/+10v (J5 off)", "+/-10v (J5 on)")));
    out.push_back(decoded("     Invert Force Feedback", yesNo(bit(w1, 1))));
    out.push_back(decoded("             Invert Output", yesNo(bit(w1, 0))));
    out.push_back(decoded("          Invert CNC Error", yesNo(bit(w1, 2))));
    out.push_back(decoded("             Position Loop", enableMask(bit(w0, 5))));
    out.push_back(decoded("                Force Loop", enableMask(bit(w0, 6))));
    out.emplace_back();
}

// True for parameters that get no ordinary row: the station id has its own line at the top, and
// masks and the control word are left to the decoded sections of the types that print them.
// `index` must be a valid position in s.params, which the caller's `count` ensures.
bool skippedParam(const ControllerSession& s, int index)
{
    if (index == s.stationIdParam || index == s.controlWordParam || s.params[std::size_t(index)].kind == 'G')
        return true;
    return std::find(s.maskParams.begin(), s.maskParams.end(), index) != s.maskParams.end();
}

// The velocity table ('V', cells from `firstCell`) or the pressure table ('P').
void appendTable(const ControllerSession& s, const Cells& cells, int firstColumn, std::int64_t firstCell,
                 const char* title, std::vector<std::string>& out)
{
    // Columns come in pairs: 0 and 1 describe the velocity table, 2 and 3 the pressure table. The
    // first column also decides below which table's entry count is used.
    const TableColumnDef& a = s.tableColumns[std::size_t(firstColumn)];
    const TableColumnDef& b = s.tableColumns[std::size_t(firstColumn) + 1];
    out.emplace_back();
    out.emplace_back(title);
    out.push_back(format("%26s %-5s %26s %-5s", a.name.str().c_str(), a.units.str().c_str(), b.name.str().c_str(),
                         b.units.str().c_str()));
    for (std::int64_t j = 0; j < tableEntryCount(s, firstColumn == 0 ? 'V' : 'P'); ++j) {
        // Each entry occupies two neighbouring cells, one per column. With firstCell 40, entry 3
        // is read from cells 46 and 47.
        const std::int64_t cell = firstCell + 2 * j;
        out.push_back(format("   %26s         %26s", formatValue(cells[cell], a.precision, 'I').c_str(),
                             formatValue(cells[cell + 1], b.precision, 'I').c_str()));
    }
}

// The velocity table follows the parameter cells, the pressure table the velocity cells.
void appendStepTable(const ControllerSession& s, const Cells& cells, int count, PrintedTable table,
                     std::vector<std::string>& out)
{
    // Pressure cells start after all velocity cells. With 40 parameters and 10 velocity entries,
    // velocity begins at cell 40 and pressure at 40 + 20 = 60. The pressure section depends on
    // positionTablePresent.
    const std::int64_t velocityCells = 2 * std::int64_t(tableEntryCount(s, 'V'));
    if (table == PrintedTable::Velocity && s.velocityTablePresent)
        appendTable(s, cells, 0, count, "VELOCITY TABLE", out);
    if (table == PrintedTable::Pressure && s.positionTablePresent)
        appendTable(s, cells, 2, count + velocityCells, "PRESSURE TABLE", out);
}

void appendFaults(const ControllerSession& s, const Cells& cells, std::span<const ValueCell> values,
                  std::vector<std::string>& out)
{
    // A negative index means the setup has no mask parameter.
    if (s.maskParams[0] < 0)
        return;  // no mask to decode
    const bool type10 = s.identity.typeCode == typeCodeBir;
    // Type 10 keeps a 32-bit mask in the whole cell, the other types 16 bits in the low word; the
    // number of faults listed follows from that.
    const std::uint32_t m0 = type10 ? cells[s.maskParams[0]].bits : cells.word(s.maskParams[0]);
    const int faults = type10 ? 32 : 16;
    for (int f = 0; f < faults; ++f) {
        const FaultDef& fault = s.faults[std::size_t(f)];
        if (fault.name.empty())
            continue;
        out.emplace_back();
        if (type10) {
            out.push_back(format("%26s: %s", fault.name.str().c_str(), std::string(maskChoiceText(s, values, f)).c_str()));
        } else {
            // The printout names every 16-bit mask bit plainly, the special fault 2 included.
            const char* state = bit(s.nonMaskableFaults, f) ? "NONMASKABLE" : bit(m0, f) ? "ENABLED" : "MASKED";
            out.push_back(format("%28s: %s", fault.name.str().c_str(), state));
        }
    }
}

void appendControlWords(const ControllerSession& s, std::span<const ValueCell> values, std::vector<std::string>& out)
{
    const std::vector<int> cells = controlWordCells(s);
    if (cells.empty())
        return;  // no control word to decode
    const auto words = controlWordsOf(cells, values);
    out.emplace_back();
    for (int a = 0; a < int(maxControlWordFields); ++a) {
        const ControlWordField& field = s.controlWordFields[std::size_t(a)];
        if (field.name.empty())
            continue;
        // Sixteen fields belong to each control word, so field 18 is looked up in words[1].
        const int choice = fieldChoice(field, a, words[std::size_t(a / 16)]);
        // A choice at or beyond maxChoices has no text, so the field's name prints with nothing
        // after the colon.
        const std::string text = choice < int(maxChoices) ? field.choices[std::size_t(choice)].str() : std::string();
        out.emplace_back();
        out.push_back(format("%28s: %s", field.name.str().c_str(), text.c_str()));
    }
}

}  // namespace

std::string printoutHeading(const ControllerSession& session)
{
    // The station id and type letter pass through printable(), so a zero byte leaves a blank and
    // the rest of the heading still draws.
    return format("ES-%4.4d  %s-%c  TYPE-%c ", int(session.identity.esNumber), session.typeName().c_str(),
                  printable(std::uint8_t(session.identity.stationId)),
                  printable(std::uint8_t(session.identity.typeLetter)));
}

std::string ctimeText(const std::tm& t)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_mon counts from 0 and tm_year from 1900: June 1993 arrives as 5 and 93. The clamps keep
    // an out-of-range day or month inside the name tables.
    return format("%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[std::clamp(t.tm_wday, 0, 6)],
                  months[std::clamp(t.tm_mon, 0, 11)], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
}

std::vector<std::string> printoutLines(const ControllerSession& s, std::span<const ValueCell> values,
                                       std::string_view heading, const std::tm& localTime)
{
    // The smallest of the three limits, so that an index below `count` is valid in s.params even
    // when paramCount claims more.
    const int count = static_cast<int>(
        std::min<std::int64_t>({s.paramCount, std::int64_t(s.params.size()), std::int64_t(maxParams)}));
    std::vector<std::string> out;
    if (count <= 0)
        return out;
    const Cells cells(values);
    const std::uint8_t type = s.identity.typeCode;
    const bool valveType = type == typeCodeSek || type == typeCodeSzz;

    out.push_back(std::string(heading) + "     " + ctimeText(localTime));
    out.emplace_back();
    if (s.stationIdParam >= 0 && s.stationIdParam < count) {
        out.push_back(format("%26s:       %c", s.params[std::size_t(s.stationIdParam)].name.str().c_str(),
                             printable(cells[s.stationIdParam].byte(0))));
        out.emplace_back();
    }
    if (valveType)
        appendValveLines(s, cells, count, out);
    if (type == typeCodeSek)
        appendApplicationLines(cells, out);
    // Valve types start at 8 because appendValveLines has dealt with the parameters before that.
    for (int i = valveType ? 8 : 0; i < count; ++i)
        if (!skippedParam(s, i))
            out.push_back(paramLine(s.params[std::size_t(i)], cells[i]));
    if (type == typeCodeSej) {
        appendStepTable(s, cells, count, PrintedTable::Velocity, out);
        appendStepTable(s, cells, count, PrintedTable::Pressure, out);
    }
    if (!valveType)
        appendFaults(s, cells, values, out);
    // Type 2 gets its words through appendApplicationLines instead.
    if (type != typeCodeSek)
        appendControlWords(s, values, out);
    return out;
}

std::vector<std::string> tablePrintoutLines(const ControllerSession& s, std::span<const ValueCell> values,
                                            std::string_view heading, const std::tm& localTime, PrintedTable table)
{
    const int count = static_cast<int>(
        std::min<std::int64_t>({s.paramCount, std::int64_t(s.params.size()), std::int64_t(maxParams)}));
    std::vector<std::string> out;
    if (count <= 0)
        return out;
    out.push_back(std::string(heading) + "     " + ctimeText(localTime));
    out.emplace_back();
    appendStepTable(s, Cells(values), count, table, out);
    // Two lines are just the heading and the blank, so no table was appended; an empty list makes
    // the dialog print nothing.
    if (out.size() == 2)
        out.clear();  // the setup has no such table
    return out;
}

int printoutLinesPerPage(int pageHeight, int lineHeight)
{
    if (lineHeight <= 0)
        return 0;
    // The six lines cover the margins. Rows are drawn two lines down, and row linesPerPage itself
    // is still used. For a height of 3300 and lines of 50 this gives 60; row 60 then spans 3100 to
    // 3150, leaving three lines below.
    return std::max(0, pageHeight / lineHeight - 6);
}

// With linesPerPage 2, the lines a, b, blank, c put a and b at rows 0 and 1 and move the blank to
// row 2; c would be at row 3, so it opens a new page at row 0. Blanks at a page break or at the
// end therefore leave no trace.
std::vector<std::vector<std::string>> paginatePrintout(const std::vector<std::string>& lines, int linesPerPage)
{
    std::vector<std::vector<std::string>> pages(1);
    int row = 0;
    for (const std::string& line : lines) {
        if (line.empty()) {
            ++row;
            continue;
        }
        if (row > linesPerPage) {
            pages.emplace_back();
            row = 0;
        }
        auto& page = pages.back();
        // Fills the rows that blanks skipped with empty strings, so the next push lands exactly at
        // index `row`. The page is at no point longer than `row` here.
        if (page.size() < std::size_t(row))
            page.resize(std::size_t(row));
        page.push_back(line);
        ++row;
    }
    // No lines means no pages; a list of blanks alone still keeps its one empty page.
    if (lines.empty())
        pages.clear();
    return pages;
}

std::optional<PrintSet> gatherPrintSet(Link& link, ControllerSession& session, Host& host, PrintSource source,
                                       const std::filesystem::path& file)
{
    switch (source) {
    case PrintSource::Pending:
        return PrintSet{session.pendingValues, printoutHeading(session)};
    case PrintSource::Current: {
        if (!session.identity.online) {
            host.beep();
            host.ask("NOT ONLINE", "Print", Buttons::Ok, Icon::Warning, Modality::Window);
            return std::nullopt;
        }
        // Named so that it lives until the return and spans all the reads and the copy; an unnamed
        // temporary would end on this line.
        const PollingHold hold(session);
        // Also limited by currentValues, since the loop writes into it. Cells after `count`, such
        // as table cells, are not read by this loop and are copied as the session holds them.
        const int count = static_cast<int>(std::min<std::int64_t>(
            {session.paramCount, std::int64_t(session.params.size()), std::int64_t(session.currentValues.size())}));
        for (int i = 0; i < count; ++i)
            readParam(link, session, host, i, session.currentValues[std::size_t(i)]);
        return PrintSet{session.currentValues, printoutHeading(session)};
    }
    case PrintSource::File: {
        if (file.empty()) {
            host.beep();
            return std::nullopt;
        }
        std::vector<ValueCell> cells(maxParams);
        if (!readControllerFile(session, file, session.identity.typeLetter, cells, host))
            return std::nullopt;
        // The file's path takes the place of the controller heading, so the paper shows where the
        // values came from.
        return PrintSet{std::move(cells), file.string()};
    }
    }
    // Reached only by a value outside the enumeration, as each case above returns.
    return std::nullopt;
}

}  // namespace kvx
