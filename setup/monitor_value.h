// The value decoding the live monitor screens and the plots share: an item's bytes in its
// group's block become a number (byte order by controller type, the 16-bit
// "L" rule), and the number becomes the text the screen shows through the
// item's format, bounded to 19 characters.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "setup/session.h"

namespace kvx {

// The longest formatted value shown.
constexpr std::size_t maxMonitorText = 19;

// Type 7's special conversion of a raw word with the mode an item's `zero`
// gives (convertMonitorValue over the link); the screens pass it in.
using MonitorConversion = std::function<float(std::uint16_t raw, float mode)>;

// The item's raw value: up to 4 bytes at its offset (the data type's size),
// decoded by data type and controller type. Nothing when the bytes lie
// outside the block's valid part (`validLength`) or beyond 64 bytes.
std::optional<std::uint32_t> decodeMonitorRaw(const MonitorItem& item, std::span<const std::uint8_t> block,
                                              std::size_t validLength, std::uint8_t typeCode);

// Whether the item shows a value: F, H, I, L or l.
bool showsValue(const MonitorItem& item);
bool isLogical(const MonitorItem& item);

// An "F" item's value: (signed raw - zero) x k + add; on type 7 with k = 0
// the special conversion with the mode given by zero (0 without one).
double scaledMonitorValue(const MonitorItem& item, std::uint32_t raw, std::uint8_t typeCode,
                          const MonitorConversion& conversion);
// A logical item's value: "L" raw AND mask; "l" (raw > 19999 ? 1 : 0) AND mask.
std::uint32_t logicalMonitorValue(const MonitorItem& item, std::uint32_t raw);

// The number through the format, at most 19 characters; empty when the format
// is not safe (checkedPrintfFormat). Always with "." as the decimal point.
std::string formatMonitorFloat(std::string_view format, double value);
std::string formatMonitorInt(std::string_view format, int value);

// What a screen shows for an item: `key` is the value its change test uses
// (the raw value, or the logical value), `text` the text (empty: nothing).
struct MonitorShown {
    std::uint32_t key = 0;
    std::string text;
};
// Nothing for an item that shows no value.
std::optional<MonitorShown> showMonitorValue(const MonitorItem& item, std::uint32_t raw, std::uint8_t typeCode,
                                             const MonitorConversion& conversion);

// A label that takes part in focus lists and logs: not empty and with a ':'.
bool labelledForLog(const MonitorItem& item);

}  // namespace kvx
