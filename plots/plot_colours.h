// The plots' colour scheme (the five colours of PELORIN.INI's "C" line, as
// 0x00BBGGRR) and the rules that keep grid, text and curves visible: a colour
// equal to what it is drawn on is shown inverted.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kvx {

enum class SchemeEntry { Background = 0, Graph = 1, Grid = 2, Text = 3, Line = 4 };

struct PlotScheme {
    std::uint32_t background = 0x00C0C0C0u;
    std::uint32_t graph = 0x00FFFFFFu;
    std::uint32_t grid = 0x00000000u;
    std::uint32_t text = 0x00000000u;
    std::uint32_t line = 0x00000000u;  // the single plot's curve

    static PlotScheme from(const std::array<std::uint32_t, 5>& colours);
    std::array<std::uint32_t, 5> colours() const;
    std::uint32_t& entry(SchemeEntry which);
    bool operator==(const PlotScheme&) const = default;
};

constexpr std::uint32_t invertedColour(std::uint32_t colour)
{
    return (colour ^ 0x00FFFFFFu) & 0x00FFFFFFu;
}

// The scheme as drawn: a grid equal to the graph colour and a text equal to
// the background are inverted.
PlotScheme visibleScheme(PlotScheme scheme);
// A curve equal to the graph colour is inverted.
std::uint32_t visibleCurveColour(std::uint32_t colour, const PlotScheme& scheme);
// The cursor pen: the graph colour inverted.
std::uint32_t cursorColour(const PlotScheme& scheme);

// The setup dialogs' colour list: "Set To Defaults", "Background", "Graph",
// "Grid", "Text" (and "Line" for the single plot).
constexpr std::array<const char*, 6> schemeChoices = {"Set To Defaults", "Background", "Graph", "Grid", "Text",
                                                      "Line"};

}  // namespace kvx
