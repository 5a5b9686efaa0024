// The table builder's geometry and scales: where the readout strip, the axis
// titles, the plot and its scroll bar lie in the client area, and how a pixel
// of the plot maps to a time and a value. One table entry is one pixel column:
// entry i stands at column plot left + i - scroll.
#pragma once

#include <cstdint>

#include "services/screen_geometry.h"

namespace kvx {

// Adds 0.5 and truncates toward zero (as the table's rounding does), within
// the range of an int; not a number gives 0.
int nearestInt(double x);

// A rectangle by its edges; right and bottom lie just outside it.
struct EdgeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const EdgeRect&) const = default;
};

// The parts of the client area, for a client of the given size and a font of
// average character width cw and height ch.
struct TableLayout {
    static constexpr int margin = 5;
    static constexpr int plotTop = 20;
    static constexpr int gridSpacing = 50;
    static constexpr int scrollBarHeight = 15;

    int cw = 8;
    int ch = 16;
    EdgeRect readout;     // the white strip with the cursor readouts
    EdgeRect timeTitle;   // the band under the time labels holding "time (s)"
    EdgeRect plot;        // W = plot.width(), H = plot.height()
    EdgeRect valueTitle;  // the value axis title, one character per line, between the value labels
    // The scroll bar stands above the plot only while the plot is narrower
    // than the table (W < N); it ranges over 0..N - W with a page of W.
    bool scrollBar = false;
    EdgeRect scrollBarRect;
    int scrollMaximum = 0;
};

// The plot's left edge leaves 6 characters for the value axis labels, or
// `labelColumns` when they need more (a range down to -150.00 must not lose its
// sign at the window's edge).
TableLayout layoutTable(int clientWidth, int clientHeight, int cw, int ch, int pointCount, int labelColumns = 6);

// Time and value scales over a layout.
class TableAxes {
public:
    // `xMax`: the time span times the scans per point; `pointCount` N.
    void set(const TableLayout& layout, double xMax, int pointCount, float valueMax, float valueMin);

    double xMin() const { return 0.0; }
    double xMax() const { return xMax_; }
    // Seconds per entry; 0 for a table without entries or without a time span.
    double xStep() const { return xStep_; }
    // Units per pixel row; 0 when the value range is empty.
    double yStep() const { return yStep_; }
    float valueMax() const { return valueMax_; }
    float valueMin() const { return valueMin_; }

    // The time of a pixel column with the plot scrolled by `scroll` entries.
    double timeAtColumn(int column, int scroll) const;
    // The entry a column stands for (may lie outside 0..N - 1).
    int indexAtColumn(int column, int scroll) const;
    int columnOfIndex(int index, int scroll) const;
    // The value of a pixel row, and the row of a value: clamped to the value
    // range, then kept between the plot's top and bottom.
    double valueAtRow(int row) const;
    int rowOfValue(double value) const;

private:
    EdgeRect plot_;
    double xMax_ = 0;
    double xStep_ = 0;
    double yStep_ = 0;
    float valueMax_ = 0;
    float valueMin_ = 0;
};

}  // namespace kvx
