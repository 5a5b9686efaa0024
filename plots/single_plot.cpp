#include "plots/single_plot.h"

#include <algorithm>
#include <cctype>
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
    for (int slot = 0; slot < singlePlotSlots; ++slot)
        if (!taken[static_cast<std::size_t>(slot)])
            return slotAllowed(arrangement, slot) ? std::optional<int>(slot) : std::nullopt;
    return std::nullopt;
}

std::string singlePlotFileName(std::string_view label)
{
    std::string name;
    for (const char c : label) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper >= 'A' && upper <= 'Z' && name.size() < fileNameLetters)
            name += upper;
    }
    return name + ".SPV";
}

double singleScale(double secondsPerDivision)
{
    if (!std::isfinite(secondsPerDivision))
        return 5.0;
    return std::clamp(secondsPerDivision, minSecondsPerDivision, maxSingleSecondsPerDivision);
}

SinglePlot::SinglePlot(ShellServices& shell, PlotSource& source, int slot, PlotItemRef item)
    : shell_(shell), source_(source), slot_(slot), item_(item), station_(shell.session().identity.stationId),
      chart_(1), secondsPerDivision_(singleScale(shell.settings().singlePlot.secondsPerDivision)),
      gridOn_(shell.settings().singlePlot.gridOn != 0),
      arrangement_(arrangementFromSetting(shell.settings().singlePlot.arrangement)),
      scheme_(PlotScheme::from(shell.settings().plotColours))
{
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

bool SinglePlot::online() const
{
    return shell_.session().identity.online;
}

void SinglePlot::showMemoryError()
{
    shell_.host().ask("CANNOT ALLOCATE MEMORY", "Memory Allocate", Buttons::Ok, Icon::Error);
    running_ = false;
    memoryFailed_ = true;
    live_.stop();
}

void SinglePlot::applyScale()
{
    int perDivision = chart_.width() / timeDivisions(arrangement_);
    if (perDivision < smallestDivisionPixels)
        perDivision = pixelsPerDivision;
    chart_.setSecondsPerDivision(secondsPerDivision_, perDivision);
}

bool SinglePlot::setArea(int width, int height)
{
    const double before = chart_.pixelsPerSecond();
    chart_.setArea(width, height);
    applyScale();
    // A new width is a new time scale: the recording stays and is shown anew.
    if (chart_.pixelsPerSecond() != before)
        chart_.reanchor();
    if (chart_.growToNeeded())
        return true;
    showMemoryError();
    return false;
}

void SinglePlot::applySetup(PlotItemRef item, float max, float min, double secondsPerDivision, bool gridOn,
                            Arrangement arrangement, const PlotScheme& scheme)
{
    const bool otherItem = !(item == item_) && itemAt(source_.groups(), source_.kind(), item.group, item.item);
    if (otherItem) {
        item_ = item;
        PlotTrace trace = traceFromItem(source_.groups(), item.group, item.item, shell_.session().identity.typeCode);
        while (chart_.traceCount() > 0)
            chart_.removeTrace(0);
        chart_.addTrace(trace);
    }
    // Another item starts with its own range; the range typed in is this item's.
    if (!otherItem && chart_.traceCount() > 0 && usableRange(max, min)) {
        PlotTrace& trace = chart_.trace(0);
        trace.item.rangeMax = max;
        trace.item.rangeMin = min;
        if (itemAt(source_.groups(), source_.kind(), item_.group, item_.item)) {
            MonitorItem& kept =
                source_.groups()[static_cast<std::size_t>(item_.group)].items[static_cast<std::size_t>(item_.item)];
            kept.rangeMax = max;
            kept.rangeMin = min;
        }
    }
    secondsPerDivision_ = singleScale(secondsPerDivision);
    gridOn_ = gridOn;
    arrangement_ = arrangement;
    scheme_ = scheme;
    if (chart_.traceCount() > 0)
        chart_.trace(0).colour = scheme_.line;
    HostSettings& settings = shell_.settings();
    settings.singlePlot.secondsPerDivision = static_cast<float>(secondsPerDivision_);
    settings.singlePlot.gridOn = gridOn ? 1 : 0;
    settings.singlePlot.arrangement = static_cast<std::int32_t>(arrangement);
    settings.plotColours = scheme.colours();
    applyScale();
    if (otherItem || !paused_)
        reset();
    else
        chart_.reanchor();
}

void SinglePlot::setArrangement(Arrangement arrangement)
{
    arrangement_ = arrangement;
    if (!cursorsOffered(arrangement))
        chart_.clearCursors();
    applyScale();
}

PlotTick SinglePlot::sample(bool drawable)
{
    PlotTick tick;
    if (busy_)
        return tick;
    const BusyFlag busy(busy_);
    if (!plotSamplesNow(live_, shell_.session().identity.stationId != station_, online(), running_))
        return tick;
    if (!drawable || !running_ || paused_ || printing_ || chart_.traceCount() == 0)
        return tick;
    const TraceReading reading =
        readTrace(shell_, chart_.trace(0), source_.kind() == PlotSourceKind::VoltMeter);
    if (reading.error != LinkError::None) {
        live_.closeOnNextTick();
        showLinkError(shell_.host(), chart_.trace(0).ownStation ? chart_.trace(0).station : station_, reading.error);
        return tick;
    }
    std::array<float, maxPlotTraces> values{};
    values[0] = reading.value;
    tick.step = chart_.record(static_cast<float>(source_.clock()), values);
    tick.sampled = true;
    tick.show = true;
    return tick;
}

void SinglePlot::pause()
{
    paused_ = true;
}

void SinglePlot::runAgain()
{
    if (!online())
        return;
    reset();
    paused_ = false;
    name_.clear();
}

void SinglePlot::reset()
{
    chart_.reset(online() ? std::optional<double>(source_.clock()) : std::nullopt);
}

bool SinglePlot::placeCursors()
{
    if (!paused_ || chart_.hasCursors(0) || !cursorsOffered(arrangement_))
        return false;
    return chart_.placeCursorsByX(0);
}

void SinglePlot::stepCursor(int steps)
{
    if (paused_ && cursorsOffered(arrangement_))
        chart_.stepCursor(0, picked_, steps);
}

bool SinglePlot::clickAt(int x)
{
    if (!paused_ || !chart_.hasCursors(0))
        return false;
    picked_ = chart_.moveNearerCursorTo(0, x);
    return true;
}

bool SinglePlot::dragTo(int x)
{
    if (!paused_ || !chart_.hasCursors(0) || !cursorsOffered(arrangement_))
        return false;
    chart_.moveCursorTo(0, picked_, x);
    return true;
}

std::array<std::string, 10> SinglePlot::readouts() const
{
    std::array<std::string, 10> lines;
    lines.fill(blankReadout);
    if (!cursorsOffered(arrangement_) || chart_.traceCount() == 0)
        return lines;
    lines[0] = "     mouse  ";
    lines[2] = "      pt 1  ";
    lines[4] = "      pt 2  ";
    lines[6] = "     delta  ";
    lines[8] = "      avg   ";
    const PlotTrace& trace = chart_.trace(0);
    if (pointer_ && chart_.inView(*pointer_)) {
        const double value =
            trace.max() - static_cast<double>(pointer_->y) / chart_.height() * (trace.max() - trace.min());
        lines[1] = formatNumber(" %7.1f,", pointer_->x * chart_.secondsPerPixel()) + formatNumber("%7.1f ", value);
    }
    if (!paused_ || !chart_.hasCursors(0))
        return lines;
    const SampleRing& ring = chart_.ring();
    const int first = chart_.cursorSample(0, 0);
    const int second = chart_.cursorSample(0, 1);
    const bool firstIn = chart_.inView(chart_.samplePoint(0, first));
    const bool secondIn = chart_.inView(chart_.samplePoint(0, second));
    const auto pair = [](double t, double v) { return formatNumber(" %7.1f,", t) + formatNumber("%7.1f ", v); };
    lines[3] = firstIn ? pair(chart_.viewSeconds(first), ring.value(first, 0)) : offReadout;
    lines[5] = secondIn ? pair(chart_.viewSeconds(second), ring.value(second, 0)) : offReadout;
    if (firstIn && secondIn)
        lines[7] = pair(chart_.viewSeconds(second) - chart_.viewSeconds(first),
                        static_cast<double>(ring.value(second, 0)) - ring.value(first, 0));
    if (const auto mean = chart_.cursorAverage(0))
        lines[9] = formatNumber("     %7.1f     ", *mean);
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
    if (!writePlotFile(shell_.host(), path, singlePlotText(chart_)))
        return false;
    if (!paused_)
        reset();
    return true;
}

bool SinglePlot::load(const std::filesystem::path& path)
{
    const PlotFileRead read = readSinglePlotFile(path, path.string());
    if (!read) {
        shell_.host().ask(read.message, read.caption, Buttons::Ok, Icon::Warning);
        return false;
    }
    const PlotRecording& recording = *read.recording;
    const std::string& label = recording.traces[0].label;
    if (online() && (chart_.traceCount() == 0 || label != fileLabel(chart_.trace(0).item.label.view()))) {
        shell_.host().ask("Data name does not match", "Open file", Buttons::Ok, Icon::Warning);
        return false;
    }
    if (!online())
        name_ = label;
    if (chart_.traceCount() == 0) {
        PlotTrace trace;
        trace.item.label = label;
        trace.item.rangeMax = 100.0f;
        trace.item.rangeMin = -100.0f;
        trace.colour = scheme_.line;
        chart_.addTrace(trace);
    }
    pause();
    chart_.reset(std::nullopt);
    if (!loadRecording(chart_.ring(), recording) || !chart_.growToNeeded()) {
        showMemoryError();
        return false;
    }
    chart_.reanchor();
    return true;
}

std::string SinglePlot::caption() const
{
    const std::string label = chart_.traceCount() > 0 ? chart_.trace(0).item.label.str() : std::string();
    if (online())
        return std::string("KVX ") + station_ + ": " + label;
    return std::string("KVX ") + station_ + ": Offline " + name_;
}

}  // namespace kvx

namespace kvx {

PlotPrintout SinglePlot::printout() const
{
    PlotPrintout out;
    out.title = caption();
    out.sourceWidth = chart_.width();
    out.sourceHeight = chart_.height();
    out.grid = gridOn_;
    out.gridSpacing = std::max(1, static_cast<int>(std::lround(chart_.pixelsPerSecond() * secondsPerDivision_)));
    out.cursorColour = cursorColour(scheme_);
    out.timeText = singleTimeScaleText(secondsPerDivision_);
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
    if (paused_ && chart_.hasCursors(0)) {
        for (int which = 0; which < 2; ++which)
            out.cursors.push_back(chart_.samplePoint(0, chart_.cursorSample(0, which)));
        const auto lines = readouts();
        for (std::size_t i = 2; i + 1 < lines.size(); i += 2)
            out.notes.push_back(trimmedLabel(lines[i]) + " " + lines[i + 1]);
    }
    return out;
}

}  // namespace kvx
