/*
 * Moves values between controller memory and the session's cells in both directions, and turns
 * cells into display text. A read fetches raw bytes, scales them and puts the result in
 * currentValues. A load sends pendingValues through the reverse scaling and makes them current
 * once the whole transfer has succeeded online. The cells form one row, with parameters first,
 * then velocity pairs, then position pairs, so the parameter and entry counts must be settled
 * before a cell index is worked out. loadAllSpans lists without any traffic what loadAll would
 * write, so the two must keep the same selection, order and addressing.
 */
#include "setup/values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "link/commands.h"
#include "link/host.h"
#include "link/link.h"
#include "link/memory_map.h"

namespace kvx {

namespace {


// fitColumn cuts to this width, and the format strings in decimalColumn are laid out for it, so
// they have to change together.
constexpr std::size_t columnWidth = 13;
constexpr float periodCounts = 750000.0f;  // raw period counts of one rate unit
// Must stay even: readTableValues takes 16-bit words out of each block, and an odd size would
// split a word between two blocks.
constexpr std::size_t tableBlockBytes = 8;

const char* const valveCodeMessage =
    "The Pelorin has detected changes to Valve Code Settings.  It is recommended that you open the Valve Code "
    "Screen and press the Load Button to ensure the valve is designated as custom if necessary.";

std::uint8_t typeOf(const ControllerSession& s)
{
    return s.identity.typeCode;
}

// Parameters that exist: within the count and the 700 descriptors.
int paramLimit(const ControllerSession& s)
{
    // Bounding both ends lets an index accepted by isParam be used on params and on the value
    // arrays without another check, even when the count is negative or above 700.
    return std::clamp<int>(s.paramCount, 0, static_cast<int>(maxParams));
}

bool isParam(const ControllerSession& s, int index)
{
    return index >= 0 && index < paramLimit(s);
}

bool floatKind(char kind)
{
    return kind == 'I' || kind == 'U' || kind == 'L';
}

// Type 7 marks period parameters of the two-byte engineering kinds by a scale of 0.
bool periodMarked(const ControllerSession& s, const ParamDescriptor& d)
{
    return typeOf(s) == typeCodeYat && (d.kind == 'I' || d.kind == 'U') && d.scale == 0;
}

// The limit is strict: 0.9 and -0.9 pass, 1.0 does not. An offset that is not a number fails as
// well.
bool offsetTruncatesToZero(const ParamDescriptor& d)
{
    return std::fabs(d.offset) < 1.0f;
}

// x rounded half away from zero, kept within 32 bits; not a number gives 0.
std::int32_t roundHalfAway(double x)
{
    // Tested first because std::clamp would pass a NaN through, and converting that to an integer
    // is undefined.
    if (std::isnan(x))
        return 0;
    // Moving half a unit away from zero and then cutting the fraction rounds symmetrically: 2.5
    // becomes 3.0 and gives 3, -2.5 becomes -3.0 and gives -3, 2.4 becomes 2.9 and gives 2.
    x = x < 0 ? x - 0.5 : x + 0.5;
    // A double holds both 32-bit limits exactly, so the conversion after the clamp cannot
    // overflow.
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(x, low, high));
}

// x truncated toward zero, kept within 32 bits; not a number gives 0.
std::int32_t truncated(double x)
{
    if (std::isnan(x))
        return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(x, low, high));
}

// r / s + o, or r + o when the scale is 0.
float scaledFromRaw(double r, float offset, float scale)
{
    // The raw value arrives as a double, so a 32-bit reading keeps all its digits until the final
    // narrowing. Raw 250 with scale 10 and offset 5 gives 25 + 5 = 30.
    return static_cast<float>(scale == 0 ? r + offset : r / scale + offset);
}

std::uint32_t readUnsigned(std::span<const std::uint8_t> raw, std::size_t size, bool bigEndian)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Bytes are taken from the most significant down. For 12 34 (hex) the result is 0x1234
        // big-endian and 0x3412 little-endian. The zero for a missing byte keeps its place: a lone
        // 12 read as two bytes gives 0x1200 or 0x0012.
        const std::size_t at = bigEndian ? i : size - 1 - i;
        value = (value << 8) | (at < raw.size() ? raw[at] : 0u);
    }
    return value;
}

void writeUnsigned(RawValue& raw, std::uint32_t value, std::size_t size, bool bigEndian)
{
    raw.size = size;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t at = bigEndian ? size - 1 - i : i;
        // Bits above the requested size are dropped, not limited: 70000 in two bytes is stored as
        // 4464. The size must not exceed the room in raw.bytes; the callers here pass 2 or 4.
        raw.bytes[at] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void report(Host& host, const ControllerSession& s, LinkError error)
{
    host.beep();
    showLinkError(host, s.identity.stationId, error);
}

// The first of the two columns of table 'V' or 'P'; -1 for any other letter.
int firstColumnOf(char table)
{
    // tableColumns holds the velocity columns at 0 and 1 and the position columns at 2 and 3.
    // Callers handed an arbitrary letter must test for -1 before indexing.
    return table == 'V' ? 0 : table == 'P' ? 2 : -1;
}


// The sum is formed in 64 bits and cut to 16 only at the end, so large numbers or offsets wrap
// around. Base 0x1000, number 5 and byte offset 4 give 0x1000 + 10 + 4 = 0x100E.
std::uint16_t wordAddress(const ControllerSession& s, std::int32_t number, std::int64_t byteOffset = 0)
{
    return static_cast<std::uint16_t>(s.paramBaseAddress + 2 * static_cast<std::int64_t>(number) + byteOffset);
}

float tableValueFromRaw(const TableColumnDef& column, std::int16_t raw)
{
    return scaledFromRaw(raw, column.offset, column.scale);
}

// (value - o), times s when s is not 0, plus 0.5, truncated toward zero, in
// two little-endian bytes.
RawValue tableWordBytes(const TableColumnDef& column, ValueCell cell)
{
    double x = double(cell.asFloat()) - double(column.offset);
    if (column.scale != 0)
        x *= double(column.scale);
    // Not interchangeable with roundHalfAway for negative values: a scaled -2.5 becomes -2 here,
    // while roundHalfAway gives -3. Positive halves agree, with 2.5 giving 3 in both.
    const auto raw = static_cast<std::uint32_t>(truncated(x + 0.5));
    RawValue bytes;
    writeUnsigned(bytes, raw, 2, false);
    return bytes;
}

// A cell pair that lies within the 700 cells.
bool cellPairFits(std::int64_t first)
{
    // Both cells of the pair must exist, so 698 is the last possible start; a pair starting at 699
    // is refused whole.
    return first >= 0 && first + 1 < static_cast<std::int64_t>(maxParams);
}

// Turns the wait cursor off after a long transfer.
bool finishTransfer(Host& host, bool result)
{
    host.waitCursor(false);
    return result;
}

// Writes both columns of each entry of one table. False when a column-1 word
// failed (the caller stops); a column-0 failure ends only this table and is
// noted in `complete`.
bool loadTable(Link& link, ControllerSession& s, Host& host, char table, int firstCell, bool& complete)
{
    // A table that is not present counts as success, since there is nothing to write, and
    // `complete` stays as it was.
    if (!(table == 'V' ? s.velocityTablePresent : s.positionTablePresent))
        return true;
    const int entries = tableEntryCount(s, table);
    for (int i = 0; i < entries && cellPairFits(std::int64_t(firstCell) + 2 * std::int64_t(i)); ++i) {
        // An entry takes two cells and four bytes. Entry 3 uses cells firstCell + 6 and + 7 and
        // byte offsets 12 and 14.
        const int cell = firstCell + 2 * i;
        if (writeTableWord(link, s, host, table, 0, 4 * i, s.pendingValues[cell]) != LinkError::None) {
            complete = false;
            return true;
        }
        if (writeTableWord(link, s, host, table, 1, 4 * i + 2, s.pendingValues[cell + 1]) != LinkError::None)
            return false;
    }
    return true;
}


bool valveCodeChanged(const ControllerSession& s)
{
    // Compares pending with current, so it tells something only before takeLoadedValues overwrites
    // the current values.
    for (int cell : {0, 4, 5, 6, 7})
        if (s.pendingValues[cell] != s.currentValues[cell])
            return true;
    return false;
}

// Makes the loaded values current, warning first when the valve code changed.
void takeLoadedValues(ControllerSession& s, Host& host)
{
    const auto type = typeOf(s);
    if ((type == typeCodeSek || type == typeCodeSej || type == typeCodeSzz) && valveCodeChanged(s))
        host.ask(valveCodeMessage, "Pelorin", Buttons::Ok, Icon::None);
    // loadAllWrites leaves out index 3 on these two types, so the pending cell 3 never reached the
    // controller. The old current value is saved across the copy and put back, so that the current
    // values do not claim otherwise.
    const ValueCell keptCell3 = s.currentValues[3];
    s.currentValues = s.pendingValues;
    if (type == typeCodeSek || type == typeCodeSzz)
        s.currentValues[3] = keptCell3;
}

bool hexadecimalKind(char kind)
{
    return kind == 'B' || kind == 'D' || kind == 'W';
}

float cellAsFloat(ValueCell cell, char kind)
{
    // An integer cell passes through a float, which is exact only up to 16777216 in size; a larger
    // one may show changed low digits in the decimal form.
    return floatKind(kind) ? cell.asFloat() : static_cast<float>(cell.asInt());
}

// What snprintf wrote into `buffer`, whatever it would have liked to write.
std::string written(const char* buffer, int result, std::size_t capacity)
{
    // snprintf returns the length it wanted, which can exceed the buffer, or a negative number on
    // failure. The length is therefore capped at what fits before the terminator, and a failure
    // gives an empty text.
    if (result < 0)
        return {};
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(result), capacity - 1));
}

std::string fitColumn(std::string text, bool padToColumn)
{
    if (text.size() > columnWidth)
        text.resize(columnWidth);
    else if (padToColumn)
        text.resize(columnWidth, ' ');
    return text;
}

// 10 + p blanks, then the low 16 bits in -p hexadecimal digits, left-aligned.
std::string hexColumn(ValueCell cell, int precision, bool padToColumn)
{
    // Only 13 characters are shown: a wider field shows the same as 13.
    const int width = std::max(precision, -static_cast<int>(columnWidth));
    // With precision -4 and a cell of 0x1F this gives six blanks, and the digits follow as "1F"
    // and two blanks, because left alignment overrides the zero flag. Beyond -10 there are no
    // leading blanks.
    std::string text(static_cast<std::size_t>(std::max(0, 10 + width)), ' ');
    char buffer[32];
    // A negative width left-aligns the digits in a field of -width blanks.
    const int result = std::snprintf(buffer, sizeof buffer, "%0*hX", width,
                                     static_cast<unsigned short>(cell.bits & 0xFFFF));
    text += written(buffer, result, sizeof buffer);
    return fitColumn(std::move(text), padToColumn);
}

// The decimal forms. Precisions are bounded so that nothing beyond what the
// column shows changes: a float's expansion ends within 150 decimals, and a
// field wider than the column shows the same first 13 characters.
std::string decimalColumn(ValueCell cell, int precision, char kind, bool left)
{
    // Together with the lower bound this also keeps the text inside the buffer: a float has at
    // most 39 digits before the point, so sign, point and 160 decimals stay well under 512.
    constexpr int longestPrecision = 160;
    constexpr int widestNegative = -100;
    const double value = cellAsFloat(cell, kind);
    const int p = std::clamp(precision, widestNegative, longestPrecision);
    char buffer[512];
    int result = 0;
    bool pad = false;
    if (p == 0) {
        // Seven places after a leading blank put the units digit in the eighth character, where
        // the forms with 1 to 4 decimals have it too, so right-aligned numbers line up down a
        // column.
        result = left ? std::snprintf(buffer, sizeof buffer, " %-7.0f     ", value)
                      : std::snprintf(buffer, sizeof buffer, " %7.0f     ", value);
    } else if (p > 4) {
        // The field already fills the column, so longer numbers are cut by fitColumn, not rounded:
        // 12.5 with 12 decimals loses its last digits.
        result = left ? std::snprintf(buffer, sizeof buffer, " %-12.*f", p, value)
                      : std::snprintf(buffer, sizeof buffer, " %12.*f", p, value);
    } else {
        // The width grows with the decimals, so the point stays in the ninth character: with p =
        // 2, 12.5 is a blank, five more blanks and "12.50". A negative p reaches this branch too;
        // snprintf then ignores the precision and prints six decimals.
        result = left ? std::snprintf(buffer, sizeof buffer, " %-*.*f", p + 8, p, value)
                      : std::snprintf(buffer, sizeof buffer, " %*.*f", p + 8, p, value);
        // This form can end before the thirteenth character; with p = 2 it is normally 11 long.
        // The other two forms always fill the column.
        pad = true;
    }
    return fitColumn(written(buffer, result, sizeof buffer), pad);
}

}  // namespace

bool holdsFloat(const ControllerSession& session, int index)
{
    return isParam(session, index) && floatKind(session.params[index].kind);
}

bool periodCoded(const ControllerSession& session, int index)
{
    if (!isParam(session, index))
        return false;
    const auto& d = session.params[index];
    // The scale mark alone is not enough. With an offset of 1 or more in size the parameter is not
    // period coded, and rawToValue uses the ordinary scaling.
    return periodMarked(session, d) && offsetTruncatesToZero(d);
}

std::uint16_t paramAddress(const ControllerSession& session, int index)
{
    // An index outside the parameters yields the bare base address, which looks like a real one.
    // readParam and writeParam therefore check the index before they ask for it.
    return isParam(session, index) ? wordAddress(session, session.params[index].number) : session.paramBaseAddress;
}

bool loadAllWrites(const ControllerSession& session, int index)
{
    // Both loadAll and loadAllSpans ask this function, which keeps the predicted spans equal to
    // the real writes; a new exception belongs here and not in either caller.
    if (!isParam(session, index) || session.params[index].kind == 'G')
        return false;
    const auto type = typeOf(session);
    return !(index == 3 && (type == typeCodeSek || type == typeCodeSej || type == typeCodeSzz));
}

WrittenSpan parameterSpan(const ControllerSession& session, int index, ValueCell cell)
{
    WrittenSpan span;
    span.kind = SpanKind::Parameter;
    span.index = index;
    span.address = paramAddress(session, index);
    // `cell` is this function's own copy, so the raise valueToRaw may make does not reach the
    // caller's values.
    span.sent = valueToRaw(session, index, cell);
    return span;
}

std::vector<WrittenSpan> loadAllSpans(const ControllerSession& session, std::span<const ValueCell> values)
{
    std::vector<WrittenSpan> spans;
    // `values` may be shorter than the parameter list; only the cells it has are turned into
    // spans.
    const int count = std::min<int>(paramLimit(session), static_cast<int>(values.size()));
    for (int i = 0; i < count; ++i)
        if (loadAllWrites(session, i))
            spans.push_back(parameterSpan(session, i, values[static_cast<std::size_t>(i)]));
    // Going up in cell order gives the order of loadAll: velocity before position, and column 0
    // before column 1 within an entry. Cells that belong to no table are skipped.
    for (int cell = paramLimit(session); cell < static_cast<int>(std::min(values.size(), maxParams)); ++cell) {
        const auto place = tableCellPlace(session, cell);
        if (!place)
            continue;
        const TableColumnDef& column = session.tableColumns[firstColumnOf(place->table) + place->column];
        WrittenSpan span;
        span.kind = SpanKind::TableCell;
        span.index = cell;
        // Has to match the offsets loadTable passes to writeTableWord: entry 3, column 1 gives 12
        // + 2 = 14.
        span.address = wordAddress(session, column.number, 4 * std::int64_t(place->entry) + 2 * place->column);
        span.sent = tableWordBytes(column, values[static_cast<std::size_t>(cell)]);
        spans.push_back(span);
    }
    return spans;
}

std::optional<TableCellPlace> tableCellPlace(const ControllerSession& session, int cell)
{
    for (const char table : {'V', 'P'}) {
        const std::int64_t first = tableFirstCell(session, table);
        // With 100 parameters and 10 velocity entries, velocity has cells 100 to 119 and position
        // starts at 120. Cell 123 is then offset 3 of the position table: entry 1, column 1.
        const std::int64_t offset = std::int64_t(cell) - first;
        if (offset < 0 || offset >= 2 * std::int64_t(tableEntryCount(session, table)))
            continue;
        // Load All writes whole pairs only, and only within the 700 cells.
        const std::int64_t pairFirst = first + offset - offset % 2;
        // Judged by the start of the pair, so that cell 699 is refused when its partner would be
        // cell 700.
        if (!cellPairFits(pairFirst))
            return std::nullopt;
        return TableCellPlace{table, static_cast<int>(offset / 2), static_cast<int>(offset % 2)};
    }
    return std::nullopt;
}

ValueCell tableCellValue(const ControllerSession& session, const TableCellPlace& place,
                         std::span<const std::uint8_t> raw)
{
    const int first = firstColumnOf(place.table);
    if (first < 0 || place.column < 0 || place.column > 1)
        return {};
    // The word is signed: bytes FF FF stand for -1, not 65535.
    const auto word = static_cast<std::int16_t>(readUnsigned(raw, 2, false));
    return ValueCell::fromFloat(tableValueFromRaw(session.tableColumns[first + place.column], word));
}

ValueCell rawToValue(const ControllerSession& session, int index, std::span<const std::uint8_t> raw)
{
    if (!isParam(session, index))
        return {};
    const auto& d = session.params[index];
    const bool big = bigEndianType(typeOf(session));
    if (periodCoded(session, index)) {
        const auto r = static_cast<std::int16_t>(readUnsigned(raw, 2, false));
        // The floor of 3000 caps the rate at 750000 / 3000 = 250 and rules out a division by zero.
        // Words from 0x8000 up are negative as signed values and also give 250. A raw 9375 gives
        // 80.
        return ValueCell::fromFloat(periodCounts / static_cast<float>(std::max<int>(r, 3000)));
    }
    switch (d.kind) {
    // The one-byte kind with a sign: 0xFF gives -1 here, but 255 in the default case.
    case 'C': return ValueCell::fromInt(static_cast<std::int8_t>(readUnsigned(raw, 1, false)));
    case 'W': return ValueCell::fromInt(readUnsigned(raw, 2, big));
    case 'D': return {readUnsigned(raw, 4, big)};
    case 'I':
        return ValueCell::fromFloat(
            scaledFromRaw(static_cast<std::int16_t>(readUnsigned(raw, 2, big)), d.offset, d.scale));
    case 'U': return ValueCell::fromFloat(scaledFromRaw(readUnsigned(raw, 2, big), d.offset, d.scale));
    case 'L':
        return ValueCell::fromFloat(
            scaledFromRaw(static_cast<std::int32_t>(readUnsigned(raw, 4, big)), d.offset, d.scale));
    default: return ValueCell::fromInt(readUnsigned(raw, 1, false));
    }
}

RawValue valueToRaw(const ControllerSession& session, int index, ValueCell& cell)
{
    RawValue raw;
    if (!isParam(session, index))
        return raw;
    const auto& d = session.params[index];
    const bool big = bigEndianType(typeOf(session));
    if (periodMarked(session, d)) {
        // Marked as a period but with an offset that does not truncate to 0: two zero bytes go out
        // whatever the cell holds, and the cell is left alone.
        if (!offsetTruncatesToZero(d)) {
            writeUnsigned(raw, 0, 2, false);
            return raw;
        }
        float rate = cell.asFloat();
        // Written as a negated comparison so that a NaN also becomes 80. The minimum keeps the
        // period at 750000 / 80 = 9375 or less, which fits the signed word rawToValue reads.
        if (!(rate >= 80.0f))
            rate = 80.0f;
        cell = ValueCell::fromFloat(rate);
        writeUnsigned(raw, static_cast<std::uint32_t>(roundHalfAway(double(periodCounts) / rate)), 2, false);
        return raw;
    }
    const auto scaled = [&] {
        double x = double(cell.asFloat()) - double(d.offset);
        if (d.scale != 0)
            x *= double(d.scale);
        // Undoes scaledFromRaw: 30 with offset 5 and scale 10 gives 250. Going through an unsigned
        // type keeps the two's complement bits, so -5 is sent in two bytes as 0xFFFB.
        return static_cast<std::uint32_t>(roundHalfAway(x));
    };
    switch (d.kind) {
    case 'W': writeUnsigned(raw, cell.bits, 2, big); break;
    case 'D': writeUnsigned(raw, cell.bits, 4, big); break;
    case 'I': case 'U': writeUnsigned(raw, scaled(), 2, big); break;
    case 'L': writeUnsigned(raw, scaled(), 4, big); break;
    default:
        raw.size = kindSize(d.kind, typeOf(session));
        // These kinds take only the low byte of the cell, without scaling.
        raw.bytes[0] = cell.byte(0);
        break;
    }
    return raw;
}

LinkError readParam(Link& link, ControllerSession& session, Host& host, int index, ValueCell& cell)
{
    if (!isParam(session, index))
        return LinkError::EmptyRequest;
    std::array<std::uint8_t, 8> raw{};
    const std::size_t size = kindSize(session.params[index].kind, typeOf(session));
    const LinkError error = readBlock16(link, session.identity.stationId, paramAddress(session, index),
                                        std::span<std::uint8_t>(raw.data(), size));
    if (error != LinkError::None) {
        report(host, session, error);
        return error;
    }
    // Reached only after a successful read, so a failed one leaves the caller's cell as it was.
    cell = rawToValue(session, index, std::span<const std::uint8_t>(raw.data(), size));
    return LinkError::None;
}

LinkError writeParam(Link& link, ControllerSession& session, Host& host, int index, ValueCell& cell)
{
    if (!isParam(session, index))
        return LinkError::EmptyRequest;
    // The conversion may raise `cell` before anything is sent. From loadAll that cell is the
    // pending value itself, so the raised rate is also what becomes current later.
    const RawValue raw = valueToRaw(session, index, cell);
    const LinkError error = writeBlock(link, session.identity.stationId, paramAddress(session, index), raw.view());
    if (error != LinkError::None) {
        report(host, session, error);
        return error;
    }
    // The write itself still goes to the old station. The id changes only after it succeeded, and
    // later commands, including the rest of a running loadAll, then address the new one.
    if (index == session.stationIdParam)
        session.identity.stationId = static_cast<char>(cell.byte(0));
    return LinkError::None;
}

int tableEntryCount(const ControllerSession& session, char table)
{
    if (table == 'V')
        return session.velocityTablePresent ? std::max(0, session.velocityEntries) : 0;
    // A negative count is treated as an empty table, so loops and cell offsets built on the result
    // never run backwards.
    if (table == 'P')
        return session.positionTablePresent ? std::max(0, session.positionEntries) : 0;
    return 0;
}

std::int64_t tableFirstCell(const ControllerSession& session, char table)
{
    const std::int64_t first = paramLimit(session);
    // Worked out in 64 bits because doubling a large entry count could overflow an int. Callers
    // compare the result with the 700 cells before narrowing it.
    return table == 'P' ? first + 2 * std::int64_t(tableEntryCount(session, 'V')) : first;
}

ValuesRead readAll(Link& link, ControllerSession& session, Host& host)
{
    // Leaves the current values and their unread mark untouched.
    if (!session.identity.online)
        return {};
    // A scoped object, so polling resumes on every way out, the early return included.
    const PollingHold hold(session);
    // Set before the first read so that the early return below leaves the values marked as unread.
    // Parameters read up to that point have already replaced the old ones.
    session.currentValuesUnread = true;
    for (int i = 0; i < paramLimit(session); ++i) {
        host.waitCursor(true);
        if (readParam(link, session, host, i, session.currentValues[i]) != LinkError::None)
            return {finishTransfer(host, false), false};
    }
    bool complete = true;
    // The call stands to the left of && so that it runs even when an earlier step was incomplete;
    // swapping the operands would skip the remaining tables after one failure.
    if (session.velocityTablePresent)
        complete = readTableColumns(link, session, host, 'V', paramLimit(session)) && complete;
    const std::int64_t positionFirst = tableFirstCell(session, 'P');
    if (session.positionTablePresent && positionFirst < std::int64_t(maxParams))
        complete = readTableColumns(link, session, host, 'P', static_cast<int>(positionFirst)) && complete;
    if (session.tablePresent)
        complete = readStoredTable(link, session, host) && complete;
    session.currentValuesUnread = !complete;
    return {finishTransfer(host, true), complete};
}

void takeCurrentValues(ControllerSession& session)
{
    session.pendingValues = session.currentValues;
    // The mark travels with the values; otherwise pending values from an incomplete read would
    // pass for complete ones.
    session.pendingValuesUnread = session.currentValuesUnread;
}

void clearCurrentValues(ControllerSession& session)
{
    std::fill(session.currentValues.begin(), session.currentValues.end(), ValueCell{});
    session.currentValuesUnread = false;
}

bool loadAll(Link& link, ControllerSession& session, Host& host)
{
    const PollingHold hold(session);
    const int count = paramLimit(session);
    for (int i = 0; i < count; ++i) {
        host.waitCursor(true);
        if (!loadAllWrites(session, i))
            continue;
        // The first failure ends the load. Parameters written before it stay changed in the
        // controller, although the session's current values still show the old ones.
        if (writeParam(link, session, host, i, session.pendingValues[i]) != LinkError::None)
            return finishTransfer(host, false);
    }
    // A failed column-0 word clears this flag but still lets the position table be written; the
    // result is then false all the same.
    bool complete = true;
    if (!loadTable(link, session, host, 'V', count, complete))
        return finishTransfer(host, false);
    const std::int64_t positionFirst = tableFirstCell(session, 'P');
    // The start is compared with the 700 cells before it is narrowed to int. Position cells that
    // begin past the end are skipped without counting as a failure.
    if (positionFirst < std::int64_t(maxParams) &&
        !loadTable(link, session, host, 'P', static_cast<int>(positionFirst), complete))
        return finishTransfer(host, false);
    if (!complete)
        return finishTransfer(host, false);
    // When not online the function can still return true, but the current values are not replaced
    // and no valve code warning appears.
    if (session.identity.online)
        takeLoadedValues(session, host);
    return finishTransfer(host, true);
}

LinkError saveInController(Link& link, ControllerSession& session, Host& host, int index)
{
    std::int64_t selector = 0;
    if (bigEndianType(typeOf(session)))
        selector = index != 0 ? 1 : 0;
    else if (index >= 0) {
        if (!isParam(session, index))
            return LinkError::EmptyRequest;
        selector = session.params[index].number;
    } else
        selector = typeOf(session) == typeCodeYat ? 99 : std::int64_t(session.params[0].number) - 1;
    // Only the low eight bits of the selector are sent. A first parameter numbered 0 makes the
    // selector -1, which goes out as 255.
    const LinkError error = storeSelection(link, session.identity.stationId, static_cast<std::uint8_t>(selector));
    if (error != LinkError::None)
        report(host, session, error);
    return error;
}

bool readTableColumns(Link& link, ControllerSession& session, Host& host, char table, int firstCell)
{
    const int first = firstColumnOf(table);
    if (first < 0)
        return false;
    const TableColumnDef& column0 = session.tableColumns[first];
    const TableColumnDef& column1 = session.tableColumns[first + 1];
    bool allRead = true;
    const int entries = tableEntryCount(session, table);
    for (int i = 0; i < entries && cellPairFits(std::int64_t(firstCell) + 2 * std::int64_t(i)); ++i) {
        std::array<std::uint8_t, 4> raw{};
        // One read fetches both words of an entry from column 0's address: column 0 in the first
        // two bytes, column 1 in the next two. column1 serves only for scaling here.
        const LinkError error =
            readBlock16(link, session.identity.stationId, wordAddress(session, column0.number, 4 * i), raw);
        if (error != LinkError::None) {
            report(host, session, error);
            allRead = false;
            // The entry's two cells keep their earlier values, which is why the caller must look
            // at the result before treating the table as read.
            continue;
        }
        const int cell = firstCell + 2 * i;
        // Always low byte first, whatever the type, unlike parameter words. Bytes 9C FF make
        // 0xFF9C, which is -100.
        const auto word0 = static_cast<std::int16_t>(raw[0] | (raw[1] << 8));
        const auto word1 = static_cast<std::int16_t>(raw[2] | (raw[3] << 8));
        session.currentValues[cell] = ValueCell::fromFloat(tableValueFromRaw(column0, word0));
        session.currentValues[cell + 1] = ValueCell::fromFloat(tableValueFromRaw(column1, word1));
    }
    return allRead;
}

LinkError writeTableWord(Link& link, ControllerSession& session, Host& host, char table, int column,
                         int byteOffset, ValueCell cell)
{
    const int first = firstColumnOf(table);
    if (first < 0 || column < 0 || column > 1)
        return LinkError::EmptyRequest;
    const TableColumnDef& c = session.tableColumns[first + column];
    const RawValue bytes = tableWordBytes(c, cell);
    const LinkError error =
        writeBlock(link, session.identity.stationId, wordAddress(session, c.number, byteOffset), bytes.view());
    if (error != LinkError::None)
        report(host, session, error);
    return error;
}

bool readStoredTable(Link& link, ControllerSession& session, Host& host)
{
    const std::size_t room = std::min(session.tableValues.size(), maxTableValues);
    // Cleared first so that the count never covers a mixture of old and new values while the read
    // overwrites them.
    session.tableValueCount = 0;
    const TableValuesRead read =
        readTableValues(link, session, host, std::span<float>(session.tableValues.data(), room));
    // Set after a failure as well, so the values read before the failed block stay usable.
    session.tableValueCount = static_cast<std::int32_t>(read.count);
    return read.error == LinkError::None;
}

TableValuesRead readTableValues(Link& link, ControllerSession& session, Host& host, std::span<float> values)
{
    const TableDef& t = session.table;
    // The smallest of three limits, so the writes below stay inside `values`. A negative point
    // count becomes 0 and nothing is read.
    const std::size_t points =
        std::min({static_cast<std::size_t>(std::max(0, t.pointCount)), maxTableValues, values.size()});
    const std::size_t total = 2 * points;
    const float scale = t.scale == 0 ? 1.0f : t.scale;
    TableValuesRead read;
    for (std::size_t at = 0; at < total; at += tableBlockBytes) {
        std::array<std::uint8_t, tableBlockBytes> block{};
        // The last block may be shorter: 10 points are 20 bytes, read as 8, 8 and 4. The total is
        // even, so a word is never split.
        const std::size_t length = std::min(tableBlockBytes, total - at);
        const LinkError error = readBlock16(link, session.identity.stationId, static_cast<std::uint16_t>(t.address + at),
                                            std::span<std::uint8_t>(block.data(), length));
        if (error != LinkError::None) {
            report(host, session, error);
            read.error = error;
            return read;
        }
        for (std::size_t b = 0; b + 1 < length; b += 2) {
            const auto word = static_cast<std::uint16_t>(block[b] | (block[b + 1] << 8));
            // Compared as raw bits before scaling, since the same word would otherwise be taken as
            // the number -32768. The rest of the block is ignored, and the read counts as
            // successful.
            if (word == memory::tableEndMark)
                return read;
            values[read.count++] = scaledFromRaw(static_cast<std::int16_t>(word), t.offset, scale);
        }
    }
    return read;
}

float convertMonitorValue(Link& link, ControllerSession& session, Host& host, std::uint16_t raw, float mode)
{
    // Turns away NaN and sizes an int could not hold, for which the conversion below would be
    // undefined. Smaller modes are cut toward zero, so 1.9 is mode 1.
    if (!(std::fabs(mode) < 1e9f))
        return 0;
    const auto r = static_cast<std::int16_t>(raw);
    switch (static_cast<int>(mode)) {
    case 0:
        if (raw == 0xFFFF)
            return 0;
        // Uses the unsigned word, so periods above 32767 count in full: 50000 gives 15. The floor
        // of 10 limits the result to 75000 and prevents a division by zero.
        return periodCounts / static_cast<float>(std::max<std::uint16_t>(raw, 10));
    case 1: {
        std::array<std::uint8_t, 1> range{};
        // A failed read is reported but does not end the conversion, unlike in mode 2.
        if (const auto error = readBlock16(link, session.identity.stationId, memory::pressureRange, range);
            error != LinkError::None)
            report(host, session, error);
        const int fullScale = (range[0] & 0x02) ? 155 : 310;
        // Integer arithmetic drops the fraction: 1000 at full scale 155 is 155000 / 32768, which
        // gives 4. The product stays near 10 million at most, well within an int.
        return static_cast<float>(r * fullScale / 32768);
    }
    case 2: {
        std::array<std::uint8_t, 2> base{};
        if (const auto error = readBlock16(link, session.identity.stationId, memory::percentBase, base);
            error != LinkError::None) {
            report(host, session, error);
            return 0;
        }
        // The divisor is signed and follows the byte order of the type. A word of 50 against a
        // divisor of 200 gives 5000 / 200 = 25.
        const auto divisor = static_cast<std::int16_t>(readUnsigned(base, 2, bigEndianType(typeOf(session))));
        if (divisor == 0)
            return 0;
        return static_cast<float>(r * 100) / static_cast<float>(divisor);
    }
    default: return 0;
    }
}

std::string paramValueText(const ControllerSession& session, int index, ValueCell cell)
{
    // Tested before the parameter check, so the station id is shown as a character whatever its
    // kind and precision say.
    if (index == session.stationIdParam) {
        char buffer[16];
        // Seven blanks, the character and five blanks fill the 13 columns. A zero byte ends the
        // text early, after the seven blanks.
        std::snprintf(buffer, sizeof buffer, "       %c     ", static_cast<char>(cell.byte(0)));
        return buffer;
    }
    if (!isParam(session, index))
        return {};
    const ParamDescriptor& d = session.params[static_cast<std::size_t>(index)];
    return formatValue(cell, d.precision, d.kind);
}

std::string formatValue(ValueCell cell, int precision, char kind)
{
    // Both conditions are needed: a B, D or W parameter with a precision of 0 or more is shown in
    // decimal.
    if (hexadecimalKind(kind) && precision < 0)
        return hexColumn(cell, precision, true);
    return decimalColumn(cell, precision, kind, false);
}

std::string formatLimit(ValueCell cell, int precision, char kind)
{
    if (hexadecimalKind(kind) && precision < 0)
        return hexColumn(cell, precision, false);
    return decimalColumn(cell, precision, kind, true);
}

float clampToLimits(const ControllerSession& session, float value, int index)
{
    if (!isParam(session, index))
        return value;
    const auto& d = session.params[index];
    // Both comparisons are false for a NaN, so it comes back unchanged.
    if (value > d.maximum)
        return d.maximum;
    if (value < d.minimum)
        return d.minimum;
    return value;
}

}  // namespace kvx
