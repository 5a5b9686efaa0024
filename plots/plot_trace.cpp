/*
 * Turns monitor items into plot traces and reads their present values from the controller. A trace
 * starts as a copy of an item, made once the group and item indices are known to be good; from
 * then on it carries its own address, length, station and range. Each reading goes from raw bytes
 * through the monitor decoder to a float the plot can draw, or comes back with the link error.
 * Colour choice, range checks and label trimming stand beside this path and touch no shared state.
 */
#include "plots/plot_trace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "link/commands.h"
#include "link/link.h"
#include "services/shell_services.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr std::array<std::uint32_t, maxPlotTraces> creationColours = {
    0x00FF0000u,  // blue
    0x0000FF00u,  // green
    0x000000FFu,  // red
    0x00FF00FFu,  // magenta
    0x00FFFF00u,  // cyan
    0x00808080u,  // grey
};

constexpr float fallbackMax = 100.0f;
constexpr float fallbackMin = -100.0f;

// NaN and infinities become 0. A finite double beyond float's range is limited first, because
// converting it directly would be undefined: 1e39 becomes about 3.4e38.
float finiteOrZero(double value)
{
    if (!std::isfinite(value))
        return 0.0f;
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -largest, largest));
}

}  // namespace

std::uint32_t defaultTraceColour(int slot)
{
    return creationColours[static_cast<std::size_t>(std::clamp(slot, 0, maxPlotTraces - 1))];
}

// Slots past 3 stay at magenta, so slot 5 gives 0x00FF00FF here but grey in defaultTraceColour.
std::uint32_t dialogTraceColour(int slot)
{
    return creationColours[static_cast<std::size_t>(std::clamp(slot, 0, 3))];
}

// The stored count is not relied on: a negative one gives 0 and one above the source kind's limit
// gives that limit, so loops over the result stay within that limit.
int itemCountOf(const MonitorGroup& group, PlotSourceKind kind)
{
    const auto limit = kind == PlotSourceKind::VoltMeter ? maxVoltmeterItems : maxMotionItems;
    return std::clamp<int>(group.itemCount, 0, static_cast<int>(limit));
}

// The result points into `groups` and lasts only as long as they do.
const MonitorItem* itemAt(const MonitorGroups& groups, PlotSourceKind kind, int group, int item)
{
    if (group < 0 || group >= static_cast<int>(groups.size()))
        return nullptr;
    const MonitorGroup& g = groups[static_cast<std::size_t>(group)];
    if (item < 0 || item >= itemCountOf(g, kind))
        return nullptr;
    return &g.items[static_cast<std::size_t>(item)];
}

bool usableRange(float max, float min)
{
    return std::isfinite(max) && std::isfinite(min) && max > min;
}

// Neither index is checked here, so the caller must have made sure that the item exists, for
// instance with itemAt.
PlotTrace traceFromItem(const MonitorGroups& groups, int group, int item, std::uint8_t typeCode)
{
    const MonitorGroup& g = groups[static_cast<std::size_t>(group)];
    PlotTrace trace;
    trace.item = g.items[static_cast<std::size_t>(item)];
    trace.group = group;
    trace.itemIndex = item;
    trace.length = static_cast<int>(kindSize(trace.item.dataType, typeCode));
    trace.address = g.address + trace.item.offset;
    trace.station = g.station;
    trace.ownStation = g.ownStation;
    trace.width = minLineWidth;
    // Only the trace's copy is changed; the group's item keeps its range. A range of 0 to 0 fails
    // the test, since max must be strictly greater, and becomes 100 to -100.
    if (!usableRange(trace.item.rangeMax, trace.item.rangeMin)) {
        trace.item.rangeMax = fallbackMax;
        trace.item.rangeMin = fallbackMin;
    }
    return trace;
}

float traceValue(const MonitorItem& item, std::uint32_t raw, std::uint8_t typeCode,
                 const MonitorConversion& conversion)
{
    switch (item.itemType) {
    case 'F':
        return finiteOrZero(scaledMonitorValue(item, raw, typeCode, conversion));
    case 'L':
    case 'l':
        return logicalMonitorValue(item, raw) == item.compare ? 1.0f : 0.0f;
    default:
        // The decoding sign-extends C and I: read them back as signed numbers.
        if (item.dataType == 'C' || item.dataType == 'I')
            return static_cast<float>(static_cast<std::int32_t>(raw));
        return static_cast<float>(raw);
    }
}

TraceReading readTrace(ShellServices& shell, const PlotTrace& trace, bool wide)
{
    ControllerSession& session = shell.session();
    const char from = trace.ownStation ? trace.station : session.identity.stationId;
    std::array<std::uint8_t, monitorBlockSize> block{};
    // The length is limited to 1 to 8 bytes whatever the trace holds, so the read is never empty.
    const std::size_t length = static_cast<std::size_t>(std::clamp(trace.length, 1, 8));
    const std::span<std::uint8_t> destination(block.data(), length);
    const auto address = static_cast<std::uint32_t>(trace.address);
    // The short command carries a 16-bit address. 0xFFFF still fits; 0x10000 would be cut to 0, so
    // it goes by the wide read.
    const LinkError error = wide || address > 0xFFFF
                                ? readBlock(shell.link(), from, address, destination)
                                : readBlock16(shell.link(), from, static_cast<std::uint16_t>(address), destination);
    if (error != LinkError::None)
        return {error, 0.0f};
    // The bytes read start at the value: decode them as an item at offset 0.
    MonitorItem atStart = trace.item;
    // With its own offset kept, an item at offset 6 would be decoded from byte 6 of the block,
    // although its value was read into byte 0.
    atStart.offset = 0;
    const std::uint8_t typeCode = session.identity.typeCode;
    const auto raw = decodeMonitorRaw(atStart, block, length, typeCode);
    const MonitorConversion conversion = [&shell](std::uint16_t word, float mode) {
        return convertMonitorValue(shell.link(), shell.session(), shell.host(), word, mode);
    };
    // Bytes that cannot be decoded give 0 with no error, so a caller cannot tell them from a true
    // 0.
    return {LinkError::None, raw ? traceValue(trace.item, *raw, typeCode, conversion) : 0.0f};
}

std::string_view trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    // Text of blanks alone must leave here, since substr throws when it starts at npos.
    if (first == std::string_view::npos)
        return {};
    // For "  ab " the first and last kept characters are at 2 and 3, so the length is 3 - 2 + 1 =
    // 2. The result is a view into the caller's text.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string trimmedLabel(std::string_view label)
{
    return std::string(trimBlanks(label));
}

}  // namespace kvx
