/*
 * Keeps a recording of several variables over time, with the selected trace, the trigger, the last
 * values and the file name around it. On a tick, sample reads the traces, and the trigger's
 * variable while that waits, then hands one row of values to chart_. The same trace index is used
 * in chart_, lastValues_ and selected_, so deleteSelected has to adjust all three. New settings,
 * an added trace or a changed trigger restart the recording only when the plot is not paused; a
 * paused one keeps its curves for measuring.
 */
#include "plots/multi_plot.h"

#include <algorithm>
#include <cmath>

#include "link/host.h"
#include "plots/plot_files.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/text_file.h"

namespace kvx {

namespace {

double clampedScale(double secondsPerDivision)
{
    // std::clamp lets NaN through, because comparisons with it are false, so non-finite values are
    // replaced first. Infinity thus gives 5.0 too, not the maximum.
    if (!std::isfinite(secondsPerDivision))
        return 5.0;
    return std::clamp(secondsPerDivision, minSecondsPerDivision, maxSecondsPerDivision);
}

}  // namespace

MultiPlot::MultiPlot(ShellServices& shell, PlotSource& source)
    : StripPlot(shell, source, maxPlotTraces, clampedScale(shell.settings().multiPlot.secondsPerDivision),
                shell.settings().multiPlot.gridOn != 0)
{
    live_.skipTicks(2);
    applyScale();
    chart_.ring().allocate(initialRingSamples);
    const PlotSelection selection = source_.selection();
    const std::uint8_t typeCode = shell_.session().identity.typeCode;
    for (int slot = 0; slot < maxPlotTraces; ++slot) {
        const PlotItemRef ref = selection[static_cast<std::size_t>(slot)];
        // A selected item may be absent from the source's groups. Its slot is skipped and later
        // traces close up.
        if (!ref.used() || !itemAt(source_.groups(), sourceKind(), ref.group, ref.item))
            continue;
        PlotTrace trace = traceFromItem(source_.groups(), ref.group, ref.item, typeCode);
        // The colour follows the slot, not the trace's position: with only slots 0 and 2 filled,
        // trace 1 gets the colour of slot 2.
        trace.colour = defaultTraceColour(slot);
        chart_.addTrace(trace);
    }
    reset();
}

void MultiPlot::applySettings(double secondsPerDivision, bool gridOn, const PlotScheme& scheme)
{
    const double scale = clampedScale(secondsPerDivision);
    // Compared before the old scale is overwritten and after clamping, so a value beyond a bound
    // counts as no change when the plot already stands at that bound.
    const bool scaleChanged = scale != secondsPerDivision_;
    secondsPerDivision_ = scale;
    takeScheme(gridOn, scheme);
    HostSettings& settings = shell_.settings();
    settings.multiPlot.secondsPerDivision = static_cast<float>(scale);
    settings.multiPlot.gridOn = gridOn ? 1 : 0;
    applyScale();
    // On failure neither a restart nor re-anchoring follows; TMultiPlot::setup asks memoryFailed()
    // afterwards and closes the window.
    if (!chart_.growToNeeded())
        showMemoryError();
    if (!paused_)
        reset();
    else if (scaleChanged)
        chart_.reanchor();
}

PlotTick MultiPlot::sample(bool drawable)
{
    return sampleWith<PlotTick>(drawable, [this](PlotTick& tick) {
        // One clock reading stands for the whole row, although the traces are read one after
        // another.
        const double now = source_.clock();
        // Starts from the previous row, so a failed read of an ownStation trace repeats its last
        // value: after 12.5 it records 12.5 again. A failure on another trace ends the tick before
        // anything is recorded.
        std::array<float, maxPlotTraces> values = lastValues_;
        for (int i = 0; i < chart_.traceCount(); ++i) {
            const PlotTrace& trace = chart_.trace(i);
            const TraceReading reading = read(trace);
            if (reading.error == LinkError::None)
                values[static_cast<std::size_t>(i)] = reading.value;
            else if (!trace.ownStation) {
                failRead(trace, reading.error);
                return;
            }
        }
        // The trigger's variable is read only during the wait. If that read fails, the row is
        // dropped even though the traces were read.
        if (trigger_.waiting()) {
            const TraceReading reading = read(trigger_.trace);
            if (reading.error != LinkError::None) {
                failRead(trigger_.trace, reading.error);
                return;
            }
            // Firing restarts the recording at this instant, with this sample first.
            if (trigger_.test(reading.value)) {
                // The chart alone is reset here; the model's own reset() would rearm the trigger
                // that has just fired.
                chart_.reset(now);
                tick.redraw = true;
            }
        }
        // Stored only when no read has ended the tick, so an abandoned tick leaves the previous
        // row as the fallback.
        lastValues_ = values;
        tick.step = chart_.record(static_cast<float>(now), values);
        tick.sampled = true;
        // Rows are recorded during the wait as well, just not shown. The question is asked again
        // here so that the test above counts in this same tick.
        tick.show = !trigger_.waiting();
    });
}

void MultiPlot::reset()
{
    StripPlot::reset();
    trigger_.rearm();
    // Keeps a failed ownStation read at the start of a recording from repeating a value of the one
    // before; it records 0 instead.
    lastValues_.fill(0.0f);
}

void MultiPlot::pause()
{
    if (!running_)
        return;
    StripPlot::pause();
    if (chart_.traceCount() > 0 && selected_ < 0)
        selected_ = 0;
}

void MultiPlot::deleteSelected()
{
    if (selected_ < 0 || selected_ >= chart_.traceCount())
        return;
    chart_.removeTrace(selected_);
    // Moves the fallback values up with their traces; otherwise a failed read could repeat the
    // value of a former neighbour.
    for (int i = selected_; i + 1 < maxPlotTraces; ++i)
        lastValues_[static_cast<std::size_t>(i)] = lastValues_[static_cast<std::size_t>(i + 1)];
    // The index stays and so names the trace that followed. Only past the end does it step back:
    // deleting the last of three traces, index 2, selects 1.
    if (chart_.traceCount() == 0)
        selected_ = -1;
    else if (selected_ >= chart_.traceCount())
        selected_ = chart_.traceCount() - 1;
}

void MultiPlot::selectNext()
{
    // With nothing selected, -1 + 1 leads to trace 0.
    if (chart_.traceCount() > 0)
        selected_ = (selected_ + 1) % chart_.traceCount();
}

void MultiPlot::selectPrevious()
{
    // Both 0 and -1 wrap round to the last trace.
    if (chart_.traceCount() > 0)
        selected_ = selected_ <= 0 ? chart_.traceCount() - 1 : selected_ - 1;
}

void MultiPlot::select(int trace)
{
    if (trace >= 0 && trace < chart_.traceCount())
        selected_ = trace;
}

void MultiPlot::addTrace(const PlotTrace& trace)
{
    // A trace the chart refuses must not cost a running plot its recording.
    if (!chart_.addTrace(trace))
        return;
    if (!paused_)
        reset();
}

void MultiPlot::replaceTrace(int index, const PlotTrace& trace)
{
    // The samples recorded under this index stay, as no reset follows.
    if (index >= 0 && index < chart_.traceCount())
        chart_.trace(index) = trace;
}

void MultiPlot::setTraceColour(int index, std::uint32_t bgr)
{
    if (index >= 0 && index < chart_.traceCount())
        chart_.trace(index).colour = bgr;
}

void MultiPlot::writeRangesBack()
{
    for (int i = 0; i < chart_.traceCount(); ++i)
        keepRange(chart_.trace(i));
}

PlotSelection MultiPlot::selectionOfTraces() const
{
    PlotSelection slots{};
    std::size_t next = 0;
    for (int i = 0; i < chart_.traceCount(); ++i) {
        const PlotTrace& trace = chart_.trace(i);
        // Traces whose item the groups lack, as can happen after load, are dropped, and a repeated
        // item is kept once: A, B, A gives back A, B. Slots fill from the front without gaps.
        if (itemAt(source_.groups(), sourceKind(), trace.group, trace.itemIndex) &&
            std::find(slots.begin(), slots.end(), PlotItemRef{trace.group, trace.itemIndex}) == slots.end())
            slots[next++] = {trace.group, trace.itemIndex};
    }
    return slots;
}

void MultiPlot::giveBackSelection()
{
    source_.takeSelection(selectionOfTraces());
}

void MultiPlot::triggerChanged()
{
    trigger_.rearm();
    if (!paused_)
        reset();
}

bool MultiPlot::save(const std::filesystem::path& path)
{
    if (!writeRecording(path, multiPlotText(chart_), AfterSave::Pause))
        return false;
    fileName_ = path.filename().string();
    return true;
}

bool MultiPlot::load(const std::filesystem::path& path)
{
    const auto read = readRecording(readMultiPlotFile, path);
    if (!read)
        return false;
    const PlotRecording& recording = *read;
    // The old traces go only once the file has been read. Removing from the end means no trace has
    // to move up.
    while (chart_.traceCount() > 0)
        chart_.removeTrace(chart_.traceCount() - 1);
    for (const PlotFileTrace& line : recording.traces) {
        PlotTrace trace = traceFromFile(line);
        settleLoadedRange(trace, source_.groups(), sourceKind());
        chart_.addTrace(trace);
    }
    if (!showRecording(recording))
        return false;
    // The earlier choice is kept where it fits: 4 becomes 1 when two traces were loaded, -1
    // becomes 0, and a file without traces gives -1.
    selected_ = std::min(std::max(selected_, 0), chart_.traceCount() - 1);
    fileName_ = path.filename().string();
    tracesLoaded();
    return true;
}

// A trace on a free address is one whose item the setup does not have either.
void MultiPlot::sayUnreadable()
{
    if (sourceKind() == PlotSourceKind::MotionData)
        shell_.host().ask("The multiplot file was not generated with the current .ini file or it was created from "
                          "the voltmeter multiplot screen.  The 'Run' Button will be disabled.",
                          "Pelorin", Buttons::Ok, Icon::None);
    else
        shell_.host().ask("The multiplot file was not generated with the current .ini file or it was created from "
                          "the motion data multiplot screen.",
                          "Error Opening File", Buttons::Ok, Icon::Warning);
}

std::string MultiPlot::caption() const
{
    std::string text = std::string("MultiPlot KVX ") + station_ + ":";
    if (!online())
        text += " Offline";
    if (!fileName_.empty())
        text += " [" + fileName_ + "]";
    return text;
}

std::string MultiPlot::printTitle() const
{
    return fileName_.empty() ? "MultiPlot" : "MultiPlot [" + fileName_ + "]";
}

std::string MultiPlot::valueText(int trace) const
{
    const SampleRing& ring = chart_.ring();
    if (trace < 0 || trace >= chart_.traceCount() || ring.count(trace) == 0)
        return {};
    // Padding to seven characters lines the values up: 12.5 gets three blanks in front.
    return formatNumber("%7.1f", ring.value(ring.newest(), trace));
}

MultiPlot::LegendRow MultiPlot::legendRow(int trace) const
{
    LegendRow row;
    if (trace < 0 || trace >= chart_.traceCount())
        return row;
    row.label = chart_.trace(trace).item.label.str();
    row.value = valueText(trace);
    if (!paused_)
        return row;
    const auto reading = chart_.cursorReading(trace);
    if (!reading)
        return row;
    // Assigns only the Readouts part of the row, so the label and value set above survive.
    static_cast<legend::Readouts&>(row) =
        legend::readouts(reading->x1, reading->y1, reading->firstShown, reading->x2, reading->y2, reading->secondShown);
    row.average = formatNumber("     %7.1f     ", reading->average);
    return row;
}

std::optional<std::pair<std::string, std::string>> MultiPlot::yLabels() const
{
    const int trace = selected_ >= 0 ? selected_ : (chart_.traceCount() == 1 ? 0 : -1);
    if (trace < 0 || trace >= chart_.traceCount())
        return std::nullopt;
    const PlotTrace& t = chart_.trace(trace);
    return std::make_pair(formatNumber("%6.0f", t.max()), formatNumber("%6.0f", t.min()));
}

std::string MultiPlot::legendText(int trace) const
{
    const LegendRow row = legendRow(trace);
    std::string line;
    placeText(line, legend::label, row.label);
    placeText(line, legend::value, row.value);
    legend::placeReadouts(line, row);
    placeText(line, legend::average, row.average);
    // The colour line is drawn over these columns.
    placeText(line, legend::colour, std::string(legend::colourEnd - legend::colour + 1, ' '));
    return line;
}

PlotPrintout MultiPlot::printout() const
{
    PlotPrintout out = printoutOf(printTitle(), chart_.width(), chart_.height());
    out.timeText = timeScaleText(shownSecondsPerDivision());
    if (const auto labels = yLabels()) {
        out.topLabel = labels->first;
        out.bottomLabel = labels->second;
    }
    out.legendHeader = legend::headerText();
    for (int i = 0; i < chart_.traceCount(); ++i) {
        const PlotTrace& trace = chart_.trace(i);
        // Curve and legend line are added in pairs, so an index means the same trace in both
        // lists.
        out.curves.push_back({visibleCurveColour(trace.colour, scheme_), trace.width, chart_.curve(i)});
        out.legend.push_back({legendText(i), visibleCurveColour(trace.colour, scheme_), trace.width});
    }
    return out;
}

}  // namespace kvx
