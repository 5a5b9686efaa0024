// What every plot's model does alike: it keeps the window it was opened from
// and the station it was opened on, takes the close handshake and the busy
// rule with the source's ticks, pauses and runs, knows which cursor the arrow
// keys move, keeps the grid and the colour scheme, reads a trace from the
// controller, and says why a recording could not be had or a file was
// refused. Run is available while every trace can be read: a trace taken
// from a file can be once its item is found in the present setup, which is
// checked when the file is loaded online, or else at the first Run after the
// session came online.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plots/busy_flag.h"
#include "plots/plot_axis.h"
#include "plots/plot_colours.h"
#include "plots/plot_printout.h"
#include "plots/plot_trace.h"
#include "services/live_screen.h"

namespace kvx {

class ShellServices;
struct PlotFileRead;
struct PlotRecording;
class StripPlot;

// One step of the mouse wheel zooms by this much.
constexpr double zoomStep = 1.25;

class PlotModel {
public:
    virtual ~PlotModel() = default;
    PlotModel(const PlotModel&) = delete;
    PlotModel& operator=(const PlotModel&) = delete;

    PlotSource& source() { return source_; }
    PlotSourceKind sourceKind() const { return source_.kind(); }
    char station() const { return station_; }
    bool online() const;

    // The close handshake with the source's ticks.
    LiveScreen& live() { return live_; }
    bool paused() const { return paused_; }
    bool running() const { return running_; }
    bool busy() const { return busy_; }
    // Run stays available unless a trace cannot be read again.
    bool runAvailable() const;
    // The recording could not be had ("CANNOT ALLOCATE MEMORY" was shown): the window goes.
    bool memoryFailed() const { return memoryFailed_; }
    // Suspends sampling while printing.
    void setPrinting(bool printing) { printing_ = printing; }
    // A dialog held the polls: the source's clock stands still until its next
    // tick, so a recording restarted before then starts at its first sample.
    void sourceClockHeld() { clockHeld_ = true; }

    bool gridOn() const { return gridOn_; }
    const PlotScheme& scheme() const { return scheme_; }

    // Pause: a running plot holds its recording.
    virtual void pause();
    // Run: online and paused, with traces that can be read, a new recording starts.
    void run();
    // Empties the recording; online, the view starts at the source's now.
    virtual void reset() = 0;

    // Cursors on the paused recording; the arrow keys move the picked one (0 or 1).
    void chooseCursor(int which) { picked_ = which; }
    int pickedCursor() const { return picked_; }
    virtual bool placeCursors() = 0;
    // Moves the picked cursor a sample or a point.
    virtual void stepCursor(int steps) = 0;
    // A click in the plot at a plot pixel: the nearer cursor moves there and is picked.
    virtual bool clickAt(PixelPoint pointer) = 0;
    // The picked cursor follows the pointer.
    virtual bool dragTo(PixelPoint pointer) = 0;
    // Where the cursor marks are drawn (paused), in plot pixels.
    virtual std::vector<PixelPoint> cursorPoints() const = 0;

    // Files: true when done; a refusal was shown otherwise.
    virtual bool save(const std::filesystem::path& path) = 0;
    virtual bool load(const std::filesystem::path& path) = 0;

    virtual std::string caption() const = 0;
    virtual PlotPrintout printout() const = 0;

    // Zoom and pan of a paused plot (the time axis of a strip chart, both axes
    // of the X-Y plot): `factor` above 1 zooms in about a plot pixel, a pan
    // moves the curves by pixels. resetView() and every new recording bring
    // the plot's own view back. True when the view changed.
    virtual bool zoomAt(PixelPoint pointer, double factor) = 0;
    virtual bool panBy(int dx, int dy) = 0;
    virtual bool resetView() = 0;
    virtual bool zoomed() const = 0;
    // The recorded samples of what the view shows (Export's CSV).
    virtual PlotRecording visibleRecording() const = 0;
    // The strip chart whose traces the tuning figures are read off; none for the X-Y plot.
    virtual StripPlot* strip() { return nullptr; }

protected:
    PlotModel(ShellServices& shell, PlotSource& source, bool gridOn);

    // The traces the plot reads.
    virtual std::span<PlotTrace> traces() = 0;
    virtual std::span<const PlotTrace> traces() const = 0;
    // The message that a trace of a file cannot be read with the present setup.
    virtual void sayUnreadable() = 0;
    // Traces just taken from a file: checked against the setup now when online.
    void tracesLoaded();

    // A new recording, running (Run once its conditions hold).
    void restart();
    // Run has started a new recording.
    virtual void ran() {}

    // One tick under the busy rule: a station change or a marked close ends
    // the plot; nothing is read while skipped, offline, paused, printing or
    // not drawable. Otherwise `read(tick)` takes the sample.
    template <typename Tick, typename Read>
    Tick sampleWith(bool drawable, Read read)
    {
        Tick tick;
        clockHeld_ = false;  // the source has ticked: its clock is now
        if (!running_ || busy_)
            return tick;
        const BusyFlag busy(busy_);
        if (!plotSamplesNow(live_, stationChanged(), online(), running_))
            return tick;
        if (drawable && !paused_ && !printing_)
            read(tick);
        return tick;
    }
    // Reads a trace from the controller (the voltmeter's with the wide command).
    TraceReading read(const PlotTrace& trace);
    // A failed read: the link error is shown and the plot closes on the next tick.
    void failRead(const PlotTrace& trace, LinkError error);
    void showMemoryError();
    // A recording file read by `reader`, or nothing when it was refused (its message was shown).
    using FileReader = PlotFileRead (*)(const std::filesystem::path&, const std::string&);
    std::optional<PlotRecording> readRecording(FileReader reader, const std::filesystem::path& path);
    // A recording's text written (a failure is shown); then the plot pauses,
    // or a running plot starts a new recording.
    enum class AfterSave { Pause, NewRecording };
    bool writeRecording(const std::filesystem::path& path, const std::string& text, AfterSave after);
    // A trace's range into the range copy of its item in the source's groups.
    void keepRange(const PlotTrace& trace);
    void takeScheme(bool gridOn, const PlotScheme& scheme);
    // A printout's title, plot size, grid, cursor colour and cursors.
    PlotPrintout printoutOf(const std::string& title, int width, int height) const;

    ShellServices& shell_;
    PlotSource& source_;
    char station_;
    LiveScreen live_;
    bool paused_ = false;
    bool running_ = true;
    bool busy_ = false;
    bool printing_ = false;
    bool memoryFailed_ = false;
    bool clockHeld_ = false;
    bool gridOn_;
    PlotScheme scheme_;
    int picked_ = 0;

private:
    bool stationChanged() const;
    bool allReadable() const;
    // Each trace not readable yet takes its item from the source's groups
    // when it is there; the message when one cannot. True when all can be read.
    bool checkTraces();

    bool tracesChecked_ = true;
};

}  // namespace kvx
