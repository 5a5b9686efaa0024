/*
 * Turns a 32-bit value into the text of an edit and back. Formatting first cuts the value to its
 * size, then prints it; parsing ignores the size and keeps up to 32 bits, so cutting is left to
 * the formatter. The two functions share no state.
 */
#include "memtools/block_value.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kvx {

namespace {

constexpr std::size_t valueTextLimit = 32;

std::uint32_t lowBytes(std::uint32_t value, int size)
{
    // Size 4 is returned as it is because shifting a 32-bit number by 32 is undefined. Size 2
    // gives the mask FFFF.
    return size >= 4 ? value : value & ((std::uint32_t(1) << (8 * size)) - 1);
}

std::string printed(const char* format, unsigned long value)
{
    char text[24] = {};
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::string formatBlockValue(std::uint32_t value, int size, BlockValueFormat format)
{
    // Any size but 2 and 4 counts as one byte.
    size = size == 2 || size == 4 ? size : 1;
    const std::uint32_t shown = lowBytes(value, size);
    switch (format) {
    case BlockValueFormat::Hex:
        return printed(size == 1 ? "%2.2lX" : size == 2 ? "%4.4lX" : "%8.8lX", shown);
    case BlockValueFormat::Dec:
        // FFFFFFFF shows as -1, while the single byte FF shows as 255.
        if (size == 4)
            return std::to_string(static_cast<std::int32_t>(shown));
        return std::to_string(shown);
    case BlockValueFormat::Bin: {
        std::string digits;
        for (int bit = 8 * size - 1; bit >= 0; --bit)
            digits += (shown >> bit) & 1 ? '1' : '0';
        return digits;
    }
    }
    return {};
}

std::uint32_t parseBlockValue(std::string_view text, BlockValueFormat format)
{
    // The cut comes before the trim, so leading blanks use up some of the 32 characters.
    std::string upper(trimmed(text.substr(0, valueTextLimit)));
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    std::uint32_t value = 0;
    for (const char c : upper) {
        switch (format) {
        case BlockValueFormat::Hex:
            // "1G2" gives hexadecimal 12; a ninth digit pushes the first one out at the top.
            if (c >= '0' && c <= '9')
                value = value * 16 + static_cast<std::uint32_t>(c - '0');
            else if (c >= 'A' && c <= 'F')
                value = value * 16 + static_cast<std::uint32_t>(c - 'A' + 10);
            break;
        case BlockValueFormat::Dec:
            if (c >= '0' && c <= '9')
                value = value * 10 + static_cast<std::uint32_t>(c - '0');
            break;
        case BlockValueFormat::Bin: value = (value << 1) | (c == '1' ? 1 : 0); break;
        }
    }
    // Two's complement: "-1" is parsed as 1 and becomes FFFFFFFF.
    if (format == BlockValueFormat::Dec && upper.starts_with('-'))
        value = ~value + 1;
    return value;
}

}  // namespace kvx
