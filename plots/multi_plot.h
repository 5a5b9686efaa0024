// The multi-plot: up to six controller variables against time, sampled on
// every tick of its source window, scrolling left as time passes; paused, its
// curves are measured with two cursors per trace. Traces come from the
// source's selection and go back to it on close; recordings are saved to and
// loaded from .MPV files; a trigger can hold the display until a variable
// crosses a level. The window draws what this model says.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "plots/plot_legend.h"
#include "plots/strip_plot.h"
#include "plots/trigger.h"

namespace kvx {

class ShellServices;

class MultiPlot final : public StripPlot {
public:
    // Takes its traces from the source's selection, in slot order.
    MultiPlot(ShellServices& shell, PlotSource& source);

    int selected() const { return selected_; }
    const std::string& fileName() const { return fileName_; }

    // Takes new settings and stores them as the defaults (PELORIN.INI "M" and
    // "C"); a paused plot is re-anchored on a changed scale, a running one
    // restarts its recording.
    void applySettings(double secondsPerDivision, bool gridOn, const PlotScheme& scheme);

    // One tick of the source (`drawable`: the window is painted, shown and
    // not printing). Reads every trace, tests the trigger and records.
    PlotTick sample(bool drawable);

    // Pausing selects trace 0 when none is.
    void pause() override;
    // The selected trace goes; the later ones move up with their recordings.
    void deleteSelected();
    void selectNext();
    void selectPrevious();
    void select(int trace);

    // A trace made in the trace dialog, at the end (Add Item) or in place (Edit Line).
    void addTrace(const PlotTrace& trace);
    void replaceTrace(int index, const PlotTrace& trace);
    // A trace's line colour alone (the trace dialog's Line Color shows at once).
    void setTraceColour(int index, std::uint32_t bgr);
    // Every trace's range into the range copy of its item in the source's groups.
    void writeRangesBack();
    // The trace list back into the source's selection (at close).
    void giveBackSelection();

    Trigger& trigger() { return trigger_; }
    // After the trigger dialog's OK: a new recording that waits for the trigger.
    void triggerChanged();
    void reset() override;

    // Save writes the recording (no traces: the header alone) and pauses;
    // Load shows the recording of a file (paused) or the reason it was refused.
    bool save(const std::filesystem::path& path) override;
    bool load(const std::filesystem::path& path) override;

    std::string caption() const override;
    std::string printTitle() const;
    // The readouts and the average are empty without cursors.
    struct LegendRow : legend::Readouts {
        std::string label;
        std::string value;  // "%7.1f" of the last sample
        std::string average;
    };
    LegendRow legendRow(int trace) const;
    // A trace's value in the legend ("%7.1f" of its last sample), as legendRow gives it.
    std::string valueText(int trace) const;
    // A trace's legend line in character columns (label, value, readouts).
    std::string legendText(int trace) const;
    // The printout: title, curves, cursors, time scale and legend.
    PlotPrintout printout() const override;
    // The Y labels beside the plot: the max and min ("%6.0f") of the selected
    // trace (trace 0 when it is the only one); nothing otherwise.
    std::optional<std::pair<std::string, std::string>> yLabels() const;

    int measuredTrace() const override { return selected_; }

private:
    int cursorTrace() const override { return selected_; }
    bool placeCursorsOn(int trace) override { return chart_.placeCursorsByTime(trace); }
    void ran() override { fileName_.clear(); }
    void sayUnreadable() override;
    PlotSelection selectionOfTraces() const;

    int selected_ = -1;
    std::string fileName_;
    Trigger trigger_;
    std::array<float, maxPlotTraces> lastValues_{};
};

}  // namespace kvx
