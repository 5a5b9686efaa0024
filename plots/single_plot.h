// A single plot: one variable of the source window against time in a window
// of its own, in one of four slots. The slots are arranged on the screen by a
// shared choice (None, 1x2, 1x4, 2x2), paused and run together, measured with
// two cursors, saved to and loaded from .SPV files.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "plots/strip_plot.h"

namespace kvx {

class ShellServices;

constexpr int singlePlotSlots = 4;

enum class Arrangement { None = 0, OneByTwo = 1, OneByFour = 2, TwoByTwo = 3 };
constexpr std::array<const char*, 4> arrangementNames = {"None", "1x2", "1x4", "2x2"};

Arrangement arrangementFromSetting(int stored);
// Where a slot's frame stands: nothing when the arrangement closes the slot;
// for None, (30 x slot, 30 x slot) at `natural` size.
std::optional<PixelRect> arrangedFrame(Arrangement arrangement, int slot, int naturalWidth, int naturalHeight);
// Whether a plot may open in (or stay in) a slot under an arrangement.
bool slotAllowed(Arrangement arrangement, int slot);
// The time divisions across the plot: 10 for 1x2 and 1x4, else 4.
int timeDivisions(Arrangement arrangement);
// Cursors and readouts are offered except with 1x4.
bool cursorsOffered(Arrangement arrangement);
// The first free slot a new plot may take, or nothing.
std::optional<int> slotForNewPlot(const std::array<bool, singlePlotSlots>& taken, Arrangement arrangement);
// The proposed file name: the first eight letters A-Z of the upper-cased label, then ".SPV".
std::string singlePlotFileName(std::string_view label);
// Seconds per division as the single plot takes it (0.1 .. 10) and its text.
double singleScale(double secondsPerDivision);

class SinglePlot final : public StripPlot {
public:
    SinglePlot(ShellServices& shell, PlotSource& source, int slot, PlotItemRef item);

    int slot() const { return slot_; }
    PlotItemRef item() const { return item_; }
    const PlotTrace& trace() const { return chart_.trace(0); }

    Arrangement arrangement() const { return arrangement_; }
    // The setup dialog's choices; they become the defaults of new single plots.
    // Another item re-initialises the plot with it; the range goes with the
    // item and back into its range copy in the source.
    void applySetup(PlotItemRef item, float max, float min, double secondsPerDivision, bool gridOn,
                    Arrangement arrangement, const PlotScheme& scheme);
    // An arrangement chosen in another plot's dialog.
    void setArrangement(Arrangement arrangement);

    PlotTick sample(bool drawable);
    // Online: empties the recording (its left edge now) and runs, paused or not (Run all).
    void runAgain();

    // The pointer's place in the plot (for the "mouse" readout), or nothing outside it.
    void setPointer(std::optional<PixelPoint> pointer) { pointer_ = pointer; }

    // The readout column: label and value lines for mouse, pt 1, pt 2, delta and avg.
    std::array<std::string, 10> readouts() const;
    std::pair<std::string, std::string> rangeLabels() const;

    bool save(const std::filesystem::path& path) override;
    bool load(const std::filesystem::path& path) override;
    std::string caption() const override;
    PlotPrintout printout() const override;

    int measuredTrace() const override { return chart_.traceCount() > 0 ? 0 : -1; }

private:
    int cursorTrace() const override;
    bool placeCursorsOn(int trace) override { return chart_.placeCursorsByX(trace); }
    void applyScale() override;
    void ran() override { name_.clear(); }
    // A single plot reads its own item: a file brings only samples.
    void sayUnreadable() override {}

    int slot_;
    PlotItemRef item_;
    Arrangement arrangement_;
    std::string name_;  // the label read from a file while offline
    std::optional<PixelPoint> pointer_;
};

}  // namespace kvx
