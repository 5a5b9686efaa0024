// A strip chart's recording and view: up to six traces sampled at one time
// each tick into a ring, shown scrolling left as time passes. Each recorded
// sample yields only the new segment of each curve (and how far the view
// scrolled); a full redraw asks for the curves from the ring. Two cursors per
// trace measure a paused recording. The multi-plot and the single plot are
// built on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plots/plot_axis.h"
#include "plots/plot_trace.h"
#include "plots/sample_ring.h"

namespace kvx {

// A trace's two cursors as the readouts give them: each one's seconds from the
// view's left edge and value, whether it lies in the view, and the mean of the
// trace from cursor 1 to cursor 2.
struct CursorReading {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool firstShown = false;
    bool secondShown = false;
    double average = 0;
};

struct CurveSegment {
    int trace = 0;
    PixelPoint from;
    PixelPoint to;
};

// What one recorded sample changes on the screen.
struct ChartStep {
    int scroll = 0;  // pixels the curves move left first
    std::array<CurveSegment, maxPlotTraces> segments{};
    int segmentCount = 0;
};

// What one tick of a plot did, for its window.
struct PlotTick {
    bool sampled = false;
    ChartStep step;
    bool show = false;    // the new picture goes to the window
    bool redraw = false;  // the recording restarted: everything is drawn anew
};

class StripChart {
public:
    // `columns`: value columns in each sample (6 for the multi-plot, 1 for a single plot).
    explicit StripChart(int columns);

    // Traces, in slot order.
    int traceCount() const { return traceCount_; }
    int columns() const { return ring_.values(); }
    PlotTrace& trace(int index) { return traces_[static_cast<std::size_t>(index)]; }
    std::span<PlotTrace> traces() { return {traces_.data(), static_cast<std::size_t>(traceCount_)}; }
    std::span<const PlotTrace> traces() const { return {traces_.data(), static_cast<std::size_t>(traceCount_)}; }
    const PlotTrace& trace(int index) const { return traces_[static_cast<std::size_t>(index)]; }
    // Adds a trace at the end; false when every column is taken.
    bool addTrace(const PlotTrace& trace);
    // Removes a trace: the later ones move up one slot with their recordings.
    void removeTrace(int index);

    // The plot area in pixels (points lie from 0 to width and height inclusive).
    void setArea(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // A new time scale keeps the time at the view's left edge.
    void setSecondsPerDivision(double secondsPerDivision, double pixelsPerDiv);
    double pixelsPerSecond() const { return pixelsPerSecond_; }
    double secondsPerPixel() const { return 1.0 / pixelsPerSecond_; }
    std::int64_t scrollX() const { return scrollX_; }
    // The time at the view's left edge.
    double leftEdgeTime() const { return static_cast<double>(scrollX_) / pixelsPerSecond_; }
    int xOf(double t) const { return timeToX(t, pixelsPerSecond_, scrollX_); }
    // The time scale and the scroll offset together, as a zoomed view changes them.
    struct View {
        double pixelsPerSecond = 10.0;
        std::int64_t scrollX = 0;
    };
    View view() const { return {pixelsPerSecond_, scrollX_}; }
    void setView(const View& view);
    int yOf(int trace, float value) const;

    SampleRing& ring() { return ring_; }
    const SampleRing& ring() const { return ring_; }
    // Grows the ring to what the area and time scale need (never shrinks).
    bool growToNeeded();

    // Empties the recording and forgets the last points and cursors; with
    // `now` the view's left edge moves to that time.
    void reset(std::optional<double> now);
    // The emptied recording's view starts at the time of its first sample
    // (the time given to reset was not the present one).
    void startAtFirstSample() { startPending_ = true; }
    // Records one sample of every trace at time `t` and gives what to draw.
    ChartStep record(float t, const std::array<float, maxPlotTraces>& values);
    // Puts the view on the recording (after a load or a change of time scale):
    // the newest samples at the right when the longest trace spans the width,
    // else its oldest at the left.
    void reanchor();
    // A trace's curve in plot pixels: runs of consecutive samples inside the
    // view. Of the samples on one pixel column only the first, lowest, highest
    // and last are kept: the line through them covers the same pixels.
    std::vector<std::vector<PixelPoint>> curve(int trace) const;
    // The last drawn point of a trace, moved by scrolling.
    std::optional<PixelPoint> lastPoint(int trace) const { return last_[static_cast<std::size_t>(trace)]; }

    // Cursors: two sample indices per trace, drawn while paused.
    bool hasCursors(int trace) const;
    int cursorSample(int trace, int which) const;
    // By time: cursor 2 at the last sample at or before two thirds of the span
    // from max(left edge, oldest) to the newest, cursor 1 at the one before it
    // at or before a third. False when the trace has no samples.
    bool placeCursorsByTime(int trace);
    // By pixel: pt 2 at the newest sample at or before two thirds of the newest
    // sample's x, pt 1 at or before a third.
    bool placeCursorsByX(int trace);
    // The cursor nearer (in samples) to the first sample at or after the time
    // under plot pixel x moves there; which one moved (0 or 1), or -1.
    int moveNearerCursorTo(int trace, int x);
    // Moves one cursor to the sample at or after the time under x.
    void moveCursorTo(int trace, int which, int x);
    // Moves one cursor a sample left (-1) or right (+1), within the recording.
    void stepCursor(int trace, int which, int steps);
    void clearCursors();
    PixelPoint samplePoint(int trace, int sample) const;
    bool inView(PixelPoint point) const { return point.x >= 0 && point.x <= width_; }
    // Seconds from the view's left edge to a sample.
    double viewSeconds(int sample) const;
    // The mean of a trace's values from cursor 1 to cursor 2 (in recording order).
    std::optional<double> cursorAverage(int trace) const;
    // Nothing without cursors.
    std::optional<CursorReading> cursorReading(int trace) const;
    // The marks of every trace's cursors.
    std::vector<PixelPoint> cursorPoints() const;

private:
    // The first sample of a trace at or after time t, or its newest.
    int sampleAtOrAfter(int trace, double t) const;

    std::array<PlotTrace, maxPlotTraces> traces_{};
    int traceCount_ = 0;
    SampleRing ring_;
    int width_ = 1;
    int height_ = 1;
    double pixelsPerSecond_ = 10.0;
    std::int64_t scrollX_ = 0;
    bool startPending_ = false;
    std::array<std::optional<PixelPoint>, maxPlotTraces> last_{};
    std::array<std::array<int, 2>, maxPlotTraces> cursors_{};
};

}  // namespace kvx
