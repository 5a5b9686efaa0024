// The arithmetic every plot shares: time and value scales, the projection of
// a sample onto the plot's pixels, the grid, the ring size a time scale
// needs, the plots' window layouts in character cells of the plot font, and
// their number texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "services/screen_geometry.h"

namespace kvx {

constexpr int pixelsPerDivision = 50;
constexpr int initialRingSamples = 2000;
constexpr int maxRingSamples = 16000;
constexpr int valueDivisions = 4;

// Seconds per division as the multi-plot and the X-Y plot take it, and as the single plot does.
constexpr double minSecondsPerDivision = 0.1;
constexpr double maxSecondsPerDivision = 500.0;
constexpr double maxSingleSecondsPerDivision = 10.0;

// Pixels per second of a time scale; never zero (a non-positive scale is the default 5 s/div).
double pixelsPerSecond(double secondsPerDivision, double pixelsPerDiv = pixelsPerDivision);

// The ring a plot needs to hold 100 samples per second of its width:
// min(16000, width x seconds per pixel x 100), truncated.
int neededCapacity(int plotWidth, double secondsPerPixel);

// round(pixelsPerSecond x t): the scroll offset that puts t at the left edge.
std::int64_t scrollFor(double t, double pixelsPerSecond);
// Pixel positions stay far inside int, whatever time a file holds.
constexpr double pixelLimit = 1.0e9;

// Rounds half away from zero, as lround does, without a library call: the
// projection runs for every sample of a full redraw.
inline double roundHalfAway(double value)
{
    return static_cast<double>(static_cast<long long>(value + (value >= 0 ? 0.5 : -0.5)));
}

// x = round(pixelsPerSecond x t) - scrollX, bounded so that no time overflows it.
inline int timeToX(double t, double pixelsPerSecond, std::int64_t scrollX)
{
    double x = pixelsPerSecond * t;
    x = x < -pixelLimit ? -pixelLimit : x > pixelLimit ? pixelLimit : x;
    x = roundHalfAway(x) - static_cast<double>(scrollX);
    return static_cast<int>(x < -pixelLimit ? -pixelLimit : x > pixelLimit ? pixelLimit : x);
}

// The value clamped into [min, max] (a NaN as min), then
// y = round((max - v) x height / (max - min)), never below the plot's bottom.
// A range with max <= min (or not finite) is drawn mid-height.
inline int valueToY(float value, float max, float min, int height)
{
    if (!(max > min) || max - min > 3.0e38f || max > 3.0e38f || min < -3.0e38f)
        return height / 2;
    const double v = !(value >= min) ? min : value > max ? max : value;
    const double y = roundHalfAway((static_cast<double>(max) - v) * height / (static_cast<double>(max) - min));
    return static_cast<int>(y < 0 ? 0 : y > height ? height : y);
}

// Dotted vertical grid lines every `spacing` pixels from x = 0 (at most 50,
// none beyond the width) and horizontal ones at 0, 1/4, 1/2, 3/4 and the height.
std::vector<int> verticalGridLines(int width, int spacing);
std::array<int, 5> horizontalGridLines(int height);

// The multi-plot's client: margins 5 (top 30), a Y-label column of 7
// characters, the legend at the bottom ((traces + 1) rows and a half), the
// time strip 5 pixels above it, the plot above that.
struct MultiPlotLayout {
    PixelRect plot;
    PixelRect legend;
    PixelRect timeStrip;
};
MultiPlotLayout multiPlotLayout(int clientWidth, int clientHeight, CharCell cell, int traceCount);

// The X-Y plot's client: margins 5, a Y-label column of 11 characters, the
// legend (2.5 rows) at the bottom, the X-label strip (1.5 rows) 5 pixels above
// it and the plot up to one row above that strip.
struct XyPlotLayout {
    PixelRect plot;
    PixelRect legend;
    PixelRect xLabels;
    PixelRect yLabels;
};
XyPlotLayout xyPlotLayout(int clientWidth, int clientHeight, CharCell cell);

// The single plot's client: a readout column 22 characters + 2 pixels wide on
// the left (its buttons on its first rows), margins 5, one row under the plot
// for the time scale.
struct SinglePlotLayout {
    PixelRect plot;
    PixelRect readouts;
};
SinglePlotLayout singlePlotLayout(int clientWidth, int clientHeight, CharCell cell);
// The client size of a single plot with a 400 x 400 plot area.
PixelRect singlePlotNaturalClient(CharCell cell);
constexpr int singlePlotNaturalSide = 400;

// The client width whose legend box (between the margins) holds `columns` characters.
int legendClientWidth(int columns, CharCell cell);

// The readout of a point outside the plot.
inline constexpr const char* offReadout = "       off       ";

// printf of one number in the C locale, at most 63 characters.
std::string formatNumber(const char* format, double value);

// The time strips: "time(%4.2f s/div)" and the single plot's "%4.2f s/div";
// a scale zoomed below 0.005 s/div shows two significant digits.
std::string timeScaleText(double secondsPerDivision);
std::string singleTimeScaleText(double secondsPerDivision);

}  // namespace kvx
