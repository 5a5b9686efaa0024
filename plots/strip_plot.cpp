/*
 * Keeps a scrolling recording's view in step with the plot area, the zoom and the cursors. While
 * zoomed, ownView_ holds the scale and scroll to come back to and the chart holds the shown view;
 * with ownView_ empty the chart's view is the plot's own. Resizing, emptying and loading put the
 * own view back before they touch the scale or the ring. Zooming, panning and moving cursors need
 * paused_, and the measurements read one trace's samples from the ring.
 */
#include "plots/strip_plot.h"

#include <algorithm>
#include <cmath>

#include "plots/plot_files.h"

namespace kvx {

namespace {

// How far a view may zoom in or out from the plot's own.
constexpr double maxZoom = 1000.0;

}  // namespace

StripPlot::StripPlot(ShellServices& shell, PlotSource& source, int columns, double secondsPerDivision, bool gridOn)
    : PlotModel(shell, source, gridOn), chart_(columns), secondsPerDivision_(secondsPerDivision)
{
}

void StripPlot::applyScale()
{
    chart_.setSecondsPerDivision(secondsPerDivision_, pixelsPerDivision);
}

bool StripPlot::growRing()
{
    // Each caller runs this with the plot's own scale in the chart, since the need is worked out
    // from the chart's present scale.
    if (chart_.growToNeeded())
        return true;
    showMemoryError();
    return false;
}

bool StripPlot::setArea(int width, int height)
{
    // The plot's own scale first: the ring is sized for it, not for a zoomed view.
    std::optional<StripChart::View> zoomedView;
    if (ownView_) {
        zoomedView = chart_.view();
        chart_.setView(*ownView_);
        ownView_.reset();
    }
    const double before = chart_.pixelsPerSecond();
    chart_.setArea(width, height);
    applyScale();
    // A new time scale: the recording stays and is shown anew.
    if (chart_.pixelsPerSecond() != before) {
        // zoomedView is dropped with the old scale, so ownView_ stays empty and the plot is no
        // longer zoomed.
        chart_.reanchor();
        zoomedView.reset();
    }
    const bool grown = growRing();
    if (zoomedView) {
        // The zoom comes back even when the ring could not grow; the result is only passed on.
        ownView_ = chart_.view();
        chart_.setView(*zoomedView);
    }
    return grown;
}

bool StripPlot::zoomAt(PixelPoint pointer, double factor)
{
    // Written as a negation so that a NaN factor is refused along with zero and negative ones.
    if (!paused_ || !(factor > 0))
        return false;
    const StripChart::View now = chart_.view();
    const StripChart::View own = ownView_.value_or(now);
    // The limits are taken from the plot's own scale, not the shown one, so repeated small zooms
    // cannot add up past them.
    const double pixelsPerSecond =
        std::clamp(now.pixelsPerSecond * factor, own.pixelsPerSecond / maxZoom, own.pixelsPerSecond * maxZoom);
    if (pixelsPerSecond == now.pixelsPerSecond)
        return false;
    // The time under the pointer must stay there. With scroll 1000, 10 pixels per second and the
    // pointer at 200, t is 120 s; at factor 2 the new scroll is 120 x 20 - 200 = 2200.
    const double t = (pointer.x + static_cast<double>(now.scrollX)) / now.pixelsPerSecond;
    ownView_ = own;
    chart_.setView({pixelsPerSecond, std::llround(t * pixelsPerSecond - pointer.x)});
    return true;
}

bool StripPlot::panBy(int dx, int)
{
    if (!paused_ || dx == 0)
        return false;
    const StripChart::View now = chart_.view();
    if (!ownView_)
        ownView_ = now;
    // A drag to the right lowers the scroll, so the curves follow the pointer and earlier times
    // come in at the left.
    chart_.setView({now.pixelsPerSecond, now.scrollX - dx});
    return true;
}

bool StripPlot::resetView()
{
    if (!ownView_)
        return false;
    chart_.setView(*ownView_);
    ownView_.reset();
    return true;
}

double StripPlot::shownSecondsPerDivision() const
{
    if (!ownView_)
        return secondsPerDivision_;
    // More pixels per second means fewer seconds per division: 5 s at an own scale of 10 shown at
    // 20 gives 2.5 s.
    return secondsPerDivision_ * ownView_->pixelsPerSecond / chart_.pixelsPerSecond();
}

PlotRecording StripPlot::visibleRecording() const
{
    PlotRecording out;
    const SampleRing& ring = chart_.ring();
    const int traces = chart_.traceCount();
    for (int i = 0; i < traces; ++i) {
        PlotFileTrace line;
        line.label = chart_.trace(i).item.label.str();
        line.recorded = ring.count(i) > 0;
        out.traces.push_back(line);
    }
    if (traces == 0)
        return out;
    const double from = chart_.leftEdgeTime();
    const double to = from + chart_.width() * chart_.secondsPerPixel();
    for (int k = 0, s = ring.oldest(0); k < ring.count(0); ++k, s = ring.next(s)) {
        const double t = ring.time(s);
        if (t < from || t > to)
            continue;
        // Samples lie flat, the time first and then one value per trace in slot order: three
        // traces make four numbers a sample.
        out.samples.push_back(ring.time(s));
        for (int i = 0; i < traces; ++i)
            out.samples.push_back(ring.value(s, i));
    }
    return out;
}

TraceSeries StripPlot::measuredSeries(int trace) const
{
    // Also catches the -1 that measuredTrace gives when there is no trace.
    if (trace < 0 || trace >= chart_.traceCount())
        return {};
    if (!chart_.hasCursors(trace))
        return ringSeries(chart_.ring(), trace);
    return ringSeries(chart_.ring(), trace, chart_.cursorSample(trace, 0), chart_.cursorSample(trace, 1));
}

StepMeasurement StripPlot::stepResponse(std::optional<int> command, double band) const
{
    const int trace = measuredTrace();
    if (!command || *command == trace || *command < 0 || *command >= chart_.traceCount())
        return measureStep(measuredSeries(trace), band);
    // The command is taken over the whole recording, not between the cursors. It is a local passed
    // by pointer, so it has to outlive the measureStep call.
    const TraceSeries commanded = ringSeries(chart_.ring(), *command);
    return measureStep(measuredSeries(trace), band, &commanded);
}

std::optional<AmplitudeSpectrum> StripPlot::spectrum() const
{
    return amplitudeSpectrum(measuredSeries(measuredTrace()));
}

void StripPlot::reset()
{
    // Must come before the chart is emptied: a saved view left behind would later bring back a
    // scroll from the old recording.
    resetView();
    chart_.reset(online() ? std::optional<double>(source_.clock()) : std::nullopt);
    if (clockHeld_ && online())
        chart_.startAtFirstSample();
}

bool StripPlot::placeCursors()
{
    const int trace = cursorTrace();
    // Cursors already placed are left where the user moved them.
    if (!paused_ || trace < 0 || chart_.hasCursors(trace))
        return false;
    return placeCursorsOn(trace);
}

void StripPlot::stepCursor(int steps)
{
    const int trace = cursorTrace();
    if (paused_ && trace >= 0)
        chart_.stepCursor(trace, picked_, steps);
}

bool StripPlot::clickAt(PixelPoint pointer)
{
    const int trace = cursorTrace();
    if (!paused_ || trace < 0 || !chart_.hasCursors(trace))
        return false;
    // Remembers which of the two cursors moved, so that dragging and stepping go on with the same
    // one.
    picked_ = chart_.moveNearerCursorTo(trace, pointer.x);
    return true;
}

bool StripPlot::dragTo(PixelPoint pointer)
{
    const int trace = cursorTrace();
    if (!paused_ || trace < 0 || !chart_.hasCursors(trace))
        return false;
    chart_.moveCursorTo(trace, picked_, pointer.x);
    return true;
}

std::vector<PixelPoint> StripPlot::cursorPoints() const
{
    return paused_ ? chart_.cursorPoints() : std::vector<PixelPoint>{};
}

std::optional<PixelPoint> StripPlot::pickedCursorPoint() const
{
    const int trace = cursorTrace();
    if (trace < 0 || !chart_.hasCursors(trace))
        return std::nullopt;
    return chart_.samplePoint(trace, chart_.cursorSample(trace, picked_));
}

bool StripPlot::showRecording(const PlotRecording& recording)
{
    pause();
    resetView();
    chart_.reset(std::nullopt);
    // Loading comes first and growing is tried only when it succeeded; either failure shows the
    // same message.
    if (!loadRecording(chart_.ring(), recording) || !chart_.growToNeeded()) {
        showMemoryError();
        return false;
    }
    // The reset was given no time, so the scroll has to be found from the loaded samples.
    chart_.reanchor();
    return true;
}

}  // namespace kvx
