/*
 * Turns the source's monitor groups into the lists the dialogs offer, and typed text into the
 * fields of a trace and back. Both lists keep each item's group and index beside its text, so a
 * choice leads back to the item. freeAddressFields and applyFreeAddress are a pair: one writes a
 * trace as text, the other reads that text with the parsers here. The parsers do not fail on bad
 * text but give 0, except parseHexAddress, which gives nothing so that a dialog can ask again.
 */
#include "plots/trace_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "plots/plot_axis.h"

namespace kvx {

namespace {

constexpr std::size_t triggerEntryWidth = 40;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits (after blanks and an optional 0x) into 32 bits, as scanf's %X: nothing without a digit.
std::optional<std::uint32_t> hexDigits(std::string_view text)
{
    text = trimBlanks(text);
    // The prefix goes only when a digit follows it. A bare "0x" is read as the digit 0, with the x
    // ending the number.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigit(text[2]) >= 0)
        text.remove_prefix(2);
    std::uint32_t value = 0;
    bool any = false;
    for (const char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            break;
        // Digits past the eighth push the first ones out at the top: 123456789 gives 0x23456789.
        value = value << 4 | static_cast<std::uint32_t>(digit);
        any = true;
    }
    return any ? std::optional<std::uint32_t>(value) : std::nullopt;
}

}  // namespace

std::vector<TraceCandidate> traceCandidates(const MonitorGroups& groups, PlotSourceKind kind,
                                            const std::vector<std::string>& shown)
{
    std::vector<TraceCandidate> out;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g)
        for (int i = 0; i < itemCountOf(groups[static_cast<std::size_t>(g)], kind); ++i) {
            const MonitorItem& item = groups[static_cast<std::size_t>(g)].items[static_cast<std::size_t>(i)];
            // The whole label is compared, blanks included, so `shown` must hold labels as the
            // items have them.
            if (!labelledForLog(item) ||
                std::find(shown.begin(), shown.end(), item.label.view()) != shown.end())
                continue;
            const auto [max, min] = startingRange(item);
            out.push_back({g, i, item.label.str(), max, min});
        }
    return out;
}

std::vector<TraceCandidate> triggerCandidates(const MonitorGroups& groups, PlotSourceKind kind)
{
    std::vector<TraceCandidate> out;
    std::vector<std::string> seen;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g)
        for (int i = 0; i < itemCountOf(groups[static_cast<std::size_t>(g)], kind); ++i) {
            const MonitorItem& item = groups[static_cast<std::size_t>(g)].items[static_cast<std::size_t>(i)];
            // Labels are compared before trimming, and the first item in group order stands for
            // all that share its label.
            if (!labelledForLog(item) ||
                std::find(seen.begin(), seen.end(), item.label.view()) != seen.end())
                continue;
            seen.push_back(item.label.str());
            std::string text = trimmedLabel(item.label.view());
            if (kind == PlotSourceKind::MotionData && text.size() < triggerEntryWidth)
                text.resize(triggerEntryWidth, ' ');
            // The range keeps its defaults of 100 and -100; the item's own range is not looked up
            // here.
            out.push_back({g, i, text});
        }
    return out;
}

int wordTypeIndex(char dataType)
{
    for (std::size_t i = 0; i < wordTypes.size(); ++i)
        if (wordTypes[i].dataType == dataType)
            return static_cast<int>(i);
    return 3;
}

std::optional<std::uint16_t> parseHexAddress(std::string_view text)
{
    const auto value = hexDigits(text);
    if (!value)
        return std::nullopt;
    // Keeps the low 16 bits: 12345 gives 0x2345.
    return static_cast<std::uint16_t>(*value & 0xFFFFu);
}

std::uint32_t parseHexWord(std::string_view text)
{
    return hexDigits(text).value_or(0);
}

float parseNumber(std::string_view text)
{
    // strtod needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string copy(trimBlanks(text));
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // An unmoved end means that no number was read. Typed "inf" or "nan", or an overflow such as
    // 1e999, also counts as 0.
    if (end == copy.c_str() || !std::isfinite(value))
        return 0.0f;
    return static_cast<float>(value);
}

FreeAddressFields freeAddressFields(const PlotTrace& trace)
{
    FreeAddressFields fields;
    fields.name = trace.item.label.str();
    fields.logical = isLogical(trace.item);
    fields.wordType = wordTypeIndex(trace.item.dataType);
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%x", static_cast<unsigned>(trace.address) & 0xFFFFu);
    fields.address = text.data();
    fields.offset = formatNumber("%.2f", trace.item.add);
    // Four digits are the least, not the most: 0xF is written as 000f, and a wider mask keeps all
    // its digits.
    std::snprintf(text.data(), text.size(), "%04lx", static_cast<unsigned long>(trace.item.mask));
    fields.mask = text.data();
    std::snprintf(text.data(), text.size(), "%04lx", static_cast<unsigned long>(trace.item.compare));
    fields.compare = text.data();
    fields.k = formatNumber("%.6f", trace.item.k);
    fields.zero = formatNumber("%.6f", trace.item.zero);
    return fields;
}

void applyFreeAddress(PlotTrace& trace, const FreeAddressFields& fields)
{
    // The clamp keeps the index inside wordTypes; a combo box with nothing selected gives -1,
    // which becomes Char.
    const WordType& type = wordTypes[static_cast<std::size_t>(std::clamp<int>(fields.wordType, 0, 5))];
    MonitorItem& item = trace.item;
    // A longer name is cut to 39 characters, the same limit the dialog's name field has.
    item.label = std::string_view(fields.name).substr(0, 39);
    item.itemType = fields.logical ? 'L' : 'F';
    item.dataType = type.dataType;
    // The typed offset is a number added to the value and goes into add; the item's own offset
    // field is cleared.
    item.offset = 0;
    item.add = parseNumber(fields.offset);
    // Only the chosen type's pair is written; the other pair keeps what the item had.
    if (fields.logical) {
        item.mask = parseHexWord(fields.mask);
        item.compare = parseHexWord(fields.compare);
    } else {
        item.k = parseNumber(fields.k);
        item.zero = parseNumber(fields.zero);
    }
    trace.length = type.length;
    trace.address = parseHexAddress(fields.address).value_or(0);
    // Both indices take the free-address mark in place of a position in the groups.
    trace.group = freeAddressIndex;
    trace.itemIndex = freeAddressIndex;
    trace.ownStation = false;
    trace.readable = true;
}

std::pair<float, float> startingRange(const MonitorItem& item)
{
    // The pair holds the maximum first, and callers unpack it in that order.
    if (usableRange(item.rangeMax, item.rangeMin))
        return {item.rangeMax, item.rangeMin};
    return {100.0f, -100.0f};
}

std::string unitsPerDivision(float max, float min)
{
    // Subtracts in double, so large float limits do not overflow: 100 and -100 give 200 x 0.25,
    // shown as 50.00.
    return formatNumber("%.2f", (static_cast<double>(max) - min) * 0.25);
}

}  // namespace kvx
