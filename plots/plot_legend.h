// The legend the multi-plot and the X-Y plot draw under their plot: its
// columns in characters from its left edge, the header line, the colours of
// the second cursor's and the differences' columns, and the cursor readouts
// (X1, Y1, X2, Y2, dX, dY) of one row.
#pragma once

#include <array>
#include <string>

namespace kvx {

namespace legend {
constexpr int label = 1;
constexpr int value = 21;
constexpr int colour = 41;
constexpr int colourEnd = 46;
constexpr int x1 = 47;
constexpr int y1 = 53;
constexpr int x2 = 61;
constexpr int y2 = 67;
constexpr int dx = 75;
constexpr int dy = 81;
constexpr int average = 90;
constexpr int selectedWidth = 20;
// Characters past a readout's column that its text takes: the differences
// (" %4.1f ", " %7.1f ") and the average ("     %7.1f     ", its digits).
constexpr int differenceWidth = 9;
constexpr int averageWidth = 12;
// The characters a row needs so that its last readout keeps a blank before
// the frame: the multi-plot's average, the X-Y plot's dY.
constexpr int multiPlotColumns = average + averageWidth + 1;
constexpr int xyPlotColumns = dy + differenceWidth;

// What a column is written in: black, blue for the second cursor, red for the differences.
enum class Ink { Black, Second, Difference };

struct Header {
    int column;
    const char* text;
    Ink ink;
};
constexpr std::array<Header, 9> headers = {{{1, "Parameter", Ink::Black},
                                            {41, "Color", Ink::Black},
                                            {49, "X1", Ink::Black},
                                            {58, "Y1", Ink::Black},
                                            {63, "X2", Ink::Second},
                                            {72, "Y2", Ink::Second},
                                            {78, "dX", Ink::Difference},
                                            {87, "dY", Ink::Difference},
                                            {97, "Avg", Ink::Black}}};
// The header line in character columns.
std::string headerText();
// The headers of the cursor readouts only (X1 to dY), as the X-Y plot shows them.
std::string readoutHeaderText();
bool isReadoutHeader(const Header& header);

// A row's cursor readouts: "%4.1f" and "%7.1f" of each cursor's time and
// value, " %4.1f " and " %7.1f " of their differences; a cursor outside the
// plot reads "       off       " and no differences are given.
struct Readouts {
    std::string x1, y1, x2, y2, dx, dy;
};
Readouts readouts(double x1, double y1, bool firstShown, double x2, double y2, bool secondShown);
// Writes the readouts into a line at their columns.
void placeReadouts(std::string& line, const Readouts& readouts);

struct ReadoutColumn {
    int column;
    std::string Readouts::*text;
    Ink ink;
};
constexpr std::array<ReadoutColumn, 6> readoutColumns = {{{x1, &Readouts::x1, Ink::Black},
                                                          {y1, &Readouts::y1, Ink::Black},
                                                          {x2, &Readouts::x2, Ink::Second},
                                                          {y2, &Readouts::y2, Ink::Second},
                                                          {dx, &Readouts::dx, Ink::Difference},
                                                          {dy, &Readouts::dy, Ink::Difference}}};
}  // namespace legend

}  // namespace kvx
