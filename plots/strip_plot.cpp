#include "plots/strip_plot.h"

#include "plots/plot_files.h"

namespace kvx {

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
    if (chart_.growToNeeded())
        return true;
    showMemoryError();
    return false;
}

bool StripPlot::setArea(int width, int height)
{
    const double before = chart_.pixelsPerSecond();
    chart_.setArea(width, height);
    applyScale();
    // A new time scale: the recording stays and is shown anew.
    if (chart_.pixelsPerSecond() != before)
        chart_.reanchor();
    return growRing();
}

void StripPlot::reset()
{
    chart_.reset(online() ? std::optional<double>(source_.clock()) : std::nullopt);
    if (clockHeld_ && online())
        chart_.startAtFirstSample();
}

bool StripPlot::placeCursors()
{
    const int trace = cursorTrace();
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
    chart_.reset(std::nullopt);
    if (!loadRecording(chart_.ring(), recording) || !chart_.growToNeeded()) {
        showMemoryError();
        return false;
    }
    chart_.reanchor();
    return true;
}

}  // namespace kvx
