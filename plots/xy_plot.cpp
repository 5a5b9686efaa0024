/*
 * Plots one variable against another. Each sample reads both axes, stores time, x and y in a ring
 * of points, and tells the screen whether to add one segment or redraw the curve. The write
 * position, the oldest point and the shown stretch are ring indices that must change together, as
 * they do in allocate, record, setTailLength, reset and load. Zooming, panning and moving the
 * cursors need a paused plot, and pixelOf turns values into pixels for all drawing. Loading sizes
 * the ring to the file; reset brings back the size that the tail length asks for.
 */
#include "plots/xy_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

#include "link/host.h"
#include "plots/plot_files.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/text_file.h"

namespace kvx {

namespace {

// A point is time, x and y in this order; pointValue's fields 0 to 2 follow it.
constexpr std::size_t pointFloats = 3;
// Points not written since the ring was emptied have time 0 and are not drawn.
constexpr float unwrittenTime = 0.0001f;
constexpr std::size_t tailTextLength = 5;
// How far a view may zoom in or out from the axes' own ranges.
constexpr double maxZoom = 1000.0;
// How far beyond the plot a point of a zoomed view may lie (in pixels).
constexpr double offPlot = 1 << 16;
// Points stored with tail 0 (the curve accumulates on the screen; saving and
// printing take the newest of them).
constexpr int accumulatedPoints = maxTailLength;

int ringCapacityFor(int tail)
{
    return tail > 0 ? tail : accumulatedPoints;
}

}  // namespace

int tailLengthFromSetting(std::int16_t stored)
{
    // The lowest 16-bit value stands for the longest tail, as tailLengthSetting writes it; other
    // negative values, such as -1, read as 0.
    if (stored >= 0)
        return stored;
    return stored == std::numeric_limits<std::int16_t>::min() ? maxTailLength : 0;
}

std::int16_t tailLengthSetting(int tail)
{
    tail = std::clamp(tail, 0, maxTailLength);
    return tail == maxTailLength ? std::numeric_limits<std::int16_t>::min() : static_cast<std::int16_t>(tail);
}

std::optional<int> parseTailLength(std::string_view text)
{
    // The cut comes before the blanks are skipped, so blanks use up places: two blanks and "12345"
    // read as 123. Characters after the digits are ignored, and "-5" is clamped to 0.
    text = text.substr(0, tailTextLength);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end == text.data())
        return std::nullopt;
    return static_cast<int>(std::clamp<long>(value, 0, maxTailLength));
}

// "Force; kN:" becomes "Force, kN": the semicolon turns into a comma and the text ends before its
// last colon.
std::string axisLabel(std::string_view label)
{
    std::string text = trimmedLabel(label);
    std::replace(text.begin(), text.end(), ';', ',');
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return text.substr(0, 1);
    return text.substr(0, colon);
}

XyPlot::XyPlot(ShellServices& shell, PlotSource& source)
    : PlotModel(shell, source, shell.settings().xyPlot.gridOn != 0),
      tail_(tailLengthFromSetting(shell.settings().xyPlot.tailLength))
{
    live_.skipTicks(2);
    const PlotSelection selection = source_.selection();
    const std::uint8_t typeCode = shell_.session().identity.typeCode;
    int axis = xAxis;
    // The first two usable slots become X and then Y. A slot that is empty or names no item uses
    // up no axis, so the first and third slot alone still fill both.
    for (int slot = 0; slot < 4 && axis <= yAxis; ++slot) {
        const PlotItemRef ref = selection[static_cast<std::size_t>(slot)];
        if (!ref.used() || !itemAt(source_.groups(), sourceKind(), ref.group, ref.item))
            continue;
        axes_[static_cast<std::size_t>(axis)] = traceFromItem(source_.groups(), ref.group, ref.item, typeCode);
        set_[static_cast<std::size_t>(axis)] = true;
        ++axis;
    }
    for (PlotTrace& trace : axes_) {
        trace.colour = defaultTraceColour(0);
        trace.width = minLineWidth;
    }
    if (!allocate(ringCapacityFor(tail_)))
        showMemoryError();
}

// Empties the ring as well as sizing it, so points worth keeping must be copied out first. On
// failure the capacity is 0, which sample and shownCount check before they use the ring.
bool XyPlot::allocate(int capacity)
{
    try {
        points_.assign(static_cast<std::size_t>(capacity) * pointFloats, 0.0f);
    } catch (const std::bad_alloc&) {
        points_.clear();
        capacity_ = 0;
        return false;
    }
    capacity_ = capacity;
    writePos_ = 0;
    oldest_ = -1;
    shownFirst_ = shownLast_ = -1;
    last_.reset();
    cursors_ = {-1, -1};
    return true;
}

void XyPlot::setAxis(int which, const PlotTrace& trace)
{
    axes_[static_cast<std::size_t>(which)] = trace;
    // The two axes share one colour and one line width.
    axes_[static_cast<std::size_t>(1 - which)].colour = trace.colour;
    axes_[static_cast<std::size_t>(1 - which)].width = trace.width;
    set_[static_cast<std::size_t>(which)] = true;
    // A zoomed view was measured on the old ranges and would hide the new one.
    view_.reset();
    keepRange(trace);
    if (!paused_)
        reset();
}

void XyPlot::setTailLength(int tail)
{
    tail = std::clamp(tail, 0, maxTailLength);
    // Stored before the early return, so the setting is brought up to date even when the tail
    // stays the same.
    shell_.settings().xyPlot.tailLength = tailLengthSetting(tail);
    if (tail == tail_)
        return;
    tail_ = tail;
    // The newest points that fit stay, oldest first from 0.
    const int kept = std::min(shownCount(), ringCapacityFor(tail));
    // The points are copied aside because allocate overwrites the ring with zeros.
    std::vector<float> kept_points;
    for (int k = shownCount() - kept; k < shownCount(); ++k) {
        const int p = (shownFirst_ + k) % capacity_;
        kept_points.insert(kept_points.end(), points_.begin() + p * 3, points_.begin() + p * 3 + 3);
    }
    // tail_ already holds the new length here, so a later reset sees that the capacity differs and
    // tries the allocation again.
    if (!allocate(ringCapacityFor(tail))) {
        showMemoryError();
        return;
    }
    std::copy(kept_points.begin(), kept_points.end(), points_.begin());
    if (kept > 0) {
        oldest_ = 0;
        shownFirst_ = 0;
        shownLast_ = kept - 1;
        writePos_ = kept % capacity_;
        // When the kept points fill the ring, the next write replaces the oldest. Cutting 10
        // points to a tail of 4 shows 0 to 3, sets the write position to 0 and moves the oldest to
        // 1.
        if (writePos_ == oldest_ && kept == capacity_)
            oldest_ = (oldest_ + 1) % capacity_;
        // The next segment starts from this pixel, so it has to belong to the newest kept point.
        const float* newest = points_.data() + static_cast<std::size_t>(shownLast_) * 3;
        last_ = pixelOf(newest[1], newest[2]);
    }
}

void XyPlot::applySettings(bool gridOn, const PlotScheme& scheme)
{
    takeScheme(gridOn, scheme);
    shell_.settings().xyPlot.gridOn = gridOn ? 1 : 0;
}

void XyPlot::setArea(int width, int height)
{
    // At least one pixel each way, because zoomAt and panBy divide by these sizes.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

PixelPoint XyPlot::pixelOf(float x, float y) const
{
    if (view_) {
        // Beyond the zoomed view a point lies off the plot, far enough to be cut off.
        const auto pixel = [](double v, const Range& r, int side, bool up) {
            const double share = (std::isnan(v) ? r.min : v - r.min) / (r.max - r.min);
            const double p = (up ? 1.0 - share : share) * side;
            // Clamped while still a double, since converting a number beyond int's range is
            // undefined. The wide margin keeps a far point off the plot instead of on its edge.
            return static_cast<int>(std::clamp(std::floor(p), -offPlot, side + offPlot));
        };
        return {pixel(x, (*view_)[xAxis], width_, false), pixel(y, (*view_)[yAxis], height_, true)};
    }
    const PlotTrace& xa = axes_[xAxis];
    int px = width_ / 2;
    // An X axis without a usable range puts the point at half the width, which avoids dividing by
    // an empty span.
    if (usableRange(xa.max(), xa.min())) {
        // Without a zoom, values beyond the range lie on the edge: with 0 to 50 on 200 pixels, 20
        // gives 80 and 60 gives 200. NaN is drawn at the minimum.
        const double clamped = std::clamp<double>(std::isnan(x) ? xa.min() : x, xa.min(), xa.max());
        px = static_cast<int>((clamped - xa.min()) * width_ / (static_cast<double>(xa.max()) - xa.min()));
    }
    const PlotTrace& ya = axes_[yAxis];
    return {std::clamp(px, 0, width_), valueToY(y, ya.max(), ya.min(), height_)};
}

XyTick XyPlot::sample(bool drawable)
{
    return sampleWith<XyTick>(drawable, [this](XyTick& tick) {
        if (!set_[xAxis] || !set_[yAxis] || capacity_ == 0)
            return;
        std::array<float, 2> values{};
        bool failed = false;
        // The second axis is read even if the first failed, so both errors are reported; a point
        // is recorded only when both values arrived.
        for (int a = xAxis; a <= yAxis; ++a) {
            const PlotTrace& trace = axes_[static_cast<std::size_t>(a)];
            const TraceReading reading = read(trace);
            if (reading.error != LinkError::None) {
                failRead(trace, reading.error);
                failed = true;
                continue;
            }
            values[static_cast<std::size_t>(a)] = reading.value;
        }
        if (!failed)
            record(values, tick);
    });
}

void XyPlot::record(const std::array<float, 2>& values, XyTick& tick)
{
    float* point = points_.data() + static_cast<std::size_t>(writePos_) * pointFloats;
    point[0] = static_cast<float>(source_.clock());
    point[1] = values[0];
    point[2] = values[1];
    if (oldest_ < 0)
        oldest_ = 0;
    const PixelPoint now = pixelOf(values[0], values[1]);
    // With a tail, a new point can push the oldest off the curve, so the whole curve is redrawn.
    // With tail 0 the screen keeps what it has and needs just the line from the last point; the
    // first point has none.
    if (tail_ > 0)
        tick.redrawCurve = true;
    else if (last_)
        tick.segment = std::make_pair(*last_, now);
    last_ = now;
    // Taken before the write position and the oldest move on, so the shown stretch ends at the
    // point just written.
    shownFirst_ = oldest_;
    shownLast_ = writePos_;
    writePos_ = (writePos_ + 1) % capacity_;
    // Keeps the oldest ahead of the next write. With 3 slots, the third point moves the oldest to
    // 1 while 0 to 2 are still shown; the fourth overwrites slot 0 and shows 1, 2, 0.
    if (writePos_ == oldest_)
        oldest_ = (oldest_ + 1) % capacity_;
    tick.sampled = true;
}

std::pair<double, double> XyPlot::shownRange(int which) const
{
    if (view_)
        return {(*view_)[static_cast<std::size_t>(which)].min, (*view_)[static_cast<std::size_t>(which)].max};
    const PlotTrace& axis = axes_[static_cast<std::size_t>(which)];
    return {axis.min(), axis.max()};
}

bool XyPlot::zoomAt(PixelPoint pointer, double factor)
{
    // Written as a negation so that a NaN factor is refused too.
    if (!paused_ || !(factor > 0) || !usableRange(axes_[xAxis].max(), axes_[xAxis].min()) ||
        !usableRange(axes_[yAxis].max(), axes_[yAxis].min()))
        return false;
    std::array<Range, 2> view;
    bool changed = false;
    for (int a = xAxis; a <= yAxis; ++a) {
        const auto [min, max] = shownRange(a);
        const PlotTrace& axis = axes_[static_cast<std::size_t>(a)];
        const double own = static_cast<double>(axis.max()) - axis.min();
        // The limits are taken from the axis's own range, not the current view, so repeated
        // zooming cannot pass them: an axis of 0 to 100 stays between spans of 0.1 and 100000.
        const double span = std::clamp((max - min) / factor, own / maxZoom, own * maxZoom);
        // The share of the span before the pointer stays.
        const double share = a == xAxis ? static_cast<double>(pointer.x) / width_
                                        : 1.0 - static_cast<double>(pointer.y) / height_;
        // The value under the pointer stays in place: on 0 to 100 with factor 2 and the pointer at
        // a quarter of the width, 25 is held and the view becomes 12.5 to 62.5.
        const double at = min + share * (max - min);
        view[static_cast<std::size_t>(a)] = {at - share * span, at - share * span + span};
        changed = changed || span != max - min;
    }
    // At the zoom limit neither span changes, and the caller learns that there is nothing new to
    // show.
    if (!changed)
        return false;
    view_ = view;
    return true;
}

bool XyPlot::panBy(int dx, int dy)
{
    if (!paused_ || (dx == 0 && dy == 0) || !usableRange(axes_[xAxis].max(), axes_[xAxis].min()) ||
        !usableRange(axes_[yAxis].max(), axes_[yAxis].min()))
        return false;
    // Built aside and assigned after the loop, because shownRange reads the old view for both
    // axes.
    std::array<Range, 2> view;
    for (int a = xAxis; a <= yAxis; ++a) {
        const auto [min, max] = shownRange(a);
        // The curves follow the pointer: right and down show lower values.
        const double shift = a == xAxis ? -dx * (max - min) / width_ : dy * (max - min) / height_;
        // Dragging 20 pixels to the right on 0 to 100 over 200 pixels shifts by -10 and shows -10
        // to 90.
        view[static_cast<std::size_t>(a)] = {min + shift, max + shift};
    }
    view_ = view;
    return true;
}

bool XyPlot::resetView()
{
    if (!view_)
        return false;
    view_.reset();
    return true;
}

PlotRecording XyPlot::visibleRecording() const
{
    PlotRecording out;
    out.kind = PlotFileKind::XyPlot;
    for (const PlotTrace& axis : axes_) {
        PlotFileTrace line;
        line.label = axis.item.label.str();
        out.traces.push_back(line);
    }
    const auto [xMin, xMax] = shownRange(xAxis);
    const auto [yMin, yMax] = shownRange(yAxis);
    // The bounds are sorted first, so an axis whose minimum is above its maximum works as well.
    const auto inside = [](double v, double min, double max) { return v >= std::min(min, max) && v <= std::max(min, max); };
    for (int k = 0; k < shownCount(); ++k) {
        const int p = (shownFirst_ + k) % capacity_;
        const float x = pointValue(p, 1), y = pointValue(p, 2);
        // Without a zoom every written point is taken, even one beyond the axis range, which the
        // plot draws at its edge. With a zoom a point must lie inside on both axes.
        if (pointValue(p, 0) <= unwrittenTime || (view_ && (!inside(x, xMin, xMax) || !inside(y, yMin, yMax))))
            continue;
        out.samples.insert(out.samples.end(), {pointValue(p, 0), x, y});
    }
    return out;
}

void XyPlot::reset()
{
    view_.reset();
    // The capacity differs after a file was loaded or an allocation failed. allocate then clears
    // the points and indices itself, hence the early return.
    if (capacity_ != ringCapacityFor(tail_)) {
        if (!allocate(ringCapacityFor(tail_)))
            showMemoryError();
        return;
    }
    std::fill(points_.begin(), points_.end(), 0.0f);
    writePos_ = 0;
    oldest_ = -1;
    shownFirst_ = shownLast_ = -1;
    last_.reset();
    cursors_ = {-1, -1};
}

int XyPlot::shownCount() const
{
    if (shownFirst_ < 0 || shownLast_ < 0 || capacity_ == 0)
        return 0;
    // Adding the capacity keeps the remainder from going negative when the stretch wraps: first 8
    // and last 2 of 10 give 5 points.
    return (shownLast_ - shownFirst_ + capacity_) % capacity_ + 1;
}

float XyPlot::pointValue(int point, int field) const
{
    // An index out of range, such as the -1 of an unset cursor, reads as 0; as a time that counts
    // as unwritten.
    if (point < 0 || point >= capacity_ || field < 0 || field > 2)
        return 0.0f;
    return points_[static_cast<std::size_t>(point) * pointFloats + static_cast<std::size_t>(field)];
}

std::vector<PixelPoint> XyPlot::curve() const
{
    std::vector<PixelPoint> out;
    const int n = shownCount();
    out.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const int p = (shownFirst_ + k) % capacity_;
        if (pointValue(p, 0) > unwrittenTime)
            out.push_back(pixelOf(pointValue(p, 1), pointValue(p, 2)));
    }
    return out;
}

int XyPlot::shownPosition(int index) const
{
    // Turns a ring index into its place along the shown curve, 0 being the oldest: with first 8 of
    // 10, index 1 is at 3. The capacity must not be 0.
    return (index - shownFirst_ + capacity_) % capacity_;
}

bool XyPlot::placeCursors()
{
    const int n = shownCount();
    if (!paused_ || hasCursors() || n == 0 || !set_[xAxis] || !set_[yAxis])
        return false;
    // Set at one third and two thirds of the curve: 9 points give positions 3 and 6, and a single
    // point takes both cursors.
    cursors_ = {(shownFirst_ + n / 3) % capacity_, (shownFirst_ + 2 * n / 3) % capacity_};
    return true;
}

void XyPlot::stepCursor(int steps)
{
    if (!paused_ || !hasCursors())
        return;
    int& c = cursors_[static_cast<std::size_t>(picked_)];
    // Steps count along the curve rather than in ring indices, so a cursor crosses the wrap and
    // stops at either end. With 5 points from index 8 of 10, a cursor at 9 moved by 3 reaches
    // index 2.
    const int position = std::clamp(shownPosition(c) + steps, 0, shownCount() - 1);
    c = (shownFirst_ + position) % capacity_;
}

int XyPlot::nearestShown(PixelPoint pointer) const
{
    int best = -1;
    long bestDistance = std::numeric_limits<long>::max();
    for (int k = 0; k < shownCount(); ++k) {
        const int p = (shownFirst_ + k) % capacity_;
        if (pointValue(p, 0) <= unwrittenTime)
            continue;
        const PixelPoint at = pixelOf(pointValue(p, 1), pointValue(p, 2));
        const long dx = at.x - pointer.x;
        const long dy = at.y - pointer.y;
        // Squared pixel distances order the points as true ones would, without a root. On a tie
        // the older point stays.
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = p;
        }
    }
    return best;
}

bool XyPlot::clickAt(PixelPoint pointer)
{
    if (!paused_ || !hasCursors())
        return false;
    const int target = nearestShown(pointer);
    if (target < 0)
        return false;
    const int at = shownPosition(target);
    // The nearer cursor is chosen by places along the curve, not by pixels, as the curve may cross
    // itself. With cursors at 3 and 6, a click on place 5 takes the second; a tie takes the first.
    // dragTo then goes on moving the picked one.
    const bool second = std::abs(shownPosition(cursors_[1]) - at) < std::abs(shownPosition(cursors_[0]) - at);
    picked_ = second ? 1 : 0;
    cursors_[static_cast<std::size_t>(picked_)] = target;
    return true;
}

bool XyPlot::dragTo(PixelPoint pointer)
{
    if (!paused_ || !hasCursors())
        return false;
    if (const int target = nearestShown(pointer); target >= 0)
        cursors_[static_cast<std::size_t>(picked_)] = target;
    return true;
}

std::vector<PixelPoint> XyPlot::cursorPoints() const
{
    std::vector<PixelPoint> points;
    if (paused_ && hasCursors())
        for (const int c : cursors_)
            points.push_back(pixelOf(pointValue(c, 1), pointValue(c, 2)));
    return points;
}

std::array<std::string, 6> XyPlot::cursorReadouts() const
{
    if (!hasCursors())
        return {};
    // Every shown point lies in the plot: no readout is "off".
    const legend::Readouts r = legend::readouts(pointValue(cursors_[0], 1), pointValue(cursors_[0], 2), true,
                                                pointValue(cursors_[1], 1), pointValue(cursors_[1], 2), true);
    return {r.x1, r.y1, r.x2, r.y2, r.dx, r.dy};
}

bool XyPlot::save(const std::filesystem::path& path)
{
    if (!set_[xAxis]) {
        shell_.host().ask("You must select an X-Axis parameter.", "No X-Axis parameter", Buttons::Ok, Icon::Warning);
        return false;
    }
    if (!set_[yAxis]) {
        shell_.host().ask("You must select a Y-Axis parameter.", "No Y-Axis parameter", Buttons::Ok, Icon::Warning);
        return false;
    }
    const XyPointsView view{points_.data(), capacity_, shownFirst_, shownLast_};
    return writeRecording(path, xyPlotText(axes_[xAxis], axes_[yAxis], view), AfterSave::NewRecording);
}

bool XyPlot::load(const std::filesystem::path& path)
{
    // Read before anything is changed, so a file that fails here leaves the plot as it was.
    const auto read = readRecording(readXyPlotFile, path);
    if (!read)
        return false;
    const PlotRecording& recording = *read;
    pause();
    view_.reset();
    for (int a = xAxis; a <= yAxis; ++a) {
        PlotTrace trace = traceFromFile(recording.traces[static_cast<std::size_t>(a)]);
        settleLoadedRange(trace, source_.groups(), sourceKind());
        axes_[static_cast<std::size_t>(a)] = trace;
        set_[static_cast<std::size_t>(a)] = true;
    }
    const int n = recording.sampleCount();
    std::vector<float> loaded;
    try {
        // Room for all points is reserved here, so the inserts below do not allocate again.
        loaded.reserve(static_cast<std::size_t>(std::max(n, 1)) * pointFloats);
    } catch (const std::bad_alloc&) {
        showMemoryError();
        return false;
    }
    for (int s = 0; s < n; ++s)
        loaded.insert(loaded.end(), {recording.time(s), recording.value(s, 0), recording.value(s, 1)});
    // An empty recording still gets one point, so the capacity is never 0 in the remainder below.
    // Its time of 0 marks it as unwritten.
    if (loaded.empty())
        loaded.assign(pointFloats, 0.0f);
    points_ = std::move(loaded);
    capacity_ = static_cast<int>(points_.size() / pointFloats);
    oldest_ = n > 0 ? 0 : -1;
    writePos_ = n % capacity_;
    shownFirst_ = n > 0 ? 0 : -1;
    shownLast_ = n > 0 ? n - 1 : -1;
    // Needs the loaded axes and the cleared view from above, since pixelOf works with both.
    last_ = n > 0 ? std::optional<PixelPoint>(pixelOf(recording.value(n - 1, 0), recording.value(n - 1, 1)))
                  : std::nullopt;
    cursors_ = {-1, -1};
    tracesLoaded();
    return true;
}

void XyPlot::sayUnreadable()
{
    shell_.host().ask("The XYPlot file was not generated with the current .ini file or it was created from the "
                      "other plot source.  The 'Run' Button will be disabled.",
                      "Pelorin", Buttons::Ok, Icon::None);
}

std::string XyPlot::caption() const
{
    return std::string("XYPlot KVX ") + station_ + (online() ? ":" : ": Offline");
}

}  // namespace kvx

namespace kvx {

std::string XyPlot::legendText() const
{
    std::string line;
    // In any other state the line stays empty, and printout still adds the Y label to it.
    if (set_[xAxis] && set_[yAxis] && paused_ && hasCursors()) {
        const auto r = cursorReadouts();
        legend::placeReadouts(line, {r[0], r[1], r[2], r[3], r[4], r[5]});
    }
    return line;
}

PlotPrintout XyPlot::printout() const
{
    PlotPrintout out = printoutOf(caption(), width_, height_);
    // The X axis's colour and width serve for the whole curve, because setAxis keeps both axes
    // alike.
    const std::uint32_t colour = visibleCurveColour(axes_[xAxis].colour, scheme_);
    out.curves.push_back({colour, axes_[xAxis].width, {curve()}});
    if (set_[yAxis]) {
        // Taken from the shown range, so a zoomed plot prints the limits of its view and not those
        // of the axis.
        out.topLabel = formatNumber("%6.0f", shownRange(yAxis).second);
        out.bottomLabel = formatNumber("%6.0f", shownRange(yAxis).first);
    }
    if (set_[xAxis]) {
        out.leftUnder = formatNumber("%-6.0f", shownRange(xAxis).first);
        out.rightUnder = formatNumber("%6.0f", shownRange(xAxis).second);
        // An X-Y plot has no time axis, so the X variable's label takes the place of the time
        // text.
        out.timeText = axisLabel(axes_[xAxis].item.label.view());
    }
    if (set_[xAxis] && set_[yAxis]) {
        out.legendHeader = legend::readoutHeaderText();
        std::string line = legendText();
        placeText(line, legend::label, "Y: " + axisLabel(axes_[yAxis].item.label.view()));
        out.legend.push_back({line, colour, axes_[xAxis].width});
    }
    return out;
}

}  // namespace kvx
