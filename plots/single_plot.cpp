/*
 * Maps arrangements and slots to screen frames, and runs a plot of one item whose chart is set up
 * with at most one trace, at index 0. When the item cannot be found there is no trace, so the
 * methods here check the trace count before they use it. sample records the item's value against
 * the source's clock, applySetup and load change what is shown, and readouts and printout turn the
 * same chart into text and curves. The pixels per division depend on the arrangement, so a change
 * of it has to be followed by applyScale.
 */
#include "plots/single_plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "link/host.h"
#include "plots/plot_files.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/text_file.h"

namespace kvx {

namespace {

constexpr int cascadeStep = 30;
constexpr int arrangedWidth = 640;
constexpr int smallestDivisionPixels = 10;
constexpr std::size_t fileNameLetters = 8;
constexpr const char* blankReadout = "                 ";

}  // namespace

Arrangement arrangementFromSetting(int stored)
{
    return stored >= 0 && stored <= 3 ? static_cast<Arrangement>(stored) : Arrangement::None;
}

std::optional<PixelRect> arrangedFrame(Arrangement arrangement, int slot, int naturalWidth, int naturalHeight)
{
    if (!slotAllowed(arrangement, slot))
        return std::nullopt;
    switch (arrangement) {
    case Arrangement::None: return PixelRect{cascadeStep * slot, cascadeStep * slot, naturalWidth, naturalHeight};
    case Arrangement::OneByTwo: return PixelRect{0, 240 * slot, arrangedWidth, 240};
    case Arrangement::OneByFour: return PixelRect{0, 120 * slot, arrangedWidth, 120};
    // Slots run down the columns: 0 and 1 fill the left one from top to bottom, 2 and 3 the right
    // one. Slot 3 stands at (320, 240).
    case Arrangement::TwoByTwo: return PixelRect{320 * (slot / 2), 240 * (slot % 2), 320, 240};
    }
    return std::nullopt;
}

bool slotAllowed(Arrangement arrangement, int slot)
{
    if (slot < 0 || slot >= singlePlotSlots)
        return false;
    return arrangement != Arrangement::OneByTwo || slot < 2;
}

int timeDivisions(Arrangement arrangement)
{
    return arrangement == Arrangement::OneByTwo || arrangement == Arrangement::OneByFour ? 10 : 4;
}

bool cursorsOffered(Arrangement arrangement)
{
    return arrangement != Arrangement::OneByFour;
}

std::optional<int> slotForNewPlot(const std::array<bool, singlePlotSlots>& taken, Arrangement arrangement)
{
    // Trying only the lowest free slot is enough, since a slot is refused for being too high:
    // under 1x2 with 0 and 1 taken, slot 2 is refused and 3 would be too.
    for (int slot = 0; slot < singlePlotSlots; ++slot)
        if (!taken[static_cast<std::size_t>(slot)])
            return slotAllowed(arrangement, slot) ? std::optional<int>(slot) : std::nullopt;
    return std::nullopt;
}

std::string singlePlotFileName(std::string_view label)
{
    std::string name;
    for (const char c : label) {
        // toupper needs a value in the unsigned char range, and a plain char may be negative.
        // "Pump 12 speed" gives PUMPSPEE.SPV: digits and blanks are skipped and the ninth letter
        // is dropped.
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper >= 'A' && upper <= 'Z' && name.size() < fileNameLetters)
            name += upper;
    }
    return name + ".SPV";
}

double singleScale(double secondsPerDivision)
{
    // std::clamp would hand a NaN back unchanged, so this test has to come first.
    if (!std::isfinite(secondsPerDivision))
        return 5.0;
    return std::clamp(secondsPerDivision, minSecondsPerDivision, maxSingleSecondsPerDivision);
}

SinglePlot::SinglePlot(ShellServices& shell, PlotSource& source, int slot, PlotItemRef item)
    : StripPlot(shell, source, 1, singleScale(shell.settings().singlePlot.secondsPerDivision),
                shell.settings().singlePlot.gridOn != 0),
      slot_(slot), item_(item), arrangement_(arrangementFromSetting(shell.settings().singlePlot.arrangement))
{
    // An item that cannot be found leaves the chart without a trace; the plot is still built.
    if (itemAt(source_.groups(), source_.kind(), item.group, item.item)) {
        PlotTrace trace = traceFromItem(source_.groups(), item.group, item.item, shell_.session().identity.typeCode);
        trace.colour = scheme_.line;
        chart_.addTrace(trace);
    }
    if (!chart_.ring().allocate(initialRingSamples))
        showMemoryError();
    applyScale();
    reset();
}

int SinglePlot::cursorTrace() const
{
    return cursorsOffered(arrangement_) && chart_.traceCount() > 0 ? 0 : -1;
}

void SinglePlot::applyScale()
{
    // A width of 640 gives 64 pixels per division with 10 divisions and 160 with 4. A width of 36
    // over 4 divisions would give 9, which is too narrow, so the fixed spacing is used.
    int perDivision = chart_.width() / timeDivisions(arrangement_);
    if (perDivision < smallestDivisionPixels)
        perDivision = pixelsPerDivision;
    chart_.setSecondsPerDivision(secondsPerDivision_, perDivision);
}

void SinglePlot::applySetup(PlotItemRef item, float max, float min, double secondsPerDivision, bool gridOn,
                            Arrangement arrangement, const PlotScheme& scheme)
{
    // Only a different item that exists in the source counts as a change; an unknown one leaves
    // the current trace in place.
    const bool otherItem = !(item == item_) && itemAt(source_.groups(), source_.kind(), item.group, item.item);
    if (otherItem) {
        item_ = item;
        PlotTrace trace = traceFromItem(source_.groups(), item.group, item.item, shell_.session().identity.typeCode);
        while (chart_.traceCount() > 0)
            chart_.removeTrace(0);
        chart_.addTrace(trace);
    }
    // The range typed in (the dialog shows a newly chosen item's own) is the item's from now on.
    if (chart_.traceCount() > 0 && usableRange(max, min)) {
        PlotTrace& trace = chart_.trace(0);
        trace.item.rangeMax = max;
        trace.item.rangeMin = min;
        keepRange(trace);
    }
    secondsPerDivision_ = singleScale(secondsPerDivision);
    arrangement_ = arrangement;
    takeScheme(gridOn, scheme);
    if (chart_.traceCount() > 0)
        chart_.trace(0).colour = scheme_.line;
    HostSettings& settings = shell_.settings();
    settings.singlePlot.secondsPerDivision = static_cast<float>(secondsPerDivision_);
    settings.singlePlot.gridOn = gridOn ? 1 : 0;
    settings.singlePlot.arrangement = static_cast<std::int32_t>(arrangement);
    applyScale();
    // A paused plot that keeps its item is only reanchored, so that its recording can still be
    // measured at the new scale.
    if (otherItem || !paused_)
        reset();
    else
        chart_.reanchor();
}

void SinglePlot::setArrangement(Arrangement arrangement)
{
    arrangement_ = arrangement;
    // Cursors already placed are removed here, since 1x4 has no readouts for them; cursorTrace
    // offers no trace for new ones.
    if (!cursorsOffered(arrangement))
        chart_.clearCursors();
    applyScale();
}

PlotTick SinglePlot::sample(bool drawable)
{
    return sampleWith<PlotTick>(drawable, [this](PlotTick& tick) {
        if (chart_.traceCount() == 0)
            return;
        const TraceReading reading = read(chart_.trace(0));
        // A failed read returns before record, so the ring gets no sample, and sampled is not set,
        // which keeps the view from drawing a step.
        if (reading.error != LinkError::None) {
            failRead(chart_.trace(0), reading.error);
            return;
        }
        std::array<float, maxPlotTraces> values{};
        values[0] = reading.value;
        tick.step = chart_.record(static_cast<float>(source_.clock()), values);
        tick.sampled = true;
        tick.show = true;
    });
}

void SinglePlot::runAgain()
{
    if (online())
        restart();
}

std::array<std::string, 10> SinglePlot::readouts() const
{
    std::array<std::string, 10> lines;
    // Labels go to the even indices and their values to the odd ones after them. Lines not set
    // below stay blank, so the column keeps its ten lines.
    lines.fill(blankReadout);
    if (!cursorsOffered(arrangement_) || chart_.traceCount() == 0)
        return lines;
    lines[0] = "     mouse  ";
    lines[2] = "      pt 1  ";
    lines[4] = "      pt 2  ";
    lines[6] = "     delta  ";
    lines[8] = "      avg   ";
    const PlotTrace& trace = chart_.trace(0);
    const auto pair = [](double t, double v) { return formatNumber(" %7.1f,", t) + formatNumber("%7.1f ", v); };
    if (pointer_ && chart_.inView(*pointer_)) {
        // Pixel rows count from the top, so y 0 is the maximum. With a range of 100 to -100 and a
        // height of 200, y 50 reads 100 - 50 / 200 * 200 = 50.
        const double value =
            trace.max() - static_cast<double>(pointer_->y) / chart_.height() * (trace.max() - trace.min());
        lines[1] = pair(pointer_->x * chart_.secondsPerPixel(), value);
    }
    const auto reading = paused_ ? chart_.cursorReading(0) : std::nullopt;
    if (!reading)
        return lines;
    lines[3] = reading->firstShown ? pair(reading->x1, reading->y1) : offReadout;
    lines[5] = reading->secondShown ? pair(reading->x2, reading->y2) : offReadout;
    // The difference needs both points in view; with one of them off, its value line stays blank.
    if (reading->firstShown && reading->secondShown)
        lines[7] = pair(reading->x2 - reading->x1, reading->y2 - reading->y1);
    lines[9] = formatNumber("     %7.1f     ", reading->average);
    return lines;
}

std::pair<std::string, std::string> SinglePlot::rangeLabels() const
{
    if (chart_.traceCount() == 0)
        return {};
    return {formatNumber("%6.0f", chart_.trace(0).max()), formatNumber("%6.0f", chart_.trace(0).min())};
}

bool SinglePlot::save(const std::filesystem::path& path)
{
    return writeRecording(path, singlePlotText(chart_), AfterSave::NewRecording);
}

bool SinglePlot::load(const std::filesystem::path& path)
{
    const auto read = readRecording(readSinglePlotFile, path);
    if (!read)
        return false;
    const PlotRecording& recording = *read;
    const std::string& label = recording.traces[0].label;
    // An online plot takes only a file of its own item. Its label passes through fileLabel before
    // the comparison, while the file's label is compared as read. Offline any label is accepted
    // and kept for the caption.
    if (online() && (chart_.traceCount() == 0 || label != fileLabel(chart_.trace(0).item.label.view()))) {
        shell_.host().ask("Data name does not match", "Open file", Buttons::Ok, Icon::Warning);
        return false;
    }
    if (!online())
        name_ = label;
    // A plot without a trace has nothing to show the samples on, so one is made with a provisional
    // range of 100 to -100.
    if (chart_.traceCount() == 0) {
        PlotTrace trace;
        trace.item.label = label;
        trace.item.rangeMax = 100.0f;
        trace.item.rangeMin = -100.0f;
        trace.colour = scheme_.line;
        chart_.addTrace(trace);
    }
    return showRecording(recording);
}

std::string SinglePlot::caption() const
{
    const std::string label = chart_.traceCount() > 0 ? chart_.trace(0).item.label.str() : std::string();
    if (online())
        return std::string("KVX ") + station_ + ": " + label;
    return std::string("KVX ") + station_ + ": Offline " + name_;
}

PlotPrintout SinglePlot::printout() const
{
    PlotPrintout out = printoutOf(caption(), chart_.width(), chart_.height());
    // At 12.8 pixels per second and 5 seconds per division the grid lines stand 64 pixels apart.
    // The lower bound keeps the spacing from rounding to 0.
    out.gridSpacing = std::max(1, static_cast<int>(std::lround(chart_.pixelsPerSecond() * shownSecondsPerDivision())));
    out.timeText = singleTimeScaleText(shownSecondsPerDivision());
    if (chart_.traceCount() == 0)
        return out;
    const auto [top, bottom] = rangeLabels();
    out.topLabel = top;
    out.bottomLabel = bottom;
    const std::uint32_t colour = visibleCurveColour(chart_.trace(0).colour, scheme_);
    out.curves.push_back({colour, chart_.trace(0).width, chart_.curve(0)});
    std::string line;
    placeText(line, 1, chart_.trace(0).item.label.view());
    out.legend.push_back({line, colour, chart_.trace(0).width});
    if (!out.cursors.empty()) {
        const auto lines = readouts();
        // Starting at 2 leaves out the mouse pair; the label and value lines of the other four
        // pairs are joined into one note each.
        for (std::size_t i = 2; i + 1 < lines.size(); i += 2)
            out.notes.push_back(trimmedLabel(lines[i]) + " " + lines[i + 1]);
    }
    return out;
}

}  // namespace kvx
