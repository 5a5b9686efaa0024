// What the multi-plot and the single plot do alike over their strip chart:
// the time scale and the ring the plot area needs, the recording emptied with
// the view at the source's now, the cursors of one trace (placed, stepped,
// clicked at and dragged), and a file's recording shown paused.
#pragma once

#include <optional>
#include <vector>

#include "plots/plot_model.h"
#include "plots/strip_chart.h"

namespace kvx {

struct PlotRecording;

class StripPlot : public PlotModel {
public:
    StripChart& chart() { return chart_; }
    const StripChart& chart() const { return chart_; }
    int traceCount() const { return chart_.traceCount(); }
    double secondsPerDivision() const { return secondsPerDivision_; }

    // The plot area in pixels: a new time scale shows the recording anew, and
    // the ring grows to what the area needs. False when the memory cannot be
    // had ("CANNOT ALLOCATE MEMORY" was shown; the window closes).
    bool setArea(int width, int height);
    void reset() override;

    // The cursors of the trace they are offered on (paused).
    bool placeCursors() override;
    void stepCursor(int steps) override;
    bool clickAt(PixelPoint pointer) override;
    bool dragTo(PixelPoint pointer) override;
    std::vector<PixelPoint> cursorPoints() const override;
    // Where the picked cursor stands on its curve, in plot pixels.
    std::optional<PixelPoint> pickedCursorPoint() const;

protected:
    StripPlot(ShellServices& shell, PlotSource& source, int columns, double secondsPerDivision, bool gridOn);

    // The trace whose cursors the mouse and the keys move, or -1.
    virtual int cursorTrace() const = 0;
    // Places that trace's two cursors; false when it has no samples.
    virtual bool placeCursorsOn(int trace) = 0;
    // Sets the chart's time scale for the present area.
    virtual void applyScale();
    // Shows a file's recording, paused; false when the memory ran out (said).
    bool showRecording(const PlotRecording& recording);
    bool growRing();
    std::span<PlotTrace> traces() override { return chart_.traces(); }
    std::span<const PlotTrace> traces() const override { return chart_.traces(); }

    StripChart chart_;
    double secondsPerDivision_;
};

}  // namespace kvx
