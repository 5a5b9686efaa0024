/*
 * Copies one trace's samples from the live ring or from a loaded recording into plain time and
 * value columns, and splits a trace label into name and unit. Both sources fill the series through
 * add, which keeps the two columns equally long, as within needs when it reads both with one
 * counter. The label functions return views into the caller's text, so that text must outlive the
 * result.
 */
#include "plots/trace_series.h"

#include <utility>

#include "plots/plot_files.h"
#include "plots/sample_ring.h"
#include "plots/plot_trace.h"

namespace kvx {

void TraceSeries::add(double t, double v)
{
    time.push_back(t);
    value.push_back(v);
}

TraceSeries TraceSeries::within(double from, double to) const
{
    TraceSeries out;
    for (std::size_t i = 0; i < time.size(); ++i)
        if (time[i] >= from && time[i] <= to)
            out.add(time[i], value[i]);
    return out;
}

TraceSeries ringSeries(const SampleRing& ring, int trace, int first, int last)
{
    TraceSeries out;
    const int count = ring.count(trace);
    if (count == 0)
        return out;
    const int oldest = ring.oldest(trace);
    int from = 0;
    int to = count - 1;
    if (first >= 0 && last >= 0) {
        // Distances from the oldest sample run upward even where the stretch wraps: with 10 slots
        // and the oldest at 7, indices 9 and 2 become 2 and 5.
        from = ring.distance(oldest, first);
        to = ring.distance(oldest, last);
        if (from > to)
            std::swap(from, to);
        if (to >= count)
            to = count - 1;
    }
    out.time.reserve(static_cast<std::size_t>(to - from + 1));
    out.value.reserve(static_cast<std::size_t>(to - from + 1));
    for (int i = from; i <= to; ++i) {
        const int index = ring.next(oldest, i);
        out.add(ring.time(index), ring.value(index, trace));
    }
    return out;
}

TraceSeries recordingSeries(const PlotRecording& recording, int trace)
{
    TraceSeries out;
    if (trace < 0 || trace >= static_cast<int>(recording.traces.size()) ||
        !recording.traces[static_cast<std::size_t>(trace)].recorded)
        return out;
    for (int s = 0; s < recording.sampleCount(); ++s)
        out.add(recording.time(s), recording.value(s, trace));
    return out;
}

namespace {

// The label without its blanks and closing ":".
std::string_view bareLabel(std::string_view label)
{
    label = trimBlanks(label);
    if (label.ends_with(':'))
        label.remove_suffix(1);
    return trimBlanks(label);
}

// Where the unit's part of a bare label starts (its "(" or ","), or npos.
std::size_t unitStart(std::string_view bare)
{
    if (bare.ends_with(')'))
        return bare.rfind('(');
    return bare.find_last_of(",;");
}

}  // namespace

std::string_view labelUnit(std::string_view label)
{
    const std::string_view bare = bareLabel(label);
    const std::size_t start = unitStart(bare);
    if (start == std::string_view::npos)
        return {};
    std::string_view unit = bare.substr(start + 1);
    // Only the bracket form has a closing character to drop: "Position (mm)" leaves "mm)" here,
    // "Force, kN" leaves " kN".
    if (bare[start] == '(')
        unit.remove_suffix(1);
    return trimBlanks(unit);
}

std::string_view labelName(std::string_view label)
{
    const std::string_view bare = bareLabel(label);
    // Without a unit the start is npos, and substr then keeps the whole label.
    return trimBlanks(bare.substr(0, unitStart(bare)));
}

}  // namespace kvx
