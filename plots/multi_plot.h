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

#include "plots/plot_colours.h"
#include "plots/plot_printout.h"
#include "plots/strip_chart.h"
#include "plots/trigger.h"
#include "services/live_screen.h"

namespace kvx {

class ShellServices;

class MultiPlot {
public:
    // Takes its traces from the source's selection, in slot order.
    MultiPlot(ShellServices& shell, PlotSource& source);

    StripChart& chart() { return chart_; }
    const StripChart& chart() const { return chart_; }
    int traceCount() const { return chart_.traceCount(); }
    PlotSource& source() { return source_; }
    PlotSourceKind sourceKind() const { return source_.kind(); }
    char station() const { return station_; }
    bool online() const;

    // The close handshake with the source's ticks (the first two are skipped).
    LiveScreen& live() { return live_; }
    bool paused() const { return paused_; }
    bool running() const { return running_; }
    bool busy() const { return busy_; }
    int selected() const { return selected_; }
    // Run stays available unless a loaded file's traces cannot be read again.
    bool runAvailable() const { return runAvailable_; }
    const std::string& fileName() const { return fileName_; }

    // Settings: the time scale and grid, the colours (PELORIN.INI "M" and "C").
    double secondsPerDivision() const { return secondsPerDivision_; }
    bool gridOn() const { return gridOn_; }
    const PlotScheme& scheme() const { return scheme_; }
    // Takes new settings and stores them as the defaults; a paused plot is
    // re-anchored on a changed scale, a running one restarts its recording.
    void applySettings(double secondsPerDivision, bool gridOn, const PlotScheme& scheme);

    // The plot area in pixels; grows the ring to what it needs. False when
    // the memory cannot be had ("CANNOT ALLOCATE MEMORY" was shown; the window closes).
    bool setArea(int width, int height);

    // One tick of the source (`drawable`: the window is painted, shown and
    // not printing). Reads every trace, tests the trigger and records.
    PlotTick sample(bool drawable);

    // Commands.
    void run();
    void pause();
    // The selected trace goes; the later ones move up with their recordings.
    void deleteSelected();
    void selectNext();
    void selectPrevious();
    void select(int trace);
    // Which cursor the arrow keys move (0 or 1).
    void chooseCursor(int which) { pickedCursor_ = which; }
    int pickedCursor() const { return pickedCursor_; }
    // Places the selected trace's cursors (paused, without cursors yet).
    bool placeCursors();
    // Moves the picked cursor one sample.
    void stepCursor(int steps);
    // A click in the plot at plot pixel x: the nearer cursor moves there and is picked.
    bool clickAt(int x);
    // A drag: the picked cursor follows the pointer.
    bool dragTo(int x);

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
    // Empties the recording; online, the view's left edge is the source's now.
    void reset();

    // Files: Save writes the recording and pauses; Load shows the recording
    // of a file (paused) or the reason it was refused. True when done.
    bool save(const std::filesystem::path& path);
    bool load(const std::filesystem::path& path);

    // Texts.
    std::string caption() const;
    std::string printTitle() const;
    struct LegendRow {
        std::string label;
        std::string value;  // "%7.1f" of the last sample
        std::string x1, y1, x2, y2, dx, dy, average;  // empty without cursors
    };
    LegendRow legendRow(int trace) const;
    // A trace's legend line in character columns (label, value, readouts).
    std::string legendText(int trace) const;
    // The printout: title, curves, cursors, time scale and legend.
    PlotPrintout printout() const;
    // The Y labels beside the plot: the max and min ("%6.0f") of the selected
    // trace (trace 0 when it is the only one); nothing otherwise.
    std::optional<std::pair<std::string, std::string>> yLabels() const;

    // Suspends sampling while printing.
    void setPrinting(bool printing) { printing_ = printing; }

private:
    void fail(LinkError error, char station);
    void showMemoryError();
    PlotSelection selectionOfTraces() const;

    ShellServices& shell_;
    PlotSource& source_;
    char station_;
    StripChart chart_;
    LiveScreen live_;
    bool paused_ = false;
    bool running_ = true;
    bool busy_ = false;
    bool printing_ = false;
    bool runAvailable_ = true;
    int selected_ = -1;
    int pickedCursor_ = 0;
    std::string fileName_;
    double secondsPerDivision_;
    bool gridOn_;
    PlotScheme scheme_;
    Trigger trigger_;
    std::array<float, maxPlotTraces> lastValues_{};
};

// The legend's columns, in characters from its left edge.
namespace legend {
constexpr int label = 1;
constexpr int value = 21;
constexpr int colour = 41;
constexpr int colourEnd = 46;
constexpr int x1 = 47;
constexpr int y1 = 53;
constexpr int x2 = 61;
constexpr int y2 = 67;
constexpr int dx = 75;
constexpr int dy = 81;
constexpr int average = 90;
constexpr int selectedWidth = 20;
struct Header {
    int column;
    const char* text;
};
constexpr std::array<Header, 9> headers = {{{1, "Parameter"}, {41, "Color"}, {49, "X1"}, {58, "Y1"}, {63, "X2"},
                                            {72, "Y2"}, {78, "dX"}, {87, "dY"}, {97, "Avg"}}};
// The header line in character columns.
std::string headerText();
}  // namespace legend

}  // namespace kvx
