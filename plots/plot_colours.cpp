/*
 * Converts the scheme to and from an array in the order of SchemeEntry, and replaces colours that
 * would vanish into what lies beneath them. visibleScheme changes a copy, so the stored choice is
 * kept.
 */
#include "plots/plot_colours.h"

namespace kvx {

PlotScheme PlotScheme::from(const std::array<std::uint32_t, 5>& colours)
{
    // The top byte is dropped so that equal colours compare equal: 0xFF112233 becomes 0x00112233.
    return {colours[0] & 0x00FFFFFFu, colours[1] & 0x00FFFFFFu, colours[2] & 0x00FFFFFFu,
            colours[3] & 0x00FFFFFFu, colours[4] & 0x00FFFFFFu};
}

std::array<std::uint32_t, 5> PlotScheme::colours() const
{
    return {background, graph, grid, text, line};
}

std::uint32_t& PlotScheme::entry(SchemeEntry which)
{
    switch (which) {
    case SchemeEntry::Background: return background;
    case SchemeEntry::Graph: return graph;
    case SchemeEntry::Grid: return grid;
    case SchemeEntry::Text: return text;
    case SchemeEntry::Line: break;
    }
    return line;
}

PlotScheme visibleScheme(PlotScheme scheme)
{
    // Inverting flips all 24 bits, so the result always differs: white 0xFFFFFF gives black 0.
    if (scheme.grid == scheme.graph)
        scheme.grid = invertedColour(scheme.graph);
    if (scheme.text == scheme.background)
        scheme.text = invertedColour(scheme.background);
    return scheme;
}

std::uint32_t visibleCurveColour(std::uint32_t colour, const PlotScheme& scheme)
{
    colour &= 0x00FFFFFFu;
    return colour == scheme.graph ? invertedColour(scheme.graph) : colour;
}

std::uint32_t cursorColour(const PlotScheme& scheme)
{
    return invertedColour(scheme.graph);
}

}  // namespace kvx
