// One trace's samples in time order, as the figures read off a recording take
// them (the step response, the spectrum): times in seconds of the recording's
// clock, values in the trace's units.
#pragma once

#include <string_view>
#include <vector>

namespace kvx {

class SampleRing;
struct PlotRecording;

struct TraceSeries {
    std::vector<double> time;
    std::vector<double> value;

    int size() const { return static_cast<int>(time.size()); }
    bool empty() const { return time.empty(); }
    void add(double t, double v);
    // The samples from `from` to `to` (seconds), both included.
    TraceSeries within(double from, double to) const;
};

// A trace's samples in the ring from `first` to `last` (ring indices, both
// included, in recording order, whichever comes first); all of its samples
// when either is negative. Column `trace` of the ring holds the trace.
TraceSeries ringSeries(const SampleRing& ring, int trace, int first = -1, int last = -1);
// Trace `trace` (0-based) of a loaded recording; nothing for a trace the file
// recorded no samples of.
TraceSeries recordingSeries(const PlotRecording& recording, int trace);

// The unit a trace label names: the text in its last parentheses ("Position
// (mm):"), else after its last "," or ";" ("Force, kN:"); empty when it names none.
std::string_view labelUnit(std::string_view label);
// The label without its unit, its blanks and its closing ":" ("Position").
std::string_view labelName(std::string_view label);

}  // namespace kvx
