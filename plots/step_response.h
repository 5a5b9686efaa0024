// The figures an engineer reads off a step response to tune a loop: initial
// and final value, rise time, overshoot, peak and settling time, and the
// steady-state error against a command. All from the samples, with straight
// lines between them; times in seconds from the first sample of the span.
// A falling step is measured as a rising one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plots/trace_series.h"

namespace kvx {

// Settling band: a fraction of the step's size on either side of the final value.
constexpr double defaultSettlingBand = 0.02;

struct StepFigures {
    double initial = 0;       // the first sample
    double final = 0;         // the mean of the samples in the last tenth of the span's time
    double step = 0;          // final - initial
    double riseTime = 0;      // from the crossing of 10 % of the step to that of 90 %
    double overshootPct = 0;  // largest excursion beyond final in the step's direction, % of |step|
    double peakTime = 0;      // the sample of that largest excursion
    // From which on every sample stays within the band; none when the last
    // sample of the span is still outside it.
    std::optional<double> settlingTime;
    std::optional<double> steadyStateError;  // the command's final - final
    double band = defaultSettlingBand;
};

struct StepMeasurement {
    std::optional<StepFigures> figures;
    std::string refusal;  // why there are none, as the user is told
    explicit operator bool() const { return figures.has_value(); }
};

// Measures `trace` (the samples of the span, in time order). With a command,
// its final value is taken over the same time as the trace's.
StepMeasurement measureStep(const TraceSeries& trace, double band = defaultSettlingBand,
                            const TraceSeries* command = nullptr);

// The figures for people, a name and a value with its unit per line; `unit`
// is the trace's ("" for none), `decimals` those its values are shown with
// (-1: six significant digits).
std::vector<std::pair<std::string, std::string>> stepFigureRows(const StepFigures& figures, std::string_view unit,
                                                                int decimals = -1);
// The rows as text, a line each: what Copy puts on the clipboard.
std::string stepFiguresText(const StepFigures& figures, std::string_view unit, int decimals = -1);
// The decimals of a monitor item's fixed-point format ("%8.2f": 2), or -1 for any other.
int formatDecimals(std::string_view format);

}  // namespace kvx
