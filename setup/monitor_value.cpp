#include "setup/monitor_value.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "link/controller_types.h"
#include "setup/printf_format.h"
#include "setup/text_file.h"

namespace kvx {

std::optional<std::uint32_t> decodeMonitorRaw(const MonitorItem& item, std::span<const std::uint8_t> block,
                                              std::size_t validLength, std::uint8_t typeCode)
{
    const std::size_t size = std::min<std::size_t>(kindSize(item.dataType, typeCode), 4);
    const std::size_t limit = std::min({validLength, block.size(), monitorBlockSize});
    if (item.offset < 0 || static_cast<std::size_t>(item.offset) + size > limit)
        return std::nullopt;
    const std::uint8_t* bytes = block.data() + item.offset;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= std::uint32_t(bytes[i]) << (8 * i);
    const bool big = bigEndianType(typeCode);
    switch (item.dataType) {
    case 'C':
        value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(value & 0xFF)));
        break;
    case 'I': {
        const std::uint16_t word =
            big ? static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]) : static_cast<std::uint16_t>(value);
        value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(word)));
        break;
    }
    case 'L':
        if (big) {
            value = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
                    bytes[3];
        } else if ((value & 0xFFFF) < 0x1000) {
            value &= 0xFFFF;
        } else if ((value & 0xFFFF) > 0xF000) {
            value |= 0xFFFF0000u;
        }
        break;
    default:
        break;
    }
    return value;
}

bool showsValue(const MonitorItem& item)
{
    switch (item.itemType) {
    case 'F': case 'H': case 'I': case 'L': case 'l':
        return true;
    default:
        return false;
    }
}

bool isLogical(const MonitorItem& item)
{
    return item.itemType == 'L' || item.itemType == 'l';
}

double scaledMonitorValue(const MonitorItem& item, std::uint32_t raw, std::uint8_t typeCode,
                          const MonitorConversion& conversion)
{
    if (typeCode == typeCodeYat && item.k == 0)
        return conversion ? conversion(static_cast<std::uint16_t>(raw), item.zero) : 0.0;
    return (static_cast<double>(static_cast<std::int32_t>(raw)) - item.zero) * item.k + item.add;
}

std::uint32_t logicalMonitorValue(const MonitorItem& item, std::uint32_t raw)
{
    if (item.itemType == 'l')
        return (raw > 19999 ? 1u : 0u) & item.mask;
    return raw & item.mask;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

std::string formatMonitorFloat(std::string_view format, double value)
{
    const auto fmt = checkedPrintfFormat(format, FormatKind::Float, decltype(MonitorItem::format)::capacity);
    if (!fmt)
        return {};
    std::array<char, maxMonitorText + 1> text{};
    CLocaleScope cLocale;
    std::snprintf(text.data(), text.size(), fmt->c_str(), value);
    return text.data();
}

std::string formatMonitorInt(std::string_view format, int value)
{
    const auto fmt = checkedPrintfFormat(format, FormatKind::Integer, decltype(MonitorItem::format)::capacity);
    if (!fmt)
        return {};
    std::array<char, maxMonitorText + 1> text{};
    CLocaleScope cLocale;
    std::snprintf(text.data(), text.size(), fmt->c_str(), value);
    return text.data();
}

#pragma GCC diagnostic pop

std::optional<MonitorShown> showMonitorValue(const MonitorItem& item, std::uint32_t raw, std::uint8_t typeCode,
                                             const MonitorConversion& conversion)
{
    switch (item.itemType) {
    case 'F':
        return MonitorShown{raw, formatMonitorFloat(item.format.view(),
                                                    scaledMonitorValue(item, raw, typeCode, conversion))};
    case 'H':
    case 'I':
        return MonitorShown{raw, formatMonitorInt(item.format.view(), static_cast<int>(raw))};
    case 'L':
    case 'l': {
        const std::uint32_t value = logicalMonitorValue(item, raw);
        return MonitorShown{value, value == item.compare ? item.textEqual.str() : item.textNotEqual.str()};
    }
    default:
        return std::nullopt;
    }
}

bool labelledForLog(const MonitorItem& item)
{
    return !item.label.empty() && item.label.view().find(':') != std::string_view::npos;
}

}  // namespace kvx
