/*
 * Turns table values into the 16-bit words the controller stores, sends them, and brings what was
 * read back into the session. loadTable writes the scans-per-point cell, the table's words and the
 * loaded mark in that order, and replaces the session's table only when all the table's blocks
 * went through. For the check afterwards, tableLoadSpans builds the same words again, and
 * takeTableReadBack and tableCheckLines work from the differences found. Load and check share
 * tableRawWord and tablePointCount, so a change to either moves both together.
 */
#include "tables/table_transfer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "link/commands.h"
#include "link/host.h"
#include "link/link.h"
#include "link/memory_map.h"
#include "setup/read_back.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr std::size_t blockBytes = 8;

// tableValueFromRaw divides by this, so a zero scale must never reach it.
float effectiveScale(const TableDef& table)
{
    return table.scale == 0 ? 1.0f : table.scale;
}

void report(Host& host, const ControllerSession& session, LinkError error)
{
    host.beep();
    showLinkError(host, session.identity.stationId, error);
}

// Writes `bytes` from `address` in blocks of 8; the last block holds what is
// left. Stops at the first failed block, which is reported.
LinkError writeInBlocks(Link& link, ControllerSession& session, Host& host, std::uint16_t address,
                        std::span<const std::uint8_t> bytes)
{
    // 20 bytes go out as blocks of 8, 8 and 4. An empty span sends nothing and counts as success,
    // which a full table relies on for its empty run of end marks.
    for (std::size_t at = 0; at < bytes.size(); at += blockBytes) {
        const std::size_t length = std::min(blockBytes, bytes.size() - at);
        const LinkError error = writeBlock(link, session.identity.stationId,
                                           static_cast<std::uint16_t>(address + at), bytes.subspan(at, length));
        if (error != LinkError::None) {
            report(host, session, error);
            return error;
        }
    }
    return LinkError::None;
}

// Low byte first: 0x8000 is appended as 0x00, 0x80. wordOf and tableLoadSpans depend on the same
// order.
void appendWord(std::vector<std::uint8_t>& bytes, std::uint16_t word)
{
    bytes.push_back(static_cast<std::uint8_t>(word));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
}

LinkError loadScansPerPoint(Link& link, ControllerSession& session, Host& host)
{
    const int index = scansPerPointIndex(session);
    if (index < 0)
        return LinkError::None;
    const auto at = static_cast<std::size_t>(index);
    ValueCell cell = session.pendingValues[at];
    LinkError error = writeParam(link, session, host, index, cell);
    if (error != LinkError::None)
        return error;
    // Made current before the store in the controller, so a failed store still leaves the session
    // with the value whose write succeeded.
    session.currentValues[at] = cell;
    error = saveInController(link, session, host, index);
    return error;
}

}  // namespace

bool tableConvertible(const TableDef& table)
{
    return table.typeLetter == 'I';
}

int tablePointCount(const TableDef& table)
{
    // Callers cast the result to size_t, where a negative count would turn into an enormous
    // capacity.
    return std::clamp<int>(table.pointCount, 0, static_cast<int>(maxTableValues));
}

float tableValueFromRaw(const TableDef& table, std::int16_t raw)
{
    // The division is done in double and narrowed at the end: raw -100 at scale 100 and offset 5
    // gives 4.0.
    return static_cast<float>(raw / static_cast<double>(effectiveScale(table)) + table.offset);
}

std::uint16_t tableRawWord(const TableDef& table, float value)
{
    // Half away from zero, as every scaled value is written: -1.00 at a scale
    // of 100 must become -100, not -99.
    double x = (static_cast<double>(value) - table.offset) * effectiveScale(table);
    // A NaN would pass through the clamp below, and converting it to an integer is undefined. Word
    // 0 reads back as the table's offset.
    if (std::isnan(x))
        return 0;
    // The cast below cuts towards zero, so half is added on the value's own side first: 2.4
    // becomes 2.9 and then 2, -2.5 becomes -3.0 and then -3.
    x = x < 0 ? x - 0.5 : x + 0.5;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    // Clamped while still a double, because converting a double outside the integer's range is
    // undefined.
    const auto raw = static_cast<std::int32_t>(std::clamp(x, low, high));
    // Values beyond 16 bits wrap and do not saturate: a raw 40000 becomes 0x9C40, which reads back
    // as -25536.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(raw) & 0xFFFFu);
}

int scansPerPointIndex(const ControllerSession& session)
{
    const int index = session.table.scansPerPointParam;
    const int count = std::clamp<int>(session.paramCount, 0, static_cast<int>(maxParams));
    // The callers use any result other than -1 as an array index with no further check.
    return index >= 0 && index < count ? index : -1;
}

int scansPerPoint(const ControllerSession& session)
{
    const int index = scansPerPointIndex(session);
    if (index < 0)
        return 1;
    const ValueCell cell = session.pendingValues[static_cast<std::size_t>(index)];
    if (!holdsFloat(session, index))
        return cell.asInt();
    const float value = cell.asFloat();
    if (!std::isfinite(value))
        return 0;
    // Bounded to fit an int before the cast, which drops the fraction: 2.7 gives 2.
    return static_cast<int>(std::clamp(static_cast<double>(value), -1e9, 1e9));
}

int setScansPerPoint(ControllerSession& session, int value)
{
    const int index = scansPerPointIndex(session);
    if (index < 0)
        return 1;
    const ParamDescriptor& d = session.params[static_cast<std::size_t>(index)];
    // Above the maximum becomes the maximum, then below the minimum the minimum.
    double kept = value;
    // Limits can have fractions, so they are rounded inwards: with a maximum of 10.5 a value of 20
    // becomes 10, and with a minimum of 0.5 a value of 0 becomes 1.
    if (kept > d.maximum)
        kept = std::trunc(d.maximum);
    if (kept < d.minimum)
        kept = std::ceil(d.minimum);
    const int whole = static_cast<int>(std::clamp(kept, -1e9, 1e9));
    ValueCell& cell = session.pendingValues[static_cast<std::size_t>(index)];
    // Stored in the number form the parameter uses, since scansPerPoint picks its reading of the
    // cell by the same holdsFloat test.
    cell = holdsFloat(session, index) ? ValueCell::fromFloat(static_cast<float>(whole)) : ValueCell::fromInt(whole);
    return whole;
}

TableLoad loadTable(Link& link, ControllerSession& session, Host& host, std::span<const float> values)
{
    TableLoad result;
    result.scansPerPoint = loadScansPerPoint(link, session, host);

    const TableDef& table = session.table;
    const auto capacity = static_cast<std::size_t>(tablePointCount(table));
    // Values past the capacity are dropped here, which also keeps the subtraction for the end
    // marks from going below zero.
    values = values.first(std::min(values.size(), capacity));
    std::vector<std::uint8_t> words;
    words.reserve(2 * values.size());
    for (const float value : values)
        appendWord(words, tableRawWord(table, value));
    std::vector<std::uint8_t> endMarks;
    endMarks.reserve(2 * (capacity - values.size()));
    for (std::size_t i = values.size(); i < capacity; ++i)
        appendWord(endMarks, memory::tableEndMark);

    // With a capacity of 10 and 3 values, 6 bytes go to the table's address and 14 bytes of end
    // marks to the address plus 6. The two runs are split into blocks separately, so no block
    // mixes them.
    result.table = writeInBlocks(link, session, host, table.address, words);
    if (result.table == LinkError::None)
        result.table = writeInBlocks(link, session, host, static_cast<std::uint16_t>(table.address + words.size()),
                                     endMarks);
    if (result.table == LinkError::None) {
        // Comes last, so the controller is not signalled after a table that was only partly
        // written.
        const std::array<std::uint8_t, 1> mark{memory::tableLoadedMark};
        result.table = writeInBlocks(link, session, host, memory::tableLoaded, mark);
    }
    // Only the table's result decides: a failed scans-per-point write does not stop the session
    // from taking the new values.
    if (result.table != LinkError::None)
        return result;
    std::copy(values.begin(), values.end(), session.tableValues.begin());
    session.tableValueCount = static_cast<std::int32_t>(values.size());
    return result;
}

namespace {

// The words Load writes: the values, then end marks up to the capacity.
std::vector<std::uint16_t> loadedWords(const TableDef& table, std::span<const float> values)
{
    const auto capacity = static_cast<std::size_t>(tablePointCount(table));
    // Starts as all end marks, so entries without a value need no second pass.
    std::vector<std::uint16_t> words(capacity, memory::tableEndMark);
    for (std::size_t i = 0; i < std::min(values.size(), capacity); ++i)
        words[i] = tableRawWord(table, values[i]);
    return words;
}

std::uint16_t wordOf(const RawValue& raw)
{
    // Bytes 0x64, 0xFF give 0xFF64, which is -156 as a signed entry.
    return static_cast<std::uint16_t>(raw.bytes[0] | (raw.bytes[1] << 8));
}

std::string entryText(const TableDef& table, std::uint16_t word)
{
    // Tested before the conversion, which would otherwise print the mark as the entry -32768.
    if (word == memory::tableEndMark)
        return "end mark";
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.*f", std::clamp(table.decimals, 0, 10),
                  static_cast<double>(tableValueFromRaw(table, static_cast<std::int16_t>(word))));
    return text.data();
}

}  // namespace

std::vector<WrittenSpan> tableLoadSpans(const ControllerSession& session, std::span<const float> values)
{
    std::vector<WrittenSpan> spans;
    if (const int index = scansPerPointIndex(session); index >= 0)
        spans.push_back(parameterSpan(session, index, session.pendingValues[static_cast<std::size_t>(index)]));
    const std::vector<std::uint16_t> words = loadedWords(session.table, values);
    for (std::size_t i = 0; i < words.size(); ++i) {
        WrittenSpan span;
        span.kind = SpanKind::TableEntry;
        span.index = static_cast<int>(i);
        // Two bytes per entry: entry 12 lies 24 bytes after the table's start.
        span.address = static_cast<std::uint16_t>(session.table.address + 2 * i);
        span.sent.size = 2;
        span.sent.bytes[0] = static_cast<std::uint8_t>(words[i]);
        span.sent.bytes[1] = static_cast<std::uint8_t>(words[i] >> 8);
        spans.push_back(span);
    }
    return spans;
}

void takeTableReadBack(ControllerSession& session, std::span<const float> values, const ReadBackResult& result)
{
    // Begins with the words sent and changes only the entries reported as different, so `values`
    // must be the ones that were loaded.
    std::vector<std::uint16_t> words = loadedWords(session.table, values);
    // Parameter differences are passed over, as their index does not count table entries.
    for (const HeldOther& difference : result.differences)
        if (difference.span.kind == SpanKind::TableEntry && difference.span.index >= 0 &&
            static_cast<std::size_t>(difference.span.index) < words.size())
            words[static_cast<std::size_t>(difference.span.index)] = wordOf(difference.held);
    std::size_t count = 0;
    // The values are rebuilt from words even where nothing differed, so they take the controller's
    // rounding: 1.234 at scale 100 and offset 0 becomes 1.23. An end mark in entry 0 leaves the
    // table empty.
    for (; count < words.size() && count < session.tableValues.size() && words[count] != memory::tableEndMark; ++count)
        session.tableValues[count] = tableValueFromRaw(session.table, static_cast<std::int16_t>(words[count]));
    session.tableValueCount = static_cast<std::int32_t>(count);
}

std::vector<std::string> tableCheckLines(const ControllerSession& session, const ReadBackResult& result)
{
    std::vector<std::string> lines = valueCheckLines(session, result);
    for (const HeldOther& difference : result.differences)
        if (difference.span.kind == SpanKind::TableEntry)
            lines.push_back(loadCheckLine("Table entry " + std::to_string(difference.span.index),
                                          entryText(session.table, wordOf(difference.span.sent)),
                                          entryText(session.table, wordOf(difference.held))));
    return lines;
}

}  // namespace kvx
