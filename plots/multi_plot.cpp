#include "plots/multi_plot.h"

#include <algorithm>
#include <cmath>

#include "link/host.h"
#include "link/link.h"
#include "plots/busy_flag.h"
#include "plots/plot_files.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/text_file.h"

namespace kvx {

namespace {

constexpr const char* memoryText = "CANNOT ALLOCATE MEMORY";
constexpr const char* memoryCaption = "Memory Allocate";

double clampedScale(double secondsPerDivision)
{
    if (!std::isfinite(secondsPerDivision))
        return 5.0;
    return std::clamp(secondsPerDivision, minSecondsPerDivision, maxSecondsPerDivision);
}

}  // namespace

MultiPlot::MultiPlot(ShellServices& shell, PlotSource& source)
    : shell_(shell), source_(source), station_(shell.session().identity.stationId), chart_(maxPlotTraces),
      secondsPerDivision_(clampedScale(shell.settings().multiPlot.secondsPerDivision)),
      gridOn_(shell.settings().multiPlot.gridOn != 0), scheme_(PlotScheme::from(shell.settings().plotColours))
{
    live_.skipTicks(2);
    chart_.setSecondsPerDivision(secondsPerDivision_, pixelsPerDivision);
    chart_.ring().allocate(initialRingSamples);
    const PlotSelection selection = source_.selection();
    const std::uint8_t typeCode = shell_.session().identity.typeCode;
    for (int slot = 0; slot < maxPlotTraces; ++slot) {
        const PlotItemRef ref = selection[static_cast<std::size_t>(slot)];
        if (!ref.used() || !itemAt(source_.groups(), sourceKind(), ref.group, ref.item))
            continue;
        PlotTrace trace = traceFromItem(source_.groups(), ref.group, ref.item, typeCode);
        trace.colour = defaultTraceColour(slot);
        chart_.addTrace(trace);
    }
    reset();
}

bool MultiPlot::online() const
{
    return shell_.session().identity.online;
}

void MultiPlot::applySettings(double secondsPerDivision, bool gridOn, const PlotScheme& scheme)
{
    const double scale = clampedScale(secondsPerDivision);
    const bool scaleChanged = scale != secondsPerDivision_;
    secondsPerDivision_ = scale;
    gridOn_ = gridOn;
    scheme_ = scheme;
    HostSettings& settings = shell_.settings();
    settings.multiPlot.secondsPerDivision = static_cast<float>(scale);
    settings.multiPlot.gridOn = gridOn ? 1 : 0;
    settings.plotColours = scheme.colours();
    chart_.setSecondsPerDivision(scale, pixelsPerDivision);
    if (!chart_.growToNeeded())
        showMemoryError();
    if (!paused_)
        reset();
    else if (scaleChanged)
        chart_.reanchor();
}

bool MultiPlot::setArea(int width, int height)
{
    chart_.setArea(width, height);
    if (chart_.growToNeeded())
        return true;
    showMemoryError();
    return false;
}

void MultiPlot::showMemoryError()
{
    shell_.host().ask(memoryText, memoryCaption, Buttons::Ok, Icon::Error);
    running_ = false;
    live_.stop();
}

PlotTick MultiPlot::sample(bool drawable)
{
    PlotTick tick;
    if (!running_ || busy_)
        return tick;
    const BusyFlag busy(busy_);
    if (!plotSamplesNow(live_, shell_.session().identity.stationId != station_, online(), running_))
        return tick;
    if (!drawable || paused_ || printing_)
        return tick;
    const double now = source_.clock();
    const bool wide = sourceKind() == PlotSourceKind::VoltMeter;
    std::array<float, maxPlotTraces> values = lastValues_;
    for (int i = 0; i < chart_.traceCount(); ++i) {
        const PlotTrace& trace = chart_.trace(i);
        const TraceReading reading = readTrace(shell_, trace, wide);
        if (reading.error == LinkError::None)
            values[static_cast<std::size_t>(i)] = reading.value;
        else if (!trace.ownStation) {
            fail(reading.error, shell_.session().identity.stationId);
            return tick;
        }
    }
    if (trigger_.waiting()) {
        const TraceReading reading = readTrace(shell_, trigger_.trace, wide);
        if (reading.error != LinkError::None) {
            fail(reading.error, trigger_.trace.ownStation ? trigger_.trace.station : station_);
            return tick;
        }
        // Firing restarts the recording at this instant, with this sample first.
        if (trigger_.test(reading.value)) {
            chart_.reset(now);
            tick.redraw = true;
        }
    }
    lastValues_ = values;
    tick.step = chart_.record(static_cast<float>(now), values);
    tick.sampled = true;
    tick.show = !trigger_.waiting();
    return tick;
}

void MultiPlot::fail(LinkError error, char station)
{
    live_.closeOnNextTick();
    showLinkError(shell_.host(), station, error);
}

void MultiPlot::reset()
{
    chart_.reset(online() ? std::optional<double>(source_.clock()) : std::nullopt);
    trigger_.rearm();
    lastValues_.fill(0.0f);
}

void MultiPlot::run()
{
    if (!online() || !runAvailable_ || !paused_)
        return;
    reset();
    paused_ = false;
    fileName_.clear();
}

void MultiPlot::pause()
{
    if (!running_)
        return;
    paused_ = true;
    if (chart_.traceCount() > 0 && selected_ < 0)
        selected_ = 0;
}

void MultiPlot::deleteSelected()
{
    if (selected_ < 0 || selected_ >= chart_.traceCount())
        return;
    chart_.removeTrace(selected_);
    for (int i = selected_; i + 1 < maxPlotTraces; ++i)
        lastValues_[static_cast<std::size_t>(i)] = lastValues_[static_cast<std::size_t>(i + 1)];
    if (chart_.traceCount() == 0)
        selected_ = -1;
    else if (selected_ >= chart_.traceCount())
        selected_ = chart_.traceCount() - 1;
}

void MultiPlot::selectNext()
{
    if (chart_.traceCount() > 0)
        selected_ = (selected_ + 1) % chart_.traceCount();
}

void MultiPlot::selectPrevious()
{
    if (chart_.traceCount() > 0)
        selected_ = selected_ <= 0 ? chart_.traceCount() - 1 : selected_ - 1;
}

void MultiPlot::select(int trace)
{
    if (trace >= 0 && trace < chart_.traceCount())
        selected_ = trace;
}

bool MultiPlot::placeCursors()
{
    if (!paused_ || selected_ < 0 || chart_.hasCursors(selected_))
        return false;
    return chart_.placeCursorsByTime(selected_);
}

void MultiPlot::stepCursor(int steps)
{
    if (paused_ && selected_ >= 0)
        chart_.stepCursor(selected_, pickedCursor_, steps);
}

bool MultiPlot::clickAt(int x)
{
    if (!paused_ || selected_ < 0 || !chart_.hasCursors(selected_))
        return false;
    pickedCursor_ = chart_.moveNearerCursorTo(selected_, x);
    return true;
}

bool MultiPlot::dragTo(int x)
{
    if (!paused_ || selected_ < 0 || !chart_.hasCursors(selected_))
        return false;
    chart_.moveCursorTo(selected_, pickedCursor_, x);
    return true;
}

void MultiPlot::addTrace(const PlotTrace& trace)
{
    if (!chart_.addTrace(trace))
        return;
    if (!paused_)
        reset();
}

void MultiPlot::replaceTrace(int index, const PlotTrace& trace)
{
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
    MonitorGroups& groups = source_.groups();
    for (int i = 0; i < chart_.traceCount(); ++i) {
        const PlotTrace& trace = chart_.trace(i);
        if (itemAt(groups, sourceKind(), trace.group, trace.itemIndex)) {
            MonitorItem& item = groups[static_cast<std::size_t>(trace.group)].items[static_cast<std::size_t>(trace.itemIndex)];
            item.rangeMax = trace.max();
            item.rangeMin = trace.min();
        }
    }
}

PlotSelection MultiPlot::selectionOfTraces() const
{
    PlotSelection slots{};
    std::size_t next = 0;
    for (int i = 0; i < chart_.traceCount(); ++i) {
        const PlotTrace& trace = chart_.trace(i);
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
    if (chart_.traceCount() == 0) {
        shell_.host().beep();
        return false;
    }
    if (!writePlotFile(shell_.host(), path, multiPlotText(chart_)))
        return false;
    pause();
    fileName_ = path.filename().string();
    return true;
}

bool MultiPlot::load(const std::filesystem::path& path)
{
    const PlotFileRead read = readMultiPlotFile(path, path.string());
    if (!read) {
        shell_.host().ask(read.message, read.caption, Buttons::Ok, Icon::Warning);
        return false;
    }
    const PlotRecording& recording = *read.recording;
    pause();
    std::array<PlotTrace, maxPlotTraces> traces{};
    int missing = 0;
    int freeAddresses = 0;
    const int count = static_cast<int>(recording.traces.size());
    for (int i = 0; i < count; ++i) {
        PlotTrace& trace = traces[static_cast<std::size_t>(i)];
        trace = traceFromFile(recording.traces[static_cast<std::size_t>(i)]);
        if (online()) {
            if (trace.freeAddress())
                ++freeAddresses;
            else if (!refreshLoadedTrace(trace, source_.groups(), sourceKind(), shell_.session().identity.typeCode))
                ++missing;
        }
        settleLoadedRange(trace, source_.groups(), sourceKind());
    }
    while (chart_.traceCount() > 0)
        chart_.removeTrace(chart_.traceCount() - 1);
    for (int i = 0; i < count; ++i)
        chart_.addTrace(traces[static_cast<std::size_t>(i)]);
    chart_.reset(std::nullopt);
    if (!loadRecording(chart_.ring(), recording) || !chart_.growToNeeded()) {
        showMemoryError();
        return false;
    }
    selected_ = std::min(std::max(selected_, 0), count - 1);
    fileName_ = path.filename().string();
    chart_.reanchor();
    runAvailable_ = missing == 0 && freeAddresses == 0;
    if (freeAddresses > 0)
        shell_.host().ask("The multiplot file holds a trace on a free address, whose data type and scaling the file "
                          "does not keep.  The 'Run' Button will be disabled.",
                          "Pelorin", Buttons::Ok, Icon::Information);
    else if (missing > 0 && sourceKind() == PlotSourceKind::MotionData)
        shell_.host().ask("The multiplot file was not generated with the current .ini file or it was created from "
                          "the voltmeter multiplot screen.  The 'Run' Button will be disabled.",
                          "Pelorin", Buttons::Ok, Icon::None);
    else if (missing > 0)
        shell_.host().ask("The multiplot file was not generated with the current .ini file or it was created from "
                          "the motion data multiplot screen.",
                          "Error Opening File", Buttons::Ok, Icon::Warning);
    return true;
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

MultiPlot::LegendRow MultiPlot::legendRow(int trace) const
{
    LegendRow row;
    if (trace < 0 || trace >= chart_.traceCount())
        return row;
    const SampleRing& ring = chart_.ring();
    row.label = chart_.trace(trace).item.label.str();
    if (ring.count(trace) > 0)
        row.value = formatNumber("%7.1f", ring.value(ring.newest(), trace));
    if (!paused_ || !chart_.hasCursors(trace))
        return row;
    const int first = chart_.cursorSample(trace, 0);
    const int second = chart_.cursorSample(trace, 1);
    const bool firstIn = chart_.inView(chart_.samplePoint(trace, first));
    const bool secondIn = chart_.inView(chart_.samplePoint(trace, second));
    const double x1 = chart_.viewSeconds(first);
    const double x2 = chart_.viewSeconds(second);
    const double y1 = ring.value(first, trace);
    const double y2 = ring.value(second, trace);
    row.x1 = firstIn ? formatNumber("%4.1f", x1) : offReadout;
    row.y1 = firstIn ? formatNumber("%7.1f", y1) : "";
    row.x2 = secondIn ? formatNumber("%4.1f", x2) : offReadout;
    row.y2 = secondIn ? formatNumber("%7.1f", y2) : "";
    if (firstIn && secondIn) {
        row.dx = formatNumber(" %4.1f ", x2 - x1);
        row.dy = formatNumber(" %7.1f ", y2 - y1);
    }
    if (const auto mean = chart_.cursorAverage(trace))
        row.average = formatNumber("     %7.1f     ", *mean);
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

}  // namespace kvx

namespace kvx {

std::string legend::headerText()
{
    std::string line;
    for (const Header& header : headers)
        placeText(line, header.column, header.text);
    return line;
}

std::string MultiPlot::legendText(int trace) const
{
    const LegendRow row = legendRow(trace);
    std::string line;
    placeText(line, legend::label, row.label);
    placeText(line, legend::value, row.value);
    placeText(line, legend::x1, row.x1);
    placeText(line, legend::y1, row.y1);
    placeText(line, legend::x2, row.x2);
    placeText(line, legend::y2, row.y2);
    placeText(line, legend::dx, row.dx);
    placeText(line, legend::dy, row.dy);
    placeText(line, legend::average, row.average);
    // The colour line is drawn over these columns.
    placeText(line, legend::colour, std::string(legend::colourEnd - legend::colour + 1, ' '));
    return line;
}

PlotPrintout MultiPlot::printout() const
{
    PlotPrintout out;
    out.title = printTitle();
    out.sourceWidth = chart_.width();
    out.sourceHeight = chart_.height();
    out.grid = gridOn_;
    out.timeText = timeScaleText(secondsPerDivision_);
    if (const auto labels = yLabels()) {
        out.topLabel = labels->first;
        out.bottomLabel = labels->second;
    }
    out.cursorColour = cursorColour(scheme_);
    out.legendHeader = legend::headerText();
    for (int i = 0; i < chart_.traceCount(); ++i) {
        const PlotTrace& trace = chart_.trace(i);
        out.curves.push_back({visibleCurveColour(trace.colour, scheme_), trace.width, chart_.curve(i)});
        out.legend.push_back({legendText(i), visibleCurveColour(trace.colour, scheme_), trace.width});
        if (paused_ && chart_.hasCursors(i))
            for (int which = 0; which < 2; ++which)
                out.cursors.push_back(chart_.samplePoint(i, chart_.cursorSample(i, which)));
    }
    return out;
}

}  // namespace kvx
