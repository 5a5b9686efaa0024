// What the trace, axis and trigger dialogs offer and take: the candidate items
// of the plot's source groups, a free controller address with the data type
// and scaling typed in, and the checks made on OK.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plots/plot_trace.h"

namespace kvx {

inline constexpr const char* miscAddressEntry = "<Misc Address>";

struct TraceCandidate {
    int group = 0;
    int item = 0;
    std::string text;  // as the list shows it
    // The range a trace of the item starts with.
    float max = 100;
    float min = -100;
};

// Every item whose label has a ":" in group and item order, leaving out the
// labels in `shown` (the other traces of the plot); the list shows the labels.
std::vector<TraceCandidate> traceCandidates(const MonitorGroups& groups, PlotSourceKind kind,
                                            const std::vector<std::string>& shown);
// The trigger's list: the same items, each label once, trimmed (and padded to
// 40 characters for the motion data page's groups).
std::vector<TraceCandidate> triggerCandidates(const MonitorGroups& groups, PlotSourceKind kind);

// The free-address data types: the "WType" list with each type's letter and size.
struct WordType {
    const char* name;
    char dataType;
    int length;
};
constexpr std::array<WordType, 6> wordTypes = {{{"Char", 'C', 1},
                                                {"Byte", 'B', 1},
                                                {"Int", 'I', 2},
                                                {"Word", 'W', 2},
                                                {"Long", 'L', 4},
                                                {"DWord", 'D', 4}}};
// The list entry of a data type (Word for an unknown one).
int wordTypeIndex(char dataType);

// The free-address fields as typed.
struct FreeAddressFields {
    std::string name;
    bool logical = false;
    int wordType = 3;
    std::string address;  // hexadecimal
    std::string offset;
    std::string mask;     // hexadecimal
    std::string compare;  // hexadecimal
    std::string k;
    std::string zero;
};

// A hexadecimal address as "%hX" reads it: its digits kept to 16 bits (more
// digits do not widen it). Nothing without a digit.
std::optional<std::uint16_t> parseHexAddress(std::string_view text);
// A hexadecimal word as "%lX" reads it (32 bits); 0 without a digit.
std::uint32_t parseHexWord(std::string_view text);
// A number as "%f" reads it; 0 when there is none.
float parseNumber(std::string_view text);

// The fields of a free-address trace, shown as the dialog shows them.
FreeAddressFields freeAddressFields(const PlotTrace& trace);
// A free-address trace from the fields (read from the session's current station).
void applyFreeAddress(PlotTrace& trace, const FreeAddressFields& fields);

// The range an item starts with: its range copy, 100 .. -100 when that has max <= min.
std::pair<float, float> startingRange(const MonitorItem& item);
// "Unit/div": (max - min) x 0.25 as "%.2f".
std::string unitsPerDivision(float max, float min);

}  // namespace kvx
