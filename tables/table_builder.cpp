/*
 * Holds one table as a curve of points and lets it be drawn, edited, smoothed, measured with two
 * cursors, and exchanged with the controller, the session and files. points_ has a fixed size, and
 * len_ says how many entries from the start are in use. Mouse input goes through press(), move()
 * and release(), whose flags decide whether a move draws, walks along the curve or drags a cursor.
 * Pixels are converted by axes_, which must be recomputed after a change of layout or of scans per
 * point, before times or rows are derived from it.
 */
#include "tables/table_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "access/access_rules.h"
#include "editors/controller_file.h"
#include "link/host.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/read_back.h"
#include "setup/values.h"
#include "tables/table_transfer.h"

namespace kvx {

namespace {

constexpr const char* commsCaption = "KVX COMMUNICATIONS";
constexpr std::uint32_t white = 0xFFFFFFu;
constexpr int markerHalf = 3;
constexpr int scansTextLimit = 5;
constexpr double editTimeTolerance = 0.00001;
constexpr int maxDecimals = 10;
constexpr int timeLabelCount = 50;

// A precision of 0 or more is passed ahead of the value and needs a format with ".*": "%5.*f" with
// 150 and 2 gives "150.00". Without a precision the format must not contain the star. Text beyond
// 63 characters is cut.
std::string formatted(const char* format, double value, int precision = -1)
{
    char text[64];
    if (precision >= 0)
        std::snprintf(text, sizeof text, format, precision, value);
    else
        std::snprintf(text, sizeof text, format, value);
    return text;
}

// The leading decimal integer of at most five characters, as the edit is read.
int leadingInteger(std::string_view text)
{
    // "12ab" gives 12, "abc" gives 0 and "1234567" gives 12345.
    text = text.substr(0, scansTextLimit);
    // atoi() needs a terminating zero, which a string_view does not promise.
    const std::string digits(text);
    return std::atoi(digits.c_str());
}

}  // namespace

// Keeps the low 24 bits of each colour and replaces one that would vanish against its neighbour by
// the inverse. The cursor is always the inverse of the graph colour: 0x0000FF gives 0xFFFF00.
TableColours tableColours(const PlotColours& c)
{
    TableColours t{c[0] & white, c[1] & white, c[2] & white, c[3] & white, c[4] & white, 0};
    if (t.grid == t.graph)
        t.grid = t.graph ^ white;
    if (t.text == t.background)
        t.text = t.background ^ white;
    if (t.fifth == t.graph)
        t.fifth = t.graph ^ white;
    t.cursor = t.graph ^ white;
    return t;
}

TableBuilder::TableBuilder(ShellServices& shell)
    : shell_(shell), table_(shell.session().table), convertible_(tableConvertible(table_)),
      points_(static_cast<std::size_t>(tablePointCount(table_))), gridOn_(shell.settings().multiPlot.gridOn != 0),
      colours_(shell.settings().plotColours)
{
    // A scans per point of 0 would give the table no time axis.
    ControllerSession& s = session();
    // Whatever file another editor knows, this curve comes from the
    // controller or the stored table, not from it.
    s.fileNameKnown = false;
    if (hasScansPerPoint() && scansPerPoint(s) == 0)
        setScansPerPoint(s, 1);
    // Comes after the correction above, since the time step depends on the scans per point. Rows
    // become meaningful with the first layout() call.
    recomputeAxes();
}

ControllerSession& TableBuilder::session() const
{
    return shell_.session();
}

bool TableBuilder::online() const
{
    return session().identity.online;
}

// Being online is passed into the access rule rather than tested here, so callers that need a
// connection check online() as well.
bool TableBuilder::mayLoad() const
{
    return convertible_ && security::canEditScreen(tableBuilderScreen, session(), shell_.accessLevel(), online());
}

// Address, point count and type letter must all agree, and the session must have a table at all.
bool TableBuilder::sameTable(const ControllerSession& s) const
{
    return s.tablePresent && s.table.address == table_.address && s.table.pointCount == table_.pointCount &&
           s.table.typeLetter == table_.typeLetter;
}

// ------------------------------------------------------------------ layout --

double TableBuilder::xMax() const
{
    // A span of 10 at 3 scans per point gives a time axis of 30; without that parameter the span
    // is used as it is.
    const double span = table_.timeSpan;
    return hasScansPerPoint() ? span * scansPerPoint(session()) : span;
}

void TableBuilder::recomputeAxes()
{
    axes_.set(layout_, xMax(), pointCount(), table_.valueMax, table_.valueMin);
}

void TableBuilder::layout(int clientWidth, int clientHeight, int cw, int ch, bool keepScroll)
{
    // The plot's left edge depends on the widest value label, so the labels are measured first:
    // "-150.00" asks for 8 columns, one more than its 7 characters. Their positions still come
    // from the old layout, but only the text length is used here.
    int labelColumns = 0;
    for (const AxisLabel& label : valueLabels())
        labelColumns = std::max(labelColumns, static_cast<int>(label.text.size()) + 1);
    layout_ = layoutTable(clientWidth, clientHeight, cw, ch, pointCount(), labelColumns);
    recomputeAxes();
    // The scroll maximum belongs to the new layout, so a kept position may have to shrink.
    scroll_ = keepScroll ? std::clamp(scroll_, 0, layout_.scrollMaximum) : 0;
    // The pen, and where the last click between the cursors ended, are pixels
    // of points: in this layout their rows are others.
    if (penIndex_ < len_)
        penRow_ = axes_.rowOfValue(points_[static_cast<std::size_t>(penIndex_)].value);
    if (anchor_ && anchor_->index < len_)
        anchor_->row = axes_.rowOfValue(points_[static_cast<std::size_t>(anchor_->index)].value);
    fullRedraw_ = true;
}

void TableBuilder::setScroll(int position)
{
    // This clamp keeps the scroll position within the table, so callers may pass a target that is
    // too far left or right.
    const int kept = std::clamp(position, 0, layout_.scrollMaximum);
    if (kept != scroll_)
        fullRedraw_ = true;
    scroll_ = kept;
}

// Returns the distance really scrolled, which is smaller than asked for at either end. appendRun()
// relies on this to shift its pixel by the same amount.
int TableBuilder::scrollBy(int columns)
{
    const int before = scroll_;
    setScroll(scroll_ + columns);
    return scroll_ - before;
}

// 100 entries in a plot 539 wide give 100. With 1000 entries scrolled to 461 the result is 539.
int TableBuilder::visibleWidth() const
{
    return std::max(0, std::min(layout_.plot.width(), pointCount() - scroll_));
}

// ----------------------------------------------------------------- opening --

void TableBuilder::firstPaint()
{
    // Nothing replaces a curve the user has already begun.
    if (std::exchange(firstPaintDone_, true) || !convertible_ || curveExists_)
        return;
    // The flag was already set by the exchange above, so a read that fails here is not tried again
    // at the next paint. The read shows no success message, but its failures are reported.
    if (online())
        read(false);
    else
        buildCurveFromStored();
}

std::string TableBuilder::notConvertibleText() const
{
    std::string text = "The entries of this table are of type ";
    // A type letter outside the printable ASCII range is shown as a question mark.
    text += table_.typeLetter >= ' ' && table_.typeLetter <= '~' ? table_.typeLetter : '?';
    text += ": only tables of type I can be converted to values. Read and Load are not available.";
    return text;
}

void TableBuilder::buildCurveFromStored()
{
    const ControllerSession& s = session();
    // The stored count is forced into the size of the array before it is used as a length.
    const auto count = static_cast<std::size_t>(std::clamp<int>(s.tableValueCount, 0, int(s.tableValues.size())));
    setCurve(s.tableValues, count);
}

// Replaces the whole curve. Times are built from the current step, so the axes must be up to date
// before the call. The modified flags are left alone; callers that load a fresh table clear them.
void TableBuilder::setCurve(std::span<const float> values, std::size_t count)
{
    // The smallest of the requested count, the values supplied and the room in points_ wins, so
    // neither side is overrun.
    len_ = static_cast<int>(std::min({count, values.size(), points_.size()}));
    const double step = axes_.xStep();
    for (int i = 0; i < len_; ++i)
        points_[static_cast<std::size_t>(i)] = {static_cast<float>(i * step + axes_.xMin()),
                                                values[static_cast<std::size_t>(i)]};
    curveExists_ = len_ >= 1;
    // Allows storeInSession() to write this curve back, even when it is empty.
    curveHoldsTable_ = true;
    penDown_ = grabbed_ = false;
    clampCursors();
    // Drawing can then go on from the end of the new curve.
    placePenOnLastPoint();
    fullRedraw_ = true;
}

// Values stay and times are rewritten for the whole array, including entries beyond len_.
void TableBuilder::retimePoints()
{
    const double step = axes_.xStep();
    for (std::size_t i = 0; i < points_.size(); ++i)
        points_[i].time = static_cast<float>(static_cast<double>(i) * step + axes_.xMin());
}

void TableBuilder::placePenOnLastPoint()
{
    penIndex_ = std::max(len_ - 1, 0);
    penRow_ = len_ > 0 ? axes_.rowOfValue(points_[static_cast<std::size_t>(penIndex_)].value) : layout_.plot.top;
}

// Both flags are set: closing() asks by modified_, while the session carries its own mark.
void TableBuilder::markModified()
{
    modified_ = true;
    session().fileModified = true;
}

// ---------------------------------------------------------------- commands --

bool TableBuilder::enabled(int command) const
{
    namespace c = tablecmd;
    switch (command) {
    case c::read: return online() && convertible_;
    case c::load: return online() && mayLoad();
    case c::exit:
    case c::activateCursors:
    case c::eraseCursors:
    case c::print:
    case c::removeLine:
    case c::save:
    case c::open:
    case c::setup:
    case c::freehand:
    case c::pointToPoint:
    case c::smooth:
    case c::increaseScans:
    case c::decreaseScans:
    case c::applyScans:
    case c::applyScansEsc:
    case c::layoutOpen:
    case c::layoutSave: return true;
    // The client's keys reach Read and Load themselves, which answer "Not online." offline.
    case c::readKey: return convertible_;
    // Compares the access level without asking for a connection, unlike the load command above.
    case c::loadKey: return convertible_ && shell_.accessLevel() >= session().screenLevels[tableBuilderScreen].editLevel;
    default: return false;
    }
}

// Reads into a separate buffer and replaces the curve only after success. The result is false when
// offline, for a table that cannot be converted, and for a link error.
bool TableBuilder::read(bool withMessage)
{
    Host& host = shell_.host();
    ControllerSession& s = session();
    if (!online()) {
        const PollingHold hold(s);
        host.ask("Not online.", "can't read", Buttons::Ok, Icon::Warning);
        return false;
    }
    if (!convertible_)
        return false;
    std::vector<float> values(points_.size());
    TableValuesRead result;
    // press() and move() ignore the mouse while this is set, so the curve cannot be edited during
    // the transfer.
    busy_ = true;
    {
        const PollingHold hold(s);
        host.waitCursor(true);
        result = readTableValues(shell_.link(), s, host, values);
        host.waitCursor(false);
    }
    busy_ = false;
    if (result.error != LinkError::None) {
        // The curve stays as it was: nothing of a failed read is used.
        const PollingHold hold(s);
        host.ask("Error reading controller.", commsCaption, Buttons::Ok, Icon::Warning);
        return false;
    }
    scroll_ = 0;
    setCurve(values, result.count);
    // Curve and controller now agree, so there is nothing left to ask about on closing.
    modified_ = false;
    s.fileModified = false;
    if (withMessage) {
        const PollingHold hold(s);
        host.ask("Read successful.", "Read successful", Buttons::Ok, Icon::Information);
    }
    return true;
}

// Sends the values drawn so far, checks them if the settings ask for it, and reports the outcome.
// After a failure the modified flags stay set, so closing() still asks about the table.
bool TableBuilder::load()
{
    Host& host = shell_.host();
    ControllerSession& s = session();
    if (!online()) {
        const PollingHold hold(s);
        host.ask("Not online.", "can't write", Buttons::Ok, Icon::Warning);
        return false;
    }
    if (!mayLoad())
        return false;
    // Sized by len_, not by the table: a curve drawn halfway passes on just its own entries.
    std::vector<float> values(static_cast<std::size_t>(len_));
    for (int i = 0; i < len_; ++i)
        values[static_cast<std::size_t>(i)] = points_[static_cast<std::size_t>(i)].value;
    busy_ = true;
    TableLoad result;
    {
        const PollingHold hold(s);
        host.waitCursor(true);
        result = loadTable(shell_.link(), s, host, values);
        host.waitCursor(false);
    }
    ReadBackResult check;
    // Reading back makes sense only after the table was written. Otherwise check keeps its initial
    // state and the write error alone decides.
    if (result.table == LinkError::None && shell_.settings().loadCheck) {
        host.waitCursor(true);
        check = checkLoad(shell_.link(), s, host, tableLoadSpans(s, values));
        takeTableReadBack(s, values, check);
        host.waitCursor(false);
    }
    // This hold lasts to the end of the method and so covers all the messages below.
    const PollingHold hold(s);
    // A failed scans-per-point write has been reported; the table went all the same.
    if (result.table != LinkError::None || check.failed()) {
        busy_ = false;
        host.ask("Load to controller failed.", commsCaption, Buttons::Ok, Icon::Warning);
        return false;
    }
    host.ask("Write successful.", "Write successful", Buttons::Ok, Icon::Information);
    curveExists_ = len_ >= 1;
    modified_ = false;
    s.fileModified = false;
    // Cleared after the success message, so mouse input is ignored while that message is open.
    busy_ = false;
    // Differences found by the check are shown as an additional warning; the load still counts as
    // done.
    if (const std::vector<std::string> lines = tableCheckLines(s, check); !lines.empty())
        host.ask(loadCheckText(lines), loadCheckCaption, Buttons::Ok, Icon::Warning);
    return true;
}

void TableBuilder::removeLine()
{
    {
        const PollingHold hold(session());
        if (shell_.host().ask("Are you sure you want to erase the curve?", "erase line", Buttons::YesNo,
                              Icon::Question) != Answer::Yes)
            return;
    }
    // The old points stay in the array but no longer count, since readers of the curve stop at
    // len_.
    len_ = 0;
    curveExists_ = false;
    curveHoldsTable_ = true;  // the user erased the table
    cursorsActive_ = false;
    cursor1Dragged_ = cursor2Dragged_ = false;
    grabbed_ = penDown_ = false;
    resetAnchor();
    setScroll(0);
    fullRedraw_ = true;
}

// Forgetting the anchor makes the next edit between the cursors start at the left cursor again.
void TableBuilder::setMode(DrawMode mode)
{
    mode_ = mode;
    resetAnchor();
}

void TableBuilder::activateCursors()
{
    if (curveExists_ && !cursorsActive_) {
        // From the first visible point, a third and two thirds of the way
        // across the plot, or across the curve when it ends within the plot.
        const int a = std::min(scroll_, len_);
        // With 1000 entries, a scroll of 200 and a plot 539 wide, the cursors land on 379 and 559.
        // A curve of 300 entries at scroll 0 gets 100 and 200.
        const int b = len_ - a <= layout_.plot.width() ? len_ - a : layout_.plot.width();
        cursor1_ = a + b / 3;
        cursor2_ = a + 2 * b / 3;
        cursorsActive_ = true;
        clampCursors();
        fullRedraw_ = true;
    }
    // The mode changes even without a curve; pickCursor() then does nothing, as no cursors are
    // active.
    mode_ = DrawMode::Cursors;
    resetAnchor();
}

void TableBuilder::eraseCursors()
{
    // Activate Cursors goes up in any case, and the mode it set goes with it.
    if (mode_ == DrawMode::Cursors)
        mode_ = DrawMode::None;
    if (!cursorsActive_)
        return;
    cursorsActive_ = false;
    cursor1Dragged_ = cursor2Dragged_ = false;
    resetAnchor();
    fullRedraw_ = true;
}

// Keeps both cursors on existing entries, which readoutValues() needs because it indexes points_
// with them directly. An empty curve has no such entry, so the cursors go off.
void TableBuilder::clampCursors()
{
    if (len_ < 1) {
        cursorsActive_ = false;
        return;
    }
    cursor1_ = std::clamp(cursor1_, 0, len_ - 1);
    cursor2_ = std::clamp(cursor2_, 0, len_ - 1);
}

// Replaces each inner value by the mean of itself and its two neighbours, over the whole curve or
// between the cursors. The two end values never change. Starting from 0, 9, 0, 0 the second
// becomes 3, and the third becomes 1 because it already sees that 3.
void TableBuilder::smoothPass()
{
    int lo = 0;
    int hi = len_ - 1;
    if (cursorsActive_) {
        // The cursors can be dragged past each other, so their order is settled here.
        lo = std::min(cursor1_, cursor2_);
        hi = std::max(cursor1_, cursor2_);
    }
    // Fewer than three entries have no inner one to smooth.
    if (hi - lo < 2)
        return;
    // In place, left to right: each step already sees its smoothed left neighbour.
    for (int k = lo + 1; k <= hi - 1; ++k) {
        auto& v = points_[static_cast<std::size_t>(k)].value;
        v = (points_[static_cast<std::size_t>(k - 1)].value + v + points_[static_cast<std::size_t>(k + 1)].value) *
            (1.0f / 3.0f);
    }
    markModified();
    fullRedraw_ = true;
}

bool TableBuilder::hasScansPerPoint() const
{
    // A negative index stands for a controller without this parameter.
    return scansPerPointIndex(session()) >= 0;
}

std::string TableBuilder::scansText() const
{
    return std::to_string(hasScansPerPoint() ? scansPerPoint(session()) : 1);
}

void TableBuilder::applyScansText(std::string_view text)
{
    if (hasScansPerPoint())
        setScansPerPoint(session(), leadingInteger(text));
    // The order matters: the new step follows from the value just set, and retimePoints() reads
    // that step.
    recomputeAxes();
    retimePoints();
    fullRedraw_ = true;
}

void TableBuilder::stepScans(int delta)
{
    if (!hasScansPerPoint())
        return;
    const int current = scansPerPoint(session());
    // Stepping down stops at 1, since 0 would leave the table without a time axis.
    if (delta < 0 && current <= 1)
        return;
    applyScansText(std::to_string(current + delta));
}

// ------------------------------------------------------------------- mouse --

PixelPoint TableBuilder::pixelOf(int index) const
{
    // The value is taken from the nearest existing entry, but the column below uses the index as
    // given. A table without entries falls back to the lowest value.
    const int i = std::clamp(index, 0, std::max(pointCount() - 1, 0));
    const double value = i < pointCount() ? points_[static_cast<std::size_t>(i)].value : axes_.valueMin();
    return {axes_.columnOfIndex(index, scroll_), axes_.rowOfValue(value)};
}

// Being inside means lying on a column that holds a table entry: the empty part to the right of a
// short table does not count.
bool TableBuilder::insidePlot(int index) const
{
    const int column = axes_.columnOfIndex(index, scroll_);
    return column >= layout_.plot.left && column < layout_.plot.left + visibleWidth();
}

PixelPoint TableBuilder::pen() const
{
    return {penColumn(), penRow_};
}

// The pen is kept as an entry index, so scrolling changes its column without further bookkeeping.
int TableBuilder::penColumn() const
{
    return axes_.columnOfIndex(penIndex_, scroll_);
}

// Only the row is limited, to the last one inside the plot. The column stays free, because
// appendRun() answers a column beyond the right edge by scrolling.
PixelPoint TableBuilder::clampedToPlot(PixelPoint at) const
{
    return {at.x, std::clamp(at.y, layout_.plot.top, layout_.plot.bottom - 1)};
}

// Decides what the following moves will do. Without a curve a drawing mode starts one. With a
// curve, point-to-point tries an edit between the cursors first, then an extension to the right of
// the pen, and otherwise grabs the curve.
void TableBuilder::press(PixelPoint at)
{
    if (busy_ || at.x < layout_.plot.left)
        return;
    lastMoveColumn_ = at.x;
    if (!curveExists_) {
        if (mode_ == DrawMode::Freehand || mode_ == DrawMode::PointToPoint)
            startCurve(at);
        return;
    }
    switch (mode_) {
    case DrawMode::PointToPoint:
        if (cursorsActive_ && strictlyBetweenCursors(at.x)) {
            editPointToPoint(at);
        } else if (at.x > penColumn()) {
            appendRun(at);
            // After a run the pen may lie outside the visible entries, and then it gets no marker.
            if (insidePlot(penIndex_))
                markers_.push_back(pen());
        } else {
            grab(at.x);
        }
        return;
    case DrawMode::Cursors: pickCursor(at); return;
    case DrawMode::Freehand:
    // In mode None the grab only places the pointer on the curve, as move() follows a grab in
    // Freehand alone.
    case DrawMode::None: grab(at.x); return;
    }
}

// A curve starts at entry 0 whichever column was clicked; only the row of the click is used.
// Scrolling to 0 comes first, so that the plot's left column stands for entry 0 when pointAt()
// computes the time.
void TableBuilder::startCurve(PixelPoint at)
{
    if (pointCount() < 1)
        return;
    setScroll(0);
    const PixelPoint first{layout_.plot.left, clampedToPlot(at).y};
    pointerTo(first);
    points_[0] = pointAt(first);
    penIndex_ = 0;
    penRow_ = first.y;
    penDown_ = true;
    curveExists_ = true;
    curveHoldsTable_ = true;
    len_ = 1;
    // The pointer was placed on the first column, so the next move is measured from there and not
    // from the click.
    lastMoveColumn_ = first.x;
    markModified();
    if (mode_ == DrawMode::PointToPoint)
        markers_.push_back(first);
    // A segment with equal ends stands for the single first point.
    segments_.push_back({first, first});
}

// Appends the columns strictly between the pen and the target, on a straight line. From (100, 50)
// to (104, 90) it writes columns 101 to 103 with rows 70, 80 and 90, so the last column filled
// already has the target's row. Returns that last pixel, or the pen's when nothing was filled. It
// stops at a full table and leaves the pen for the caller to move.
PixelPoint TableBuilder::fillRun(PixelPoint to)
{
    const PixelPoint from = pen();
    const int count = to.x - from.x;
    PixelPoint last = from;
    for (int i = 1; i < count && len_ < pointCount(); ++i) {
        last = {from.x + i, from.y + (i + 1) * (to.y - from.y) / count};
        points_[static_cast<std::size_t>(len_)] = pointAt(last);
        ++len_;
    }
    return last;
}

// Extends the curve from the pen to the pointer. With the pen on entry 9 and a click 4 columns
// further, entries 10 to 12 are filled and the pen ends on 12 with the clicked row. A click one
// column further sets entry 10 directly.
void TableBuilder::appendRun(PixelPoint at)
{
    if (len_ >= pointCount()) {
        // The table is full: the pointer stays at the pen.
        pointerTo(pen());
        return;
    }
    PixelPoint p = clampedToPlot(at);
    if (p.y != at.y)
        pointerTo(p);
    // Written provisionally beyond the end: it counts only once len_ is raised at the bottom, and
    // a longer run overwrites it.
    points_[static_cast<std::size_t>(len_)] = pointAt(p);
    if (p.x - penColumn() >= 2) {
        p = fillRun(p);
        // fillRun() has counted its last entry already; taking it off lets the common ending below
        // count it again for both cases.
        --len_;
    }
    // A new entry in the pen's own column replaces the pen's entry.
    if (len_ >= 1 && p.x == axes_.columnOfIndex(len_ - 1, scroll_)) {
        points_[static_cast<std::size_t>(len_ - 1)] = points_[static_cast<std::size_t>(len_)];
        --len_;
    }
    if (p.x < penColumn() || len_ >= pointCount()) {
        // Drawing never goes left.
        pointerTo(pen());
        return;
    }
    if (p.x >= layout_.plot.right) {
        // Scrolls just enough to bring the new point onto the last plot column: with a right edge
        // of 592 and a point at 595 the scroll is 4 and the point moves to 591. At the end of the
        // scroll range less is gained.
        const int moved = scrollBy(p.x - layout_.plot.right + 1);
        p.x -= moved;
        pointerTo(p);
    }
    // Taken after the scroll, so both ends of the segment use the same columns. If the pen has
    // left the plot, the segment starts at the first visible entry instead.
    PixelPoint from = pen();
    if (from.x < layout_.plot.left)
        from = pixelOf(std::max(scroll_, 0));
    segments_.push_back({from, p});
    penIndex_ = len_;
    penRow_ = p.y;
    ++len_;
    markModified();
}

// Takes hold of an entry on the existing curve and puts the pointer on it, so that move() can walk
// along from there. A curve that lies wholly to the left of the view is scrolled back and held at
// its end.
void TableBuilder::grab(int column)
{
    if (len_ < 1)
        return;
    if (axes_.columnOfIndex(len_ - 1, scroll_) < layout_.plot.left) {
        const int w = layout_.plot.width();
        setScroll(len_ - 1 < w ? 0 : len_ - w - 1);
        held_ = len_ - 1;
    } else {
        // In the points' own precision, so that a point's time equals its column's.
        const auto t = static_cast<float>(axes_.timeAtColumn(column, scroll_));
        // Times rise with the index, so the first later entry is the right neighbour of the
        // column. A column beyond the curve finds none, and the last entry is held.
        const auto first = std::find_if(points_.begin(), points_.begin() + len_,
                                        [t](const CurvePoint& p) { return p.time > t; });
        const int k = static_cast<int>(first - points_.begin());
        held_ = k >= len_ ? len_ - 1 : std::min(k + 1, len_ - 1);
    }
    pointerTo(pixelOf(held_));
    grabbed_ = true;
}

// Goes one entry toward the pointer per call, however far the pointer moved, and then puts the
// pointer back on the curve.
void TableBuilder::walk(PixelPoint at)
{
    const int heldColumn = axes_.columnOfIndex(held_, scroll_);
    if (at.x > heldColumn)
        ++held_;
    else if (at.x < heldColumn && held_ > 0)
        --held_;
    if (held_ >= len_ && !cursor1Dragged_ && !cursor2Dragged_) {
        // Past the end: drawing goes on from the end of the curve.
        held_ = len_ - 1;
        grabbed_ = false;
        // move() tests penDown_ after calling walk(), so the same move that leaves the end already
        // extends the curve.
        penDown_ = true;
        return;
    }
    held_ = std::clamp(held_, 0, std::max(len_ - 1, 0));
    const int column = axes_.columnOfIndex(held_, scroll_);
    if (column >= layout_.plot.left + visibleWidth())
        scrollBy(1);
    else if (column < layout_.plot.left)
        scrollBy(-1);
    pointerTo(pixelOf(held_));
}

// The cursor columns themselves are excluded, which keeps the entries under the cursors as fixed
// ends of an edit.
bool TableBuilder::strictlyBetweenCursors(int column) const
{
    const int a = axes_.columnOfIndex(std::min(cursor1_, cursor2_), scroll_);
    const int b = axes_.columnOfIndex(std::max(cursor1_, cursor2_), scroll_);
    return column > a && column < b;
}

// Rewrites entries between the cursors as the pointer moves right; a move to the left changes
// nothing, and outside the cursors the curve is just followed.
void TableBuilder::editFreehand(PixelPoint at, int moved)
{
    if (moved <= 0)
        return;
    if (!strictlyBetweenCursors(at.x)) {
        walk(at);
        return;
    }
    const int lo = std::min(cursor1_, cursor2_);
    // Point times are stored as float, so the column's time is lowered slightly to make sure that
    // its own entry is still found.
    const auto t = static_cast<float>(axes_.timeAtColumn(at.x, scroll_) - editTimeTolerance);
    const auto found = std::find_if(points_.begin() + lo + 1, points_.begin() + len_,
                                    [t](const CurvePoint& p) { return p.time >= t; });
    if (found == points_.begin() + len_)
        return;
    // Goes back to the entry where this move began, but not past the left cursor. A move from
    // entry 40 to 43 starts at 40; fillRun() writes 41 and 42, and 43 is set at the end.
    const int start = std::max(static_cast<int>(found - points_.begin()) - moved, lo);
    const PixelPoint p = clampedToPlot(at);
    redrawInPlace(start, axes_.rowOfValue(points_[static_cast<std::size_t>(start)].value), [&] {
        if (p.x - penColumn() < 1)
            return;
        points_[static_cast<std::size_t>(len_)] = pointAt(p);
        fillRun(p);
        // The entry under the pointer takes its row too: the next move starts
        // from it, and a stroke of several columns a move leaves no gaps.
        const int under = axes_.indexAtColumn(p.x, scroll_);
        if (under > start && under < std::max(cursor1_, cursor2_))
            points_[static_cast<std::size_t>(under)] = pointAt(p);
    });
}

void TableBuilder::editPointToPoint(PixelPoint at)
{
    const int lo = std::min(cursor1_, cursor2_);
    // A click to the right of the anchor continues the line from there. Without an anchor, or with
    // a click at or left of it, the line starts again at the left cursor.
    if (!anchor_ || at.x <= axes_.columnOfIndex(anchor_->index, scroll_))
        anchor_ = Anchor{lo, axes_.rowOfValue(points_[static_cast<std::size_t>(lo)].value)};
    const PixelPoint p = clampedToPlot(at);
    int last = anchor_->index + 1;
    redrawInPlace(anchor_->index, anchor_->row, [&] {
        points_[static_cast<std::size_t>(len_)] = pointAt(p);
        // With the anchor on entry 10 and a click on 20, entries 11 to 19 are written and 19
        // becomes the new anchor, already on the clicked row. A click on the very next entry sets
        // just that one.
        if (p.x - penColumn() >= 2)
            last = axes_.indexAtColumn(fillRun(p).x, scroll_);
    });
    anchor_ = Anchor{last, p.y};
}

// Lets drawing code overwrite the middle of a curve: for the duration of the edit the curve seems
// to end at fromIndex, so what would be appended lands on existing entries. Length and pen are put
// back afterwards, and the entries behind the edit remain as they were.
void TableBuilder::redrawInPlace(int fromIndex, int fromRow, const std::function<void()>& edit)
{
    const int savedLen = len_;
    const int savedPen = penIndex_;
    const int savedRow = penRow_;
    penIndex_ = fromIndex;
    penRow_ = fromRow;
    len_ = fromIndex + 1;
    edit();
    len_ = savedLen;
    penIndex_ = savedPen;
    penRow_ = savedRow;
    markModified();
    fullRedraw_ = true;
}

// The value is that of the pixel row, so a drawn point is no finer than one yStep.
CurvePoint TableBuilder::pointAt(PixelPoint pixel) const
{
    return {static_cast<float>(axes_.timeAtColumn(pixel.x, scroll_)), static_cast<float>(axes_.valueAtRow(pixel.y))};
}

// Chooses the nearer cursor for dragging by column distance alone; the row of the click plays no
// part.
void TableBuilder::pickCursor(PixelPoint at)
{
    if (!cursorsActive_)
        return;
    const int d1 = std::abs(at.x - axes_.columnOfIndex(cursor1_, scroll_));
    const int d2 = std::abs(at.x - axes_.columnOfIndex(cursor2_, scroll_));
    const bool first = d1 < d2;  // equally far picks cursor 2
    cursor1Dragged_ = first;
    cursor2Dragged_ = !first;
    // Makes dragCursor() drop the first move after the pick, so the cursor does not step at once.
    firstDragMove_ = true;
    const int index = first ? cursor1_ : cursor2_;
    // The chosen cursor may be scrolled out of view; it is brought back before the pointer is
    // placed on it.
    if (!insidePlot(index))
        setScroll(std::min(index, pointCount() - layout_.plot.width()));
    pointerTo(pixelOf(index));
    resetAnchor();
}

// Like walk(), this goes one entry per move, keeps the cursor on the curve and scrolls by one when
// it leaves the visible part.
void TableBuilder::dragCursor(PixelPoint at)
{
    if (std::exchange(firstDragMove_, false))
        return;
    int& index = cursor1Dragged_ ? cursor1_ : cursor2_;
    const int column = axes_.columnOfIndex(index, scroll_);
    if (at.x > column)
        ++index;
    else if (at.x < column)
        --index;
    index = std::clamp(index, 0, std::max(len_ - 1, 0));
    const int moved = axes_.columnOfIndex(index, scroll_);
    if (moved >= layout_.plot.left + visibleWidth())
        scrollBy(1);
    else if (moved < layout_.plot.left)
        scrollBy(-1);
    pointerTo(pixelOf(index));
    fullRedraw_ = true;
}

void TableBuilder::move(PixelPoint at)
{
    // A purely vertical movement changes nothing, because an entry belongs to a column and each
    // column is handled once per pass.
    if (busy_ || at.x == lastMoveColumn_)
        return;
    const int moved = at.x - lastMoveColumn_;
    lastMoveColumn_ = at.x;
    if (grabbed_ && mode_ == DrawMode::Freehand) {
        if (cursorsActive_)
            editFreehand(at, moved);
        else
            walk(at);
    } else if (cursor1Dragged_ || cursor2Dragged_) {
        dragCursor(at);
    }
    // Deliberately separate from the branches above, since walk() may just have changed from
    // following the curve to drawing.
    if (penDown_ && mode_ == DrawMode::Freehand)
        appendRun(at);
}

// Ends the stroke but leaves the pen's position, so a later click in point-to-point mode can
// continue the curve.
void TableBuilder::release()
{
    if (curveExists_)
        penDown_ = false;
    grabbed_ = false;
    cursor1Dragged_ = cursor2Dragged_ = false;
}

// ----------------------------------------------------------------- drawing --

std::vector<PixelPoint> TableBuilder::visibleCurve() const
{
    std::vector<PixelPoint> line;
    const int first = std::max(scroll_, 0);
    // Bounded both by the points drawn and by the columns in view, so a short curve ends early and
    // an unseen one gives an empty line.
    const int end = std::min(len_, scroll_ + visibleWidth());
    if (first >= end)
        return line;
    line.reserve(static_cast<std::size_t>(end - first));
    for (int i = first; i < end; ++i)
        line.push_back({axes_.columnOfIndex(i, scroll_), axes_.rowOfValue(points_[static_cast<std::size_t>(i)].value)});
    return line;
}

std::vector<int> TableBuilder::gridColumns() const
{
    std::vector<int> columns;
    const int v = visibleWidth();
    // 120 visible columns give lines at 0, 50 and 100 from the left edge.
    for (int x = 0; x < v && columns.size() < timeLabelCount; x += TableLayout::gridSpacing)
        columns.push_back(layout_.plot.left + x);
    return columns;
}

std::vector<int> TableBuilder::gridRows() const
{
    const int h = layout_.plot.height();
    std::vector<int> rows;
    // Four rows at quarters of the height plus the last row inside the plot: a height of 355 gives
    // offsets 0, 88, 177, 266 and 354.
    for (int i = 0; i < 4; ++i)
        rows.push_back(layout_.plot.top + i * h / 4);
    rows.push_back(layout_.plot.top + h - 1);
    return rows;
}

std::vector<AxisLabel> TableBuilder::timeLabels() const
{
    std::vector<AxisLabel> labels;
    const int v = visibleWidth();
    for (int i = 0; i < timeLabelCount; ++i) {
        const int column = layout_.plot.left + nearestInt(i * double(TableLayout::gridSpacing));
        if (column > layout_.plot.right)
            break;
        // Positions to the right of the last visible entry get six blanks instead of a time.
        const bool beyond = column - layout_.plot.left >= v;
        labels.push_back({{column, layout_.plot.bottom},
                          beyond ? std::string(6, ' ') : formatted("%-5.1f", axes_.timeAtColumn(column, scroll_))});
    }
    return labels;
}

std::array<AxisLabel, 2> TableBuilder::valueLabels() const
{
    // Limits the table's own figure before it is used as a precision. The resulting text length
    // also decides how much room layout() leaves beside the plot.
    const int decimals = std::clamp(table_.decimals, 0, maxDecimals);
    return {AxisLabel{{layout_.plot.left - 4, layout_.plot.top}, formatted("%5.*f", table_.valueMax, decimals)},
            AxisLabel{{layout_.plot.left - 4, layout_.plot.bottom}, formatted("%5.*f", table_.valueMin, decimals)}};
}

std::vector<AxisLabel> TableBuilder::valueTitleLetters() const
{
    const std::string name = table_.name.str();
    const EdgeRect& area = layout_.valueTitle;
    const int ch = layout_.ch;
    if (name.empty() || area.height() <= 0)
        return {};
    const int n = static_cast<int>(name.size());
    // The letters are at most one character height apart and at least two thirds of it. For 16
    // pixel characters, 10 letters in 300 pixels stand 16 apart, while 30 letters in 200 pixels
    // stand 10 apart and only the first 20 fit.
    const int pitch = std::clamp(area.height() / n, std::max(ch * 2 / 3, 1), ch);
    const int lines = std::min(n, area.height() / pitch);
    // Centred in the area when it is shorter.
    int y = area.top + (area.height() - lines * pitch) / 2 + pitch / 2;
    std::vector<AxisLabel> letters;
    for (int i = 0; i < lines; ++i, y += pitch)
        letters.push_back({{(area.left + area.right) / 2, y}, name.substr(static_cast<std::size_t>(i), 1)});
    return letters;
}

std::vector<ReadoutText> TableBuilder::readoutLabels() const
{
    using C = ReadoutText::Colour;
    return {{49, "X1", C::Black}, {58, "Y1", C::Black}, {63, "X2", C::Blue},
            {72, "Y2", C::Blue},  {78, "dX", C::Red},   {87, "dY", C::Red}};
}

std::vector<ReadoutText> TableBuilder::readoutValues() const
{
    using C = ReadoutText::Colour;
    std::vector<ReadoutText> texts;
    if (!cursorsActive_ || len_ < 1)
        return texts;
    const auto& p1 = points_[static_cast<std::size_t>(cursor1_)];
    const auto& p2 = points_[static_cast<std::size_t>(cursor2_)];
    // A cursor outside the visible entries shows one off text in its time column and no value.
    const auto one = [&](int index, const CurvePoint& p, int timeColumn, int valueColumn, C colour) {
        if (!insidePlot(index)) {
            texts.push_back({timeColumn, std::string(tableOffText), colour});
            return;
        }
        texts.push_back({timeColumn, formatted("%4.1f", p.time), colour});
        texts.push_back({valueColumn, formatted("%7.1f", p.value), colour});
    };
    one(cursor1_, p1, 47, 53, C::Black);
    one(cursor2_, p2, 61, 67, C::Blue);
    // The differences are cursor 2 minus cursor 1, so they turn negative when cursor 2 stands at
    // the earlier time. They are shown even if a cursor is out of view.
    texts.push_back({75, formatted(" %4.1f ", double(p2.time) - p1.time), C::Red});
    texts.push_back({81, formatted(" %7.1f ", double(p2.value) - p1.value), C::Red});
    return texts;
}

void TableBuilder::setLineWidth(int width)
{
    lineWidth_ = std::clamp(width, 1, 4);
    fullRedraw_ = true;
}

void TableBuilder::setColour(int index, std::uint32_t bgr)
{
    // An index outside the palette changes no colour; a redraw follows all the same.
    if (index >= 0 && index < static_cast<int>(colours_.size()))
        colours_[static_cast<std::size_t>(index)] = bgr & white;
    fullRedraw_ = true;
}

void TableBuilder::setDefaultColours()
{
    colours_ = defaultPlotColours();
    fullRedraw_ = true;
}

void TableBuilder::shareColours()
{
    // Colour changes stay within this builder until they are copied into the settings here.
    shell_.settings().plotColours = colours_;
}

TablePrintout TableBuilder::printout() const
{
    TablePrintout p;
    p.pointCount = pointCount();
    // Only the drawn values are listed, while pointCount keeps the size of the whole table, so a
    // printout can tell a partial curve from a full one.
    for (int i = 0; i < len_; ++i)
        p.values.push_back(points_[static_cast<std::size_t>(i)].value);
    p.lineColour = lineColour_;
    p.lineWidth = lineWidth_;
    p.colours = colours_;
    p.gridOn = gridOn_;
    p.plotWidth = layout_.plot.width();
    p.plotHeight = layout_.plot.height();
    p.valueMax = table_.valueMax;
    p.valueMin = table_.valueMin;
    p.decimals = table_.decimals;
    p.valueTitle = table_.name.str();
    p.timeSpan = axes_.xMax() - axes_.xMin();
    return p;
}

// ------------------------------------------------------------------- files --

std::string TableBuilder::caption() const
{
    return editorCaption(session(), shell_.settings().names, "Table for", "Table for");
}

void TableBuilder::storeInSession()
{
    // A table that could not be converted or read stays as the session has it.
    if (!curveHoldsTable_)
        return;
    ControllerSession& s = session();
    // Never more than the session's array can hold. After an erase the count is 0, which stores an
    // empty table and leaves the old values unused behind it.
    const auto count = std::min(static_cast<std::size_t>(len_), s.tableValues.size());
    for (std::size_t i = 0; i < count; ++i)
        s.tableValues[i] = points_[i].value;
    s.tableValueCount = static_cast<std::int32_t>(count);
}

bool TableBuilder::openFile(const std::string& path)
{
    ControllerSession& s = session();
    {
        const PollingHold hold(s);
        if (!openControllerFile(s, path, shell_.host()))
            return false;
    }
    // The file may bring another scans per point: the time axis follows it.
    recomputeAxes();
    // A new file is shown from its first entry. setCurve(), called next, takes its times from the
    // axes recomputed above.
    scroll_ = 0;
    buildCurveFromStored();
    modified_ = false;
    s.fileModified = false;
    return true;
}

void TableBuilder::saved()
{
    modified_ = false;
    session().fileModified = false;
}

// Asks about unsaved changes and tells the caller how to go on. Nothing is asked when the table is
// unmodified.
ClosingStep TableBuilder::closing(bool cancellable)
{
    if (!modified_)
        return ClosingStep::None;
    const PollingHold hold(session());
    // Decides both the wording of the question and what Yes means: loading into the controller
    // where that is allowed, otherwise saving to a file.
    const bool toController = online() && mayLoad();
    const Answer answer = shell_.host().ask(toController
                                                ? "Would you like to download(write) the table to the controller "
                                                  "before exiting?"
                                                : "Would you like to save the table to a file before exiting?",
                                            "save table?", cancellable ? Buttons::YesNoCancel : Buttons::YesNo,
                                            Icon::Question);
    if (answer == Answer::Cancel)
        return ClosingStep::Cancel;
    if (answer != Answer::Yes)
        return ClosingStep::None;
    // The file is not written here: the caller has to carry out the save on receiving this step.
    if (!toController)
        return ClosingStep::Save;
    load();
    return ClosingStep::None;
}

}  // namespace kvx
