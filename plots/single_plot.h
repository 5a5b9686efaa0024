// A single plot: one variable of the source window against time in a window
// of its own, in one of four slots. The slots are arranged on the screen by a
// shared choice (None, 1x2, 1x4, 2x2), paused and run together, measured with
// two cursors, saved to and loaded from .SPV files.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "plots/plot_colours.h"
#include "plots/plot_printout.h"
#include "plots/strip_chart.h"
#include "services/live_screen.h"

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

class SinglePlot {
public:
    SinglePlot(ShellServices& shell, PlotSource& source, int slot, PlotItemRef item);

    int slot() const { return slot_; }
    PlotItemRef item() const { return item_; }
    PlotSource& source() { return source_; }
    StripChart& chart() { return chart_; }
    const StripChart& chart() const { return chart_; }
    const PlotTrace& trace() const { return chart_.trace(0); }
    char station() const { return station_; }
    bool online() const;

    LiveScreen& live() { return live_; }
    bool paused() const { return paused_; }
    bool running() const { return running_; }
    bool busy() const { return busy_; }

    double secondsPerDivision() const { return secondsPerDivision_; }
    bool gridOn() const { return gridOn_; }
    Arrangement arrangement() const { return arrangement_; }
    const PlotScheme& scheme() const { return scheme_; }
    // The setup dialog's choices; they become the defaults of new single plots.
    // Another item re-initialises the plot with it (with its own range); the
    // range of the same item goes back to the source.
    void applySetup(PlotItemRef item, float max, float min, double secondsPerDivision, bool gridOn,
                    Arrangement arrangement, const PlotScheme& scheme);
    // An arrangement chosen in another plot's dialog.
    void setArrangement(Arrangement arrangement);

    bool setArea(int width, int height);
    PlotTick sample(bool drawable);
    void pause();
    // Online: empties the recording (its left edge now) and runs.
    void runAgain();
    void reset();

    // Cursors (paused, not with 1x4).
    bool placeCursors();
    void chooseCursor(int which) { picked_ = which; }
    int pickedCursor() const { return picked_; }
    void stepCursor(int steps);
    bool clickAt(int x);
    bool dragTo(int x);
    // The pointer's place in the plot (for the "mouse" readout), or nothing outside it.
    void setPointer(std::optional<PixelPoint> pointer) { pointer_ = pointer; }

    // The readout column: label and value lines for mouse, pt 1, pt 2, delta and avg.
    std::array<std::string, 10> readouts() const;
    std::pair<std::string, std::string> rangeLabels() const;

    bool save(const std::filesystem::path& path);
    bool load(const std::filesystem::path& path);
    std::string caption() const;
    PlotPrintout printout() const;
    void setPrinting(bool printing) { printing_ = printing; }
    bool memoryFailed() const { return memoryFailed_; }

private:
    void showMemoryError();
    void applyScale();

    ShellServices& shell_;
    PlotSource& source_;
    int slot_;
    PlotItemRef item_;
    char station_;
    StripChart chart_;
    LiveScreen live_;
    bool paused_ = false;
    bool running_ = true;
    bool busy_ = false;
    bool printing_ = false;
    bool memoryFailed_ = false;
    double secondsPerDivision_;
    bool gridOn_;
    Arrangement arrangement_;
    PlotScheme scheme_;
    std::string name_;  // the label read from a file while offline
    int picked_ = 0;
    std::optional<PixelPoint> pointer_;
};

}  // namespace kvx
