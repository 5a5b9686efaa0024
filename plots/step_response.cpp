/*
 * Measures a step from a series of samples and formats the result. measureStep() first fixes the
 * initial and final value, since the step's size and direction follow from them, and every later
 * figure is expressed in those terms. The helpers work in the trace's own time, and measureStep()
 * subtracts the start of the span where a figure is a moment and not a duration. stepFigureRows()
 * turns the figures into named strings, which stepFiguresText() lines up as text.
 */
#include "plots/step_response.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "setup/text_file.h"

namespace kvx {

namespace {

constexpr double finalShare = 0.1;     // the last tenth of the span gives the final value
constexpr double riseFrom = 0.1;
constexpr double riseTo = 0.9;
constexpr double noStepShare = 1e-9;   // of the span's value range

// The mean of the samples from `from` seconds on (at least the last one).
double meanFrom(const TraceSeries& s, double from)
{
    // Each sample counts equally, however far apart they lie in time. With sparse samples none may
    // fall at or after the limit, and the last one then stands for the mean.
    double sum = 0;
    int n = 0;
    for (int i = 0; i < s.size(); ++i)
        if (s.time[static_cast<std::size_t>(i)] >= from) {
            sum += s.value[static_cast<std::size_t>(i)];
            ++n;
        }
    return n > 0 ? sum / n : s.value.back();
}

// The time where the line from sample i-1 to sample i reaches `level`.
double crossingTime(const TraceSeries& s, std::size_t i, double level)
{
    const double v0 = s.value[i - 1], v1 = s.value[i];
    // A flat line has no crossing to interpolate and counts as reaching the level at sample i. The
    // clamp keeps the result between the two sample times.
    const double share = v1 == v0 ? 1.0 : std::clamp((level - v0) / (v1 - v0), 0.0, 1.0);
    return s.time[i - 1] + share * (s.time[i] - s.time[i - 1]);
}

// The first time the trace reaches `level`, going in `direction` (+1 or -1).
double firstCrossing(const TraceSeries& s, double level, double direction)
{
    // Multiplying by the direction turns a falling step into a rising one, so a single comparison
    // serves both.
    if ((s.value[0] - level) * direction >= 0)
        return s.time[0];
    for (std::size_t i = 1; i < s.value.size(); ++i)
        if ((s.value[i] - level) * direction >= 0)
            return crossingTime(s, i, level);
    return s.time.back();
}

// Searches backwards for the last sample outside the tolerance, because a trace can enter the band
// and leave it again. With final 10, tolerance 0.2 and samples 10.5 at 1.0 s and 10.1 at 1.1 s,
// the edge is 10.2 and the line reaches it at 1.075 s.
std::optional<double> settlingTime(const TraceSeries& s, double final, double tolerance)
{
    // The size serves as the mark for "no sample outside".
    std::size_t lastOutside = s.value.size();
    for (std::size_t i = s.value.size(); i-- > 0;)
        if (std::abs(s.value[i] - final) > tolerance) {
            lastOutside = i;
            break;
        }
    if (lastOutside == s.value.size())
        return s.time[0];
    if (lastOutside + 1 == s.value.size())
        return std::nullopt;
    // The edge on the side the trace comes from: the upper one if the last outside sample lies
    // above final, otherwise the lower one.
    const double edge = final + (s.value[lastOutside] > final ? tolerance : -tolerance);
    return crossingTime(s, lastOutside + 1, edge);
}

// A value that rounds to zero reads 0, not -0.
std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    std::string out(text);
    // With "%.2f", -0.004 prints as "-0.00" and becomes "0.00"; "-0.01" has a nonzero digit and
    // keeps its sign.
    if (out.starts_with('-') && out.find_first_of("123456789") == std::string::npos)
        out.erase(0, 1);
    return out;
}

std::string withUnit(std::string text, std::string_view unit)
{
    if (!unit.empty())
        (text += ' ') += unit;
    return text;
}

}  // namespace

StepMeasurement measureStep(const TraceSeries& trace, double band, const TraceSeries* command)
{
    StepMeasurement out;
    // Past this check there are two samples or more and a positive span, which the helpers rely on
    // when they read the first and last sample.
    if (trace.size() < 2 || trace.time.back() <= trace.time.front()) {
        out.refusal = "The span holds too few samples to measure a step.";
        return out;
    }
    const double start = trace.time.front();
    const double end = trace.time.back();
    const double finalFrom = end - finalShare * (end - start);
    const auto [low, high] = std::ranges::minmax(trace.value);

    StepFigures f;
    f.band = band;
    f.initial = trace.value.front();
    f.final = meanFrom(trace, finalFrom);
    f.step = f.final - f.initial;
    // Negated so that a NaN is refused as well. A constant trace has a range of 0 and a step of 0,
    // and 0 > 0 fails, so the division by the step below is never reached with zero.
    if (!(std::abs(f.step) > noStepShare * (high - low))) {
        out.refusal = "The trace makes no step in the span.";
        return out;
    }
    const double direction = f.step > 0 ? 1.0 : -1.0;
    // For a step from 0 to 10 this is the time between first reaching 1 and first reaching 9.
    f.riseTime = firstCrossing(trace, f.initial + riseTo * f.step, direction) -
                 firstCrossing(trace, f.initial + riseFrom * f.step, direction);

    std::size_t peak = 0;
    // Strictly greater, so the earliest of several equal peaks gives the peak time.
    for (std::size_t i = 1; i < trace.value.size(); ++i)
        if ((trace.value[i] - trace.value[peak]) * direction > 0)
            peak = i;
    // A step from 0 to 10 that peaks at 11.2 overshoots by 12 %. A trace that never passes its
    // final value gives 0.
    f.overshootPct = std::max(0.0, (trace.value[peak] - f.final) * direction) / std::abs(f.step) * 100.0;
    f.peakTime = trace.time[peak] - start;

    if (const auto settled = settlingTime(trace, f.final, band * std::abs(f.step)))
        f.settlingTime = *settled - start;

    if (command) {
        // Cut to the trace's span so that both final values come from the same stretch of time. A
        // command without samples there refuses the whole measurement, not just the error.
        const TraceSeries commanded = command->within(start, end);
        if (commanded.empty()) {
            out.refusal = "The command has no samples in the span.";
            return out;
        }
        // Positive when a rising trace ends short of its command.
        f.steadyStateError = meanFrom(commanded, finalFrom) - f.final;
    }
    out.figures = f;
    return out;
}

std::vector<std::pair<std::string, std::string>> stepFigureRows(const StepFigures& f, std::string_view unit,
                                                                int decimals)
{
    // printf takes its decimal separator from the C locale, so this object has to live until the
    // last row is formatted.
    CLocaleScope cLocale;
    // At most 9 decimals are used: 2 gives "%.2f", and -1 gives "%.6g".
    const std::string format = decimals >= 0 ? "%." + std::to_string(std::min(decimals, 9)) + "f" : "%.6g";
    const auto value = [&](double v) { return withUnit(formatted(format.c_str(), v), unit); };
    const auto seconds = [](double t) { return formatted("%.3f s", t); };
    std::vector<std::pair<std::string, std::string>> rows = {
        {"Initial value", value(f.initial)},
        {"Final value", value(f.final)},
        {"Step", value(f.step)},
        {"Rise time (10-90 %)", seconds(f.riseTime)},
        {"Overshoot", formatted("%.1f %%", f.overshootPct)},
        {"Peak time", seconds(f.peakTime)},
        {"Settling time (" + formatted("%g", f.band * 100) + " %)",
         f.settlingTime ? seconds(*f.settlingTime) : "not settled"},
    };
    if (f.steadyStateError)
        rows.emplace_back("Steady-state error", value(*f.steadyStateError));
    return rows;
}

int formatDecimals(std::string_view format)
{
    std::size_t at = format.find('%');
    if (at == std::string_view::npos)
        return -1;
    ++at;
    // Skips flags and width, so "%8.2f" arrives at the point.
    while (at < format.size() && std::string_view("-+ #0123456789").find(format[at]) != std::string_view::npos)
        ++at;
    // printf's own default for "%f". A point resets it to 0, so "%.f" gives 0 decimals.
    int decimals = 6;
    if (at < format.size() && format[at] == '.') {
        decimals = 0;
        while (++at < format.size() && format[at] >= '0' && format[at] <= '9')
            decimals = std::min(decimals * 10 + (format[at] - '0'), 99);
    }
    return at < format.size() && format[at] == 'f' ? decimals : -1;
}

std::string stepFiguresText(const StepFigures& figures, std::string_view unit, int decimals)
{
    std::string text;
    for (const auto& [name, value] : stepFigureRows(figures, unit, decimals)) {
        text += name;
        // Values start in column 24: "Step" is followed by 20 spaces. A name of 24 characters or
        // more still gets one.
        text.append(name.size() < 24 ? 24 - name.size() : 1, ' ');
        (text += value) += '\n';
    }
    return text;
}

}  // namespace kvx
