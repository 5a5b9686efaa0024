/*
 * Keeps the recording of a scrolling chart in a ring of samples and projects it to pixels.
 * record() stores one sample for all columns and returns only the scroll and the new line
 * segments, so that a picture can be extended step by step, while curve() works out a whole trace
 * from the ring. Both depend on the scale in pixelsPerSecond_ and the offset in scrollX_. last_
 * holds each trace's latest point in pixels, so reanchor() renews it after moving the view.
 * Cursors are ring slots and not times or pixels, with -1 for none, and they are compared by their
 * distance from the trace's oldest sample.
 */
#include "plots/strip_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kvx {

namespace {

// The newest sample is drawn this many pixels inside the right edge after a re-anchor.
constexpr int reanchorInset = 4;

}  // namespace

StripChart::StripChart(int columns) : ring_(columns, columns)
{
    clearCursors();
}

bool StripChart::addTrace(const PlotTrace& trace)
{
    // The ring has a fixed number of columns, and each trace needs one.
    if (traceCount_ >= columns())
        return false;
    traces_[static_cast<std::size_t>(traceCount_)] = trace;
    // Without a previous point the first sample of the new trace draws no segment.
    last_[static_cast<std::size_t>(traceCount_)].reset();
    cursors_[static_cast<std::size_t>(traceCount_)] = {-1, -1};
    ++traceCount_;
    return true;
}

// Traces, last points, cursors and ring columns share one index, so all four close the gap
// together. Removing trace 1 of 4 moves 2 to 1 and 3 to 2, and clears the entry at 3.
void StripChart::removeTrace(int index)
{
    if (index < 0 || index >= traceCount_)
        return;
    for (int i = index; i + 1 < traceCount_; ++i) {
        traces_[static_cast<std::size_t>(i)] = traces_[static_cast<std::size_t>(i + 1)];
        last_[static_cast<std::size_t>(i)] = last_[static_cast<std::size_t>(i + 1)];
        cursors_[static_cast<std::size_t>(i)] = cursors_[static_cast<std::size_t>(i + 1)];
    }
    --traceCount_;
    last_[static_cast<std::size_t>(traceCount_)].reset();
    cursors_[static_cast<std::size_t>(traceCount_)] = {-1, -1};
    ring_.removeColumn(index);
}

void StripChart::setArea(int width, int height)
{
    // At least one pixel each way, so the size is never zero or negative for the projections.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

void StripChart::setSecondsPerDivision(double secondsPerDivision, double pixelsPerDiv)
{
    const double pixels = kvx::pixelsPerSecond(secondsPerDivision, pixelsPerDiv);
    if (pixels == pixelsPerSecond_)
        return;
    // The view's left edge stays at its time: an empty recording still starts there.
    const double left = leftEdgeTime();
    pixelsPerSecond_ = pixels;
    scrollX_ = scrollFor(left, pixelsPerSecond_);
}

void StripChart::setView(const View& view)
{
    // Written as a negation so that NaN is turned away along with zero and negative scales; the
    // old view then stays.
    if (!(view.pixelsPerSecond > 0))
        return;
    pixelsPerSecond_ = view.pixelsPerSecond;
    scrollX_ = view.scrollX;
}

int StripChart::yOf(int trace, float value) const
{
    const PlotTrace& t = traces_[static_cast<std::size_t>(trace)];
    return valueToY(value, t.max(), t.min(), height_);
}

// True when the ring already holds enough samples for the width at this scale, or could be grown
// to do so. It never shrinks the ring.
bool StripChart::growToNeeded()
{
    const int needed = neededCapacity(width_, secondsPerPixel());
    return needed <= ring_.capacity() || ring_.growTo(needed);
}

// Empties the recording but keeps the traces and the scale. Without `now` the view stays where it
// was.
void StripChart::reset(std::optional<double> now)
{
    if (now)
        scrollX_ = scrollFor(*now, pixelsPerSecond_);
    // Otherwise the next record() would move the view chosen here.
    startPending_ = false;
    ring_.reset();
    for (auto& point : last_)
        point.reset();
    // The slots the cursors named no longer hold recorded samples.
    clearCursors();
}

// Stores one sample and returns what has to be drawn for it: how far the picture moves left, then
// a segment for each trace that had a previous point. The segments are in pixels of the view after
// the scroll.
ChartStep StripChart::record(float t, const std::array<float, maxPlotTraces>& values)
{
    ChartStep step;
    if (ring_.capacity() == 0)
        return step;
    // The first sample after a start defines the left edge of the view.
    if (startPending_) {
        scrollX_ = scrollFor(t, pixelsPerSecond_);
        startPending_ = false;
    }
    ring_.setTime(t);
    // Every column is written, including those without a trace.
    for (int c = 0; c < columns(); ++c)
        ring_.setValue(c, values[static_cast<std::size_t>(c)]);
    int x = xOf(t);
    if (x > width_) {
        // In a chart 600 pixels wide, a sample at x 607 scrolls by 7 and is drawn at 600. The last
        // points move left by the same 7, so each new segment joins the line already on the
        // shifted picture.
        step.scroll = x - width_;
        scrollX_ += step.scroll;
        x = width_;
        for (auto& point : last_)
            if (point)
                point->x -= step.scroll;
    }
    ring_.advance(traceCount_);
    for (int i = 0; i < traceCount_; ++i) {
        const PixelPoint now{x, yOf(i, values[static_cast<std::size_t>(i)])};
        auto& last = last_[static_cast<std::size_t>(i)];
        if (last)
            step.segments[static_cast<std::size_t>(step.segmentCount++)] = {i, *last, now};
        last = now;
    }
    return step;
}

// Chooses a new scroll from the recording, using the trace that reaches back furthest. If it fills
// the view, the newest sample goes near the right edge; if not, its oldest sample goes to the left
// edge. An empty recording leaves the view alone.
void StripChart::reanchor()
{
    int longest = -1;
    // Below zero, so that a trace with a single sample, whose span is 0, still counts.
    double span = -1;
    const int newest = ring_.newest();
    for (int i = 0; i < traceCount_; ++i) {
        if (ring_.count(i) == 0)
            continue;
        const double s = static_cast<double>(ring_.time(newest)) - ring_.time(ring_.oldest(i));
        if (s > span) {
            span = s;
            longest = i;
        }
    }
    if (longest < 0)
        return;
    const double visible = width_ / pixelsPerSecond_;
    // At 10 pixels per second and a width of 600 the view holds 60 s. With the newest sample at
    // 100 s the left edge would be at 40 s, a scroll of 400; the inset makes it 404 and the sample
    // lands at 596.
    if (span >= visible)
        scrollX_ = scrollFor(ring_.time(newest) - visible, pixelsPerSecond_) + reanchorInset;
    else
        scrollX_ = scrollFor(ring_.time(ring_.oldest(longest)), pixelsPerSecond_);
    for (int i = 0; i < traceCount_; ++i)
        if (ring_.count(i) > 0)
            last_[static_cast<std::size_t>(i)] = samplePoint(i, newest);
}

namespace {

// The samples that fall on one pixel column: the first, the lowest, the
// highest and the last are all a line through them needs.
class ColumnPoints {
public:
    bool empty() const { return count_ == 0; }
    int x() const { return first_.x; }
    void add(PixelPoint p)
    {
        // After the first sample count_ is the running number of the sample, which lowAt_ and
        // highAt_ store to remember the order of the extremes.
        if (count_++ == 0) {
            first_ = low_ = high_ = p;
            lowAt_ = highAt_ = 0;
        }
        if (p.y < low_.y) {
            low_ = p;
            lowAt_ = count_;
        }
        if (p.y > high_.y) {
            high_ = p;
            highAt_ = count_;
        }
        last_ = p;
    }
    // Appends up to four points in the order they were recorded and readies the object for the
    // next column. Heights 5, 9, 2, 2 give 5, 9, 2: the highest came before the lowest, and the
    // last equals the point before it and is dropped.
    void flushInto(std::vector<PixelPoint>& run)
    {
        run.push_back(first_);
        const bool lowFirst = lowAt_ <= highAt_;
        for (const PixelPoint& p : {lowFirst ? low_ : high_, lowFirst ? high_ : low_, last_})
            if (!(p == run.back()))
                run.push_back(p);
        count_ = 0;
    }

private:
    int count_ = 0;
    PixelPoint first_, low_, high_, last_;
    int lowAt_ = 0;
    int highAt_ = 0;
};

}  // namespace

// Returns the trace as separate runs of points, oldest first. A sample outside the view ends the
// current run, so no line is drawn across the gap.
std::vector<std::vector<PixelPoint>> StripChart::curve(int trace) const
{
    std::vector<std::vector<PixelPoint>> runs;
    const int n = ring_.count(trace);
    const PlotTrace& t = traces_[static_cast<std::size_t>(trace)];
    // The projection of valueToY with its scale worked out once for the whole curve.
    const bool usable = usableRange(t.max(), t.min());
    const double max = t.max();
    const double min = t.min();
    const double perUnit = usable ? height_ / (max - min) : 0.0;
    const auto yOfValue = [&](float value) {
        if (!usable)
            return height_ / 2;
        // The negated comparison sends NaN to the minimum too. With a range of 0 to 10 and a
        // height of 200, 2.5 lands at y 150.
        const double v = !(value >= min) ? min : value > max ? max : value;
        const double y = roundHalfAway((max - v) * perUnit);
        return static_cast<int>(y < 0 ? 0 : y > height_ ? height_ : y);
    };
    std::vector<PixelPoint> run;
    ColumnPoints column;
    for (int k = 0, s = ring_.oldest(trace); k < n; ++k, s = ring_.next(s)) {
        const float* sample = ring_.sample(s);
        // A sample starts with its time, followed by the values by column.
        const PixelPoint point{xOf(sample[0]), yOfValue(sample[1 + trace])};
        // The finished column has to reach the run before a point outside the view closes it
        // below, or its points would open the next run.
        if (!column.empty() && (point.x != column.x() || !inView(point)))
            column.flushInto(run);
        if (inView(point)) {
            column.add(point);
        } else if (!run.empty()) {
            runs.push_back(std::move(run));
            // A moved-from vector has no guaranteed content, so it is cleared before reuse.
            run.clear();
        }
    }
    if (!column.empty())
        column.flushInto(run);
    if (!run.empty())
        runs.push_back(std::move(run));
    return runs;
}

// Both cursors have to be set; the methods that move or read them rely on this check.
bool StripChart::hasCursors(int trace) const
{
    if (trace < 0 || trace >= traceCount_)
        return false;
    const auto& c = cursors_[static_cast<std::size_t>(trace)];
    return c[0] >= 0 && c[1] >= 0;
}

int StripChart::cursorSample(int trace, int which) const
{
    if (trace < 0 || trace >= traceCount_ || which < 0 || which > 1)
        return -1;
    return cursors_[static_cast<std::size_t>(trace)][static_cast<std::size_t>(which)];
}

// Puts the cursors at one and two thirds of the recorded time that is in view. With the left edge
// at 10 s, the oldest sample at 4 s and the newest at 40 s, they go to the latest samples at or
// before 20 s and 30 s. A cursor without such a sample takes the oldest.
bool StripChart::placeCursorsByTime(int trace)
{
    const int n = ring_.count(trace);
    if (n == 0)
        return false;
    const int oldest = ring_.oldest(trace);
    const int newest = ring_.newest();
    const double from = std::max(leftEdgeTime(), static_cast<double>(ring_.time(oldest)));
    const double span = ring_.time(newest) - from;
    int second = -1;
    int first = -1;
    int k = 0;
    for (int s = newest; k < n; ++k, s = ring_.previous(s))
        if (ring_.time(s) <= from + 2 * span / 3) {
            second = s;
            break;
        }
    // Goes on one sample before the second cursor, with k still counting so that the walk stops at
    // the oldest sample.
    for (int s = ring_.previous(second); ++k < n; s = ring_.previous(s))
        if (ring_.time(s) <= from + span / 3) {
            first = s;
            break;
        }
    cursors_[static_cast<std::size_t>(trace)] = {first >= 0 ? first : oldest, second >= 0 ? second : oldest};
    return true;
}

// Works like placeCursorsByTime(), but by thirds of the newest sample's x from the left edge: with
// that at 300, the limits are 200 and 100. The search for the first cursor starts on the second
// one's sample, so both can share it.
bool StripChart::placeCursorsByX(int trace)
{
    const int n = ring_.count(trace);
    if (n == 0)
        return false;
    const int oldest = ring_.oldest(trace);
    const int newest = ring_.newest();
    const int newestX = xOf(ring_.time(newest));
    int second = -1;
    int first = -1;
    int k = 0;
    // Multiplied out to stay in integers, with no rounding from a division.
    for (int s = newest; k < n; ++k, s = ring_.previous(s))
        if (xOf(ring_.time(s)) * 3 <= newestX * 2) {
            second = s;
            break;
        }
    for (int s = second; second >= 0 && k < n; ++k, s = ring_.previous(s))
        if (xOf(ring_.time(s)) * 3 <= newestX) {
            first = s;
            break;
        }
    cursors_[static_cast<std::size_t>(trace)] = {first >= 0 ? first : oldest, second >= 0 ? second : oldest};
    return true;
}

// Past the last recorded time the newest sample is the answer, so a pointer to the right of the
// curve still finds one.
int StripChart::sampleAtOrAfter(int trace, double t) const
{
    const int n = ring_.count(trace);
    int s = ring_.oldest(trace);
    for (int k = 0; k < n; ++k, s = ring_.next(s))
        if (ring_.time(s) >= t)
            return s;
    return ring_.newest();
}

int StripChart::moveNearerCursorTo(int trace, int x)
{
    if (!hasCursors(trace))
        return -1;
    // From pixel back to time: x 50 with a scroll of 200 at 10 pixels per second is 25 s.
    const double t = (x + static_cast<double>(scrollX_)) / pixelsPerSecond_;
    const int target = sampleAtOrAfter(trace, t);
    const int oldest = ring_.oldest(trace);
    auto& c = cursors_[static_cast<std::size_t>(trace)];
    const int at = ring_.distance(oldest, target);
    // Nearness is counted in samples from the oldest one, since slot numbers wrap round in the
    // ring. With cursors at 10 and 20, a target at 16 moves the second; at 15 they tie and the
    // first moves.
    const int d1 = std::abs(ring_.distance(oldest, c[0]) - at);
    const int d2 = std::abs(ring_.distance(oldest, c[1]) - at);
    const int which = d2 < d1 ? 1 : 0;
    c[static_cast<std::size_t>(which)] = target;
    return which;
}

// Moves the named cursor even past the other one; cursorAverage() accepts them in either order.
void StripChart::moveCursorTo(int trace, int which, int x)
{
    if (!hasCursors(trace) || which < 0 || which > 1)
        return;
    const double t = (x + static_cast<double>(scrollX_)) / pixelsPerSecond_;
    cursors_[static_cast<std::size_t>(trace)][static_cast<std::size_t>(which)] = sampleAtOrAfter(trace, t);
}

void StripChart::stepCursor(int trace, int which, int steps)
{
    if (!hasCursors(trace) || which < 0 || which > 1)
        return;
    const int n = ring_.count(trace);
    const int oldest = ring_.oldest(trace);
    int& c = cursors_[static_cast<std::size_t>(trace)][static_cast<std::size_t>(which)];
    // Stops at the ends of the recording: at position 98 of 100 samples, 5 steps forward lead to
    // 99.
    const int position = std::clamp(ring_.distance(oldest, c) + steps, 0, n - 1);
    c = ring_.next(oldest, position);
}

void StripChart::clearCursors()
{
    for (auto& c : cursors_)
        c = {-1, -1};
}

PixelPoint StripChart::samplePoint(int trace, int sample) const
{
    return {xOf(ring_.time(sample)), yOf(trace, ring_.value(sample, trace))};
}

// Seconds from the left edge of the view, taken from the pixel position so that the reading agrees
// with where the cursor is drawn. It is negative for a sample scrolled out on the left.
double StripChart::viewSeconds(int sample) const
{
    return xOf(ring_.time(sample)) * secondsPerPixel();
}

std::optional<double> StripChart::cursorAverage(int trace) const
{
    if (!hasCursors(trace))
        return std::nullopt;
    const int oldest = ring_.oldest(trace);
    const auto& c = cursors_[static_cast<std::size_t>(trace)];
    const int a = ring_.distance(oldest, c[0]);
    const int b = ring_.distance(oldest, c[1]);
    double sum = 0;
    // Both ends are included: positions 3 and 7 average five samples, and two cursors on one
    // sample give its own value.
    for (int k = std::min(a, b); k <= std::max(a, b); ++k)
        sum += ring_.value(ring_.next(oldest, k), trace);
    return sum / (std::abs(a - b) + 1);
}

std::optional<CursorReading> StripChart::cursorReading(int trace) const
{
    const auto average = cursorAverage(trace);
    if (!average)
        return std::nullopt;
    const int first = cursorSample(trace, 0);
    const int second = cursorSample(trace, 1);
    CursorReading reading;
    reading.x1 = viewSeconds(first);
    reading.y1 = ring_.value(first, trace);
    reading.x2 = viewSeconds(second);
    reading.y2 = ring_.value(second, trace);
    // A cursor can stand on a sample outside the view; its values are still filled in, and these
    // flags tell the difference.
    reading.firstShown = inView(samplePoint(trace, first));
    reading.secondShown = inView(samplePoint(trace, second));
    reading.average = *average;
    return reading;
}

// Two points for each trace that has cursors, in trace order and without a mark for those skipped.
// Points outside the view are included.
std::vector<PixelPoint> StripChart::cursorPoints() const
{
    std::vector<PixelPoint> points;
    for (int i = 0; i < traceCount_; ++i)
        if (hasCursors(i))
            for (int which = 0; which < 2; ++which)
                points.push_back(samplePoint(i, cursorSample(i, which)));
    return points;
}

}  // namespace kvx
