/*
 * Turns a list of written spans into block reads and compares the raw bytes. expectedSpans settles
 * what each address should hold after overlapping writes, readBackBlocks groups spans into reads,
 * readBlocks fetches them and heldAt cuts each span's bytes out again. checkLoad and checkStore
 * wrap readBack and share the session's unstoredLoads: a load adds its spans there, and a store
 * check that could read everything empties the list. readParameters takes the same block path
 * without comparing. The functions at the end word the differences for the check box.
 */
#include "setup/read_back.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <unordered_map>

#include "link/commands.h"
#include "link/host.h"
#include "link/identify.h"
#include "link/link.h"
#include "setup/session.h"
#include "setup/values.h"

namespace kvx {

namespace {

// Ends of the two address ranges, one past the last address; 64-bit, because 2^32 does not fit in
// 32 bits.
constexpr std::uint64_t shortReach = 0x10000;
constexpr std::uint64_t wideReach = std::uint64_t(1) << 32;

std::uint64_t reachOf(AddressForm form)
{
    return form == AddressForm::Short ? shortReach : wideReach;
}

// The end is summed in 64 bits, so a wide span near FFFFFFFF cannot wrap round and pass. A short
// span of 2 bytes at FFFE ends at 10000 and passes; at FFFF it ends at 10001 and is left out. The
// size limit keeps the byte loops inside the 8-byte array.
bool readable(const WrittenSpan& span)
{
    return span.sent.size >= 1 && span.sent.size <= span.sent.bytes.size() &&
           std::uint64_t(span.address) + span.sent.size <= reachOf(span.form);
}

// Form comes first, so that spans of one form lie together and only neighbours need to be tried
// for joining.
bool before(const WrittenSpan& a, const WrittenSpan& b)
{
    return a.form != b.form ? a.form < b.form : a.address < b.address;
}

// Addresses of readable spans stay below 2^32, so the form at bit 40 cannot collide with them: one
// address in two forms counts as two bytes.
std::uint64_t byteKey(AddressForm form, std::uint64_t address)
{
    return (std::uint64_t(form) << 40) | address;
}

// A span as the controller should hold it once every span is written: the
// bytes it sent with what later spans sent over them, and which of its bytes
// are its own (no later span wrote them).
struct ExpectedSpan {
    WrittenSpan span;
    std::uint8_t own = 0;  // bit b: byte b
};

// The spans that still own a byte, in their order.
std::vector<ExpectedSpan> expectedSpans(std::span<const WrittenSpan> spans)
{
    struct LastWrite {
        std::size_t span;
        std::uint8_t byte;
    };
    // Spans are walked in the order given, so a later write replaces an earlier one; the list must
    // be in write order.
    std::unordered_map<std::uint64_t, LastWrite> last;
    for (std::size_t i = 0; i < spans.size(); ++i)
        if (readable(spans[i]))
            for (std::size_t b = 0; b < spans[i].sent.size; ++b)
                last[byteKey(spans[i].form, std::uint64_t(spans[i].address) + b)] = {i, spans[i].sent.bytes[b]};
    std::vector<ExpectedSpan> expected;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (!readable(spans[i]))
            continue;
        ExpectedSpan e{spans[i]};
        // With 4 bytes sent to 100 and then 2 bytes to 102, the first span takes its bytes 2 and 3
        // from the second and keeps own = 0011 binary. Had the second covered all four, own would
        // be 0 and the first would drop out.
        for (std::size_t b = 0; b < e.span.sent.size; ++b) {
            const LastWrite& write = last[byteKey(e.span.form, std::uint64_t(e.span.address) + b)];
            e.span.sent.bytes[b] = write.byte;
            if (write.span == i)
                e.own = static_cast<std::uint8_t>(e.own | (1u << b));
        }
        if (e.own != 0)
            expected.push_back(e);
    }
    return expected;
}

// Bytes a later span wrote are skipped because that span compares them itself.
bool ownBytesDiffer(const ExpectedSpan& e, const RawValue& held)
{
    for (std::size_t b = 0; b < e.span.sent.size; ++b)
        if (((e.own >> b) & 1u) && held.bytes[b] != e.span.sent.bytes[b])
            return true;
    return false;
}

void report(Host& host, char station, LinkError error)
{
    host.beep();
    showLinkError(host, station, error);
}

LinkError readBlockFrom(Link& link, char station, const ReadBackBlock& block, std::span<std::uint8_t> destination)
{
    return block.form == AddressForm::Short
               ? readBlock16(link, station, static_cast<std::uint16_t>(block.address), destination)
               : readBlock(link, station, block.address, destination);
}

// A block read and the bytes it gave.
struct ReadBytes {
    ReadBackBlock block;
    std::vector<std::uint8_t> bytes;
};

// Reads every block from `station`; stops at the first failure, which is reported.
LinkError readBlocks(Link& link, Host& host, char station, const std::vector<ReadBackBlock>& blocks,
                     std::vector<ReadBytes>& read)
{
    // Blocks fetched before a failure stay in `read`; both callers return on the error and drop
    // them.
    for (const ReadBackBlock& block : blocks) {
        ReadBytes bytes{block, std::vector<std::uint8_t>(block.count)};
        if (const LinkError error = readBlockFrom(link, station, block, bytes.bytes); error != LinkError::None) {
            report(host, station, error);
            return error;
        }
        read.push_back(std::move(bytes));
    }
    return LinkError::None;
}

// The bytes that were read at a span's place (blocks in address order, as
// readBackBlocks gives them).
RawValue heldAt(const std::vector<ReadBytes>& read, const WrittenSpan& span)
{
    // readBackBlocks joins spans but never splits one, so a readable span lies whole within one
    // block and one search is enough. If no block covers the span, the result is zero bytes at its
    // size.
    RawValue held;
    held.size = span.sent.size;
    const auto block = std::find_if(read.begin(), read.end(), [&](const ReadBytes& r) {
        return r.block.form == span.form && r.block.address <= span.address &&
               std::uint64_t(span.address) + span.sent.size <= std::uint64_t(r.block.address) + r.block.count;
    });
    if (block != read.end())
        std::copy_n(block->bytes.begin() + (span.address - block->block.address), held.size, held.bytes.begin());
    return held;
}

// The spans read: every parameter of the setup, at its kind's size.
std::vector<WrittenSpan> parameterPlaces(const ControllerSession& session)
{
    std::vector<WrittenSpan> spans;
    const int count = std::clamp<int>(session.paramCount, 0, static_cast<int>(maxParams));
    for (int i = 0; i < count; ++i) {
        WrittenSpan span;
        span.index = i;
        span.address = paramAddress(session, i);
        // Only the size of `sent` matters here; its bytes stay zero and are not compared.
        span.sent.size = kindSize(session.params[static_cast<std::size_t>(i)].kind, session.identity.typeCode);
        spans.push_back(span);
    }
    return spans;
}

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    // Blank text returns here, since substr with npos as its start would throw.
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool sameController(const ControllerSession& session)
{
    return session.unstoredLoads.station == session.identity.stationId &&
           session.unstoredLoads.identityWord == session.identityWord();
}

}  // namespace

std::vector<ReadBackBlock> readBackBlocks(std::span<const WrittenSpan> spans)
{
    std::vector<const WrittenSpan*> sorted;
    for (const WrittenSpan& span : spans)
        if (readable(span))
            sorted.push_back(&span);
    std::sort(sorted.begin(), sorted.end(), [](const WrittenSpan* a, const WrittenSpan* b) { return before(*a, *b); });
    std::vector<ReadBackBlock> blocks;
    for (const WrittenSpan* span : sorted) {
        const std::uint64_t end = std::uint64_t(span->address) + span->sent.size;
        if (!blocks.empty()) {
            ReadBackBlock& last = blocks.back();
            const std::uint64_t lastEnd = std::uint64_t(last.address) + last.count;
            // The first test also guards the unsigned subtraction, which would wrap for an
            // overlapping span. With the last block ending at 8102, a span at 810B leaves a gap of
            // 9 and is read along; one at 810C leaves 10 and starts a new block.
            const bool near = span->address <= lastEnd || span->address - lastEnd <= readBackGapLimit;
            // The form is tested before the length: between two forms the addresses are not in
            // order, and the subtraction could wrap.
            if (last.form == span->form && near && end - last.address <= readBackBlockLimit) {
                // A span may lie wholly inside the block already; taking the larger end keeps the
                // count from shrinking.
                last.count = static_cast<std::size_t>(std::max(lastEnd, end) - last.address);
                continue;
            }
        }
        blocks.push_back({span->address, span->sent.size, span->form});
    }
    return blocks;
}

ReadBackResult readBack(Link& link, ControllerSession& session, Host& host, std::span<const WrittenSpan> spans)
{
    ReadBackResult result;
    const std::vector<ExpectedSpan> expected = expectedSpans(spans);
    std::vector<WrittenSpan> checked;
    checked.reserve(expected.size());
    for (const ExpectedSpan& e : expected)
        checked.push_back(e.span);
    // Its destructor restores the polling state on the failure return as well.
    const PollingHold hold(session);
    std::vector<ReadBytes> read;
    result.error = readBlocks(link, host, session.identity.stationId, readBackBlocks(checked), read);
    // A failed result carries no differences, so takeReadBack can be given it untested.
    if (result.failed())
        return result;
    // e.span goes out with its expected bytes, later writes included; valueCheckLines shows these
    // as the loaded value.
    for (const ExpectedSpan& e : expected)
        if (RawValue held = heldAt(read, e.span); ownBytesDiffer(e, held))
            result.differences.push_back({e.span, held});
    return result;
}

// Other kinds, and a cell index without a place in a table, give a zero cell, so the caller must
// check the kind before using the value.
ValueCell spanValue(const ControllerSession& session, const WrittenSpan& span, std::span<const std::uint8_t> raw)
{
    if (span.kind == SpanKind::Parameter)
        return rawToValue(session, span.index, raw);
    if (span.kind == SpanKind::TableCell)
        if (const auto place = tableCellPlace(session, span.index))
            return tableCellValue(session, *place, raw);
    return {};
}

void takeReadBack(ControllerSession& session, const ReadBackResult& result)
{
    for (const HeldOther& difference : result.differences) {
        const WrittenSpan& span = difference.span;
        const bool valueCell = span.kind == SpanKind::Parameter || span.kind == SpanKind::TableCell;
        // Table cells lie in currentValues behind the parameters, so one index range and one
        // bounds check serve both kinds.
        if (valueCell && span.index >= 0 && span.index < static_cast<int>(maxParams))
            session.currentValues[static_cast<std::size_t>(span.index)] =
                spanValue(session, span, difference.held.view());
    }
}

void noteUnstoredLoad(ControllerSession& session, std::span<const WrittenSpan> spans)
{
    UnstoredLoads& unstored = session.unstoredLoads;
    if (!sameController(session)) {
        unstored.spans.clear();
        unstored.station = session.identity.stationId;
        unstored.identityWord = session.identityWord();
    }
    // Older spans go first so that expectedSpans lets the new load win. The session's list is
    // emptied before the new spans are copied, so `spans` must not be a view of that list.
    std::vector<WrittenSpan> all = std::move(unstored.spans);
    all.insert(all.end(), spans.begin(), spans.end());
    unstored.spans.clear();
    for (const ExpectedSpan& e : expectedSpans(all))
        unstored.spans.push_back(e.span);
}

std::vector<WrittenSpan> unstoredLoadsOf(const ControllerSession& session)
{
    return sameController(session) ? session.unstoredLoads.spans : std::vector<WrittenSpan>{};
}

ReadBackResult checkLoad(Link& link, ControllerSession& session, Host& host, std::span<const WrittenSpan> spans)
{
    ReadBackResult result = readBack(link, session, host, spans);
    takeReadBack(session, result);
    // Noted even when the read failed: the load itself went through, and checkStore can still
    // compare it later.
    noteUnstoredLoad(session, spans);
    ++session.unstoredLoads.readBacks;
    return result;
}

ReadBackResult checkStore(Link& link, ControllerSession& session, Host& host)
{
    const std::vector<WrittenSpan> spans = unstoredLoadsOf(session);
    ReadBackResult result = readBack(link, session, host, spans);
    takeReadBack(session, result);
    ++session.unstoredLoads.readBacks;
    // After a failed read the list stays, so the check can be repeated.
    if (!result.failed())
        session.unstoredLoads.spans.clear();
    return result;
}

LinkError readParameters(Link& link, ControllerSession& session, Host& host, char station,
                         std::span<ValueCell> values)
{
    const std::vector<WrittenSpan> places = parameterPlaces(session);
    // Checked before any traffic, as the loop below indexes `values` by parameter.
    if (values.size() < places.size())
        return LinkError::EmptyRequest;
    const PollingHold hold(session);
    std::vector<ReadBytes> read;
    if (const LinkError error = readBlocks(link, host, station, readBackBlocks(places), read); error != LinkError::None)
        return error;
    // Cells are written only once every block has arrived; on a failure the caller's keep their
    // contents. Decoding uses this session's descriptors, so the values make sense only for a
    // station with the same setup, which identifyStation can tell.
    for (const WrittenSpan& place : places)
        values[static_cast<std::size_t>(place.index)] = rawToValue(session, place.index, heldAt(read, place).view());
    return LinkError::None;
}

StationSetup identifyStation(Link& link, ControllerSession& session, char station)
{
    // Identification leaves the version it read in the session's identity.
    const std::int32_t version = session.identity.firmwareVersion;
    StationSetup setup;
    setup.error = identifyController(link, station, setup.record);
    // Must come before the comparison: `own` refers to the session's identity, and with the probed
    // station's version still in it that version would be compared with itself.
    session.identity.firmwareVersion = version;
    const SessionIdentity& own = session.identity;
    setup.same = setup.error == LinkError::None && setup.record.typeCode == own.typeCode &&
                 setup.record.typeLetter == own.typeLetter && setup.record.esNumber == own.esNumber &&
                 versionNumber(setup.record.version) == own.firmwareVersion;
    return setup;
}

std::string setupName(const DeviceIdentity& record)
{
    // The number counts hundredths: 107 prints as v1.07, with %02d keeping the leading zero.
    // snprintf cuts the text at 63 characters.
    const std::int32_t version = versionNumber(record.version);
    char text[64];
    std::snprintf(text, sizeof text, "%s-%c ES %u v%d.%02d", typeName(record.typeCode).c_str(),
                  record.typeLetter ? record.typeLetter : '?', static_cast<unsigned>(record.esNumber), version / 100,
                  version % 100);
    return text;
}

std::string loadCheckLine(std::string_view name, std::string_view loaded, std::string_view held)
{
    return trimmed(name) + ": loaded " + trimmed(loaded) + ", read back " + trimmed(held);
}

std::vector<std::string> valueCheckLines(const ControllerSession& session, const ReadBackResult& result,
                                         std::span<const int> listedElsewhere)
{
    std::vector<std::string> lines;
    for (const HeldOther& difference : result.differences) {
        const WrittenSpan& span = difference.span;
        const ValueCell loaded = spanValue(session, span, span.sent.view());
        const ValueCell held = spanValue(session, span, difference.held.view());
        if (span.kind == SpanKind::Parameter) {
            if (std::find(listedElsewhere.begin(), listedElsewhere.end(), span.index) != listedElsewhere.end())
                continue;
            lines.push_back(loadCheckLine(session.params[static_cast<std::size_t>(span.index)].name.view(),
                                          paramValueText(session, span.index, loaded),
                                          paramValueText(session, span.index, held)));
        } else if (span.kind == SpanKind::TableCell) {
            const auto place = tableCellPlace(session, span.index);
            if (!place)
                continue;
            // Columns 0 and 1 belong to table V, 2 and 3 to the other, so column 1 of the other is
            // 2 + 1 = 3. Entries count from 0, the steps shown from 1.
            const TableColumnDef& column = session.tableColumns[(place->table == 'V' ? 0 : 2) + place->column];
            const std::string name = std::string(place->table == 'V' ? "Velocity" : "Pressure") + " Table Step " +
                                     std::to_string(place->entry + 1) + " " + trimmed(column.name.view());
            lines.push_back(loadCheckLine(name, formatValue(loaded, column.precision, 'I'),
                                          formatValue(held, column.precision, 'I')));
        }
    }
    return lines;
}

std::string loadCheckText(std::span<const std::string> lines)
{
    std::string text(loadCheckHeading);
    // With 23 lines, 20 are listed and "and 3 more" follows; with exactly 20 the closing line is
    // left out.
    const std::size_t shown = std::min(lines.size(), loadCheckLineLimit);
    for (std::size_t i = 0; i < shown; ++i)
        text += "\n" + lines[i];
    if (lines.size() > shown)
        text += "\nand " + std::to_string(lines.size() - shown) + " more";
    return text;
}

}  // namespace kvx
