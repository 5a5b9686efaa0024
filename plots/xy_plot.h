// The X-Y plot: one controller variable against another, read on every tick
// of its source window. With a tail length N > 0 only the last N points are
// shown (the curve is drawn anew each tick); with 0 the curve accumulates, only
// the new segment being drawn. Paused, two cursors measure points; recordings
// are saved to and loaded from .XYV files.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plots/plot_legend.h"
#include "plots/plot_model.h"

namespace kvx {

class ShellServices;

constexpr int maxTailLength = 32768;

// The tail length PELORIN.INI keeps in a 16-bit field: 32768 is stored as
// -32768; any other negative value reads as 0.
int tailLengthFromSetting(std::int16_t stored);
std::int16_t tailLengthSetting(int tail);
// A typed tail length: at most 5 characters, clamped into 0 .. 32768.
std::optional<int> parseTailLength(std::string_view text);

// An axis label as the plot shows it: trimmed, ";" as ",", cut before its
// last ":"; a label without ":" keeps only its first character.
std::string axisLabel(std::string_view label);

struct XyTick {
    bool sampled = false;
    bool redrawCurve = false;  // tail > 0: the curve is drawn anew from the ring
    std::optional<std::pair<PixelPoint, PixelPoint>> segment;  // tail 0: only this is drawn
};

class XyPlot final : public PlotModel {
public:
    static constexpr int xAxis = 0;
    static constexpr int yAxis = 1;

    // Takes X and Y from the first two occupied of the source's selection slots 0..3.
    XyPlot(ShellServices& shell, PlotSource& source);

    const PlotTrace& axis(int which) const { return axes_[static_cast<std::size_t>(which)]; }
    bool axisSet(int which) const { return set_[static_cast<std::size_t>(which)]; }
    // An axis from the axis dialog: its range goes back to the source, and the
    // drawing restarts unless paused. Run is available again once both axes can be read.
    void setAxis(int which, const PlotTrace& trace);
    std::uint32_t colour() const { return axes_[0].colour; }
    // The line colour of both axes (the trace dialog's Line Color shows at once).
    void setColour(std::uint32_t bgr)
    {
        axes_[0].colour = bgr;
        axes_[1].colour = bgr;
    }
    int lineWidth() const { return axes_[0].width; }

    int tailLength() const { return tail_; }
    // Takes a new tail length (stored in the settings); the ring keeps its newest points that fit.
    void setTailLength(int tail);
    int capacity() const { return capacity_; }

    void applySettings(bool gridOn, const PlotScheme& scheme);

    void setArea(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    XyTick sample(bool drawable);
    void reset() override;

    // The points drawn, oldest first, in plot pixels (points with time 0 left out).
    std::vector<PixelPoint> curve() const;
    PixelPoint pixelOf(float x, float y) const;
    // The shown points (as at the last drawn point): first and last ring index.
    int shownFirst() const { return shownFirst_; }
    int shownLast() const { return shownLast_; }
    int shownCount() const;
    float pointValue(int point, int field) const;  // field 0 time, 1 x, 2 y

    // Cursors on the shown points while paused.
    bool hasCursors() const { return cursors_[0] >= 0 && cursors_[1] >= 0; }
    int cursor(int which) const { return cursors_[static_cast<std::size_t>(which)]; }
    bool placeCursors() override;
    void stepCursor(int steps) override;
    // The nearer cursor (in points along the curve) moves to the point nearest the pointer.
    bool clickAt(PixelPoint pointer) override;
    bool dragTo(PixelPoint pointer) override;
    std::vector<PixelPoint> cursorPoints() const override;
    // X1, Y1, X2, Y2, dX, dY.
    std::array<std::string, 6> cursorReadouts() const;

    bool save(const std::filesystem::path& path) override;
    bool load(const std::filesystem::path& path) override;

    // Both axes zoomed about the pointer and panned; points beyond the zoomed
    // view are cut off at the plot's edge rather than drawn on it.
    bool zoomAt(PixelPoint pointer, double factor) override;
    bool panBy(int dx, int dy) override;
    bool resetView() override;
    bool zoomed() const override { return view_.has_value(); }
    // The range an axis shows: its own, or the zoomed view's.
    std::pair<double, double> shownRange(int which) const;
    // The shown points inside the view.
    PlotRecording visibleRecording() const override;

    std::string caption() const override;
    // The legend line with the cursor readouts (in the multi-plot's columns).
    std::string legendText() const;
    PlotPrintout printout() const override;

private:
    std::span<PlotTrace> traces() override { return axes_; }
    std::span<const PlotTrace> traces() const override { return axes_; }
    void sayUnreadable() override;
    bool allocate(int capacity);
    void record(const std::array<float, 2>& values, XyTick& tick);
    int nearestShown(PixelPoint pointer) const;
    int shownPosition(int index) const;

    std::array<PlotTrace, 2> axes_{};
    std::array<bool, 2> set_{};
    int tail_ = 0;
    int width_ = 1;
    int height_ = 1;
    std::vector<float> points_;  // 3 floats a point: time, x, y
    int capacity_ = 0;
    int writePos_ = 0;
    int oldest_ = -1;
    int shownFirst_ = -1;
    int shownLast_ = -1;
    std::optional<PixelPoint> last_;
    std::array<int, 2> cursors_{-1, -1};
    // The zoomed view: per axis its shown minimum and maximum.
    struct Range {
        double min = 0;
        double max = 1;
    };
    std::optional<std::array<Range, 2>> view_;
};

}  // namespace kvx
