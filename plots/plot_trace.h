// One plotted variable: a copy of a monitor item of the plot's source (or a
// free controller address with a data type and scaling typed in), where it is
// read from, its Y range, colour and line width; and the window a plot comes
// from, whose groups, selection and clock it uses.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/link_error.h"
#include "setup/monitor_value.h"
#include "setup/session.h"

namespace kvx {

class ShellServices;

constexpr int maxPlotTraces = 6;
// Group and item index of a trace on a free address.
constexpr int freeAddressIndex = -2;

// Which window a plot was opened from; the numbers are the ones the plots use.
enum class PlotSourceKind { MotionData = 1, VoltMeter = 2 };

struct PlotItemRef {
    int group = freeAddressIndex;
    int item = freeAddressIndex;
    bool used() const { return group >= 0 && item >= 0; }
    bool operator==(const PlotItemRef&) const = default;
};
using PlotSelection = std::array<PlotItemRef, maxPlotTraces>;

using MonitorGroups = std::array<MonitorGroup, maxMonitorGroups>;

// What a plot needs of the window that opened it (the motion data page or the
// channel voltmeter).
class PlotSource {
public:
    virtual ~PlotSource() = default;
    virtual PlotSourceKind kind() const = 0;
    // Seconds since the source window opened: the plots' time base.
    virtual double clock() const = 0;
    // The six selection slots, in slot order.
    virtual PlotSelection selection() const = 0;
    // A closing plot gives its trace list back: the slots in trace order, the rest free.
    virtual void takeSelection(const PlotSelection& slots) = 0;
    // The source's groups; the plots write their chosen ranges into the items' range copies.
    virtual MonitorGroups& groups() = 0;
};

struct PlotTrace {
    // A copy of the item; its range copy (rangeMax, rangeMin) is the Y range.
    MonitorItem item;
    int group = freeAddressIndex;
    int itemIndex = freeAddressIndex;
    int length = 0;             // bytes read
    std::int32_t address = 0;   // group address + item offset (or the free address + offset)
    std::uint32_t colour = 0;   // 0x00BBGGRR
    int width = 1;              // line width 1..4
    char station = 'A';
    bool ownStation = false;    // read from `station`, not the session's current station
    // The item and its scaling are the present setup's (or typed in); false
    // for a trace taken from a file until its item is found in the setup.
    bool readable = true;

    bool freeAddress() const { return group == freeAddressIndex; }
    float max() const { return item.rangeMax; }
    float min() const { return item.rangeMin; }
};

constexpr int minLineWidth = 1;
constexpr int maxLineWidth = 4;

// A new plot's colours by trace slot: blue, green, red, magenta, cyan, grey.
std::uint32_t defaultTraceColour(int slot);
// A trace made in the trace dialog: blue, green, red, and magenta for slot 3 and above.
std::uint32_t dialogTraceColour(int slot);

// The number of items of a group that exist (its count, within the array).
int itemCountOf(const MonitorGroup& group, PlotSourceKind kind);
// The item at (group, item) of the groups, or nothing when there is none.
const MonitorItem* itemAt(const MonitorGroups& groups, PlotSourceKind kind, int group, int item);

// A trace of the item at (group, item): the item's copy, length from its data
// type, address = group address + offset, the group's station, width 1. The
// range is the item's range copy; a copy with max <= min becomes 100 .. -100.
PlotTrace traceFromItem(const MonitorGroups& groups, int group, int item, std::uint8_t typeCode);

// A trace's Y range that the axis math can use: max > min, both finite.
bool usableRange(float max, float min);

// The plotted value of a raw reading: "F" scaled (type 7's special
// conversion with k = 0); "L"/"l" 1 when the logical value equals compare,
// else 0; any other item type the raw number, signed for the sign-extended
// data types C and I, unsigned for the others. Never a NaN or an infinity.
float traceValue(const MonitorItem& item, std::uint32_t raw, std::uint8_t typeCode,
                 const MonitorConversion& conversion);

struct TraceReading {
    LinkError error = LinkError::None;
    float value = 0;
};

// Reads a trace's bytes from its own station or the session's current one and
// converts them. `wide`: the source reads its blocks with the wide command (the
// channel voltmeter); addresses above 16 bits are always read that way.
TraceReading readTrace(ShellServices& shell, const PlotTrace& trace, bool wide);

// Text without its leading and trailing blanks and tabs.
std::string_view trimBlanks(std::string_view text);
// The label as the plots show it in texts: leading and trailing blanks removed.
std::string trimmedLabel(std::string_view label);

}  // namespace kvx
