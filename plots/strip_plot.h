// What the multi-plot and the single plot do alike over their strip chart:
// the time scale and the ring the plot area needs, the recording emptied with
// the view at the source's now, the cursors of one trace (placed, stepped,
// clicked at and dragged), and a file's recording shown paused.
#pragma once

#include <optional>
#include <vector>

#include "plots/plot_model.h"
#include "plots/frequency_analysis.h"
#include "plots/step_response.h"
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

    // The time axis zoomed about a pointer and panned; a new time scale or
    // area keeps the zoom only while the plot's own scale stays.
    bool zoomAt(PixelPoint pointer, double factor) override;
    bool panBy(int dx, int dy) override;
    bool resetView() override;
    bool zoomed() const override { return ownView_.has_value(); }
    // The seconds per division the view shows (the setting's unless zoomed).
    double shownSecondsPerDivision() const;
    // The samples from trace 0's oldest (as the files hold them) whose time is in the view.
    PlotRecording visibleRecording() const override;
    StripPlot* strip() override { return this; }

    // The trace the tuning figures are read off (the one the cursors are on), or -1.
    virtual int measuredTrace() const = 0;
    // A trace's samples between its two cursors, or all of them without.
    TraceSeries measuredSeries(int trace) const;
    // The step figures of the measured trace, with `command` (a trace) for
    // the steady-state error.
    StepMeasurement stepResponse(std::optional<int> command, double band) const;
    std::optional<AmplitudeSpectrum> spectrum() const;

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

private:
    // The view to come back to while zoomed.
    std::optional<StripChart::View> ownView_;
};

}  // namespace kvx
