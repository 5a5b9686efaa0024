/*
 * Keeps the state that decides whether a plot samples and whether Run may start a new recording.
 * Traces taken from a file are matched against the source's groups at once when online, or else at
 * the first run(). A failed read closes the plot on the next tick, whereas a memory failure stops
 * it immediately.
 */
#include "plots/plot_model.h"

#include "link/host.h"
#include "link/link.h"
#include "plots/plot_files.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

PlotModel::PlotModel(ShellServices& shell, PlotSource& source, bool gridOn)
    : shell_(shell), source_(source), station_(shell.session().identity.stationId), gridOn_(gridOn),
      scheme_(PlotScheme::from(shell.settings().plotColours))
{
}

bool PlotModel::online() const
{
    return shell_.session().identity.online;
}

bool PlotModel::stationChanged() const
{
    return shell_.session().identity.stationId != station_;
}

void PlotModel::pause()
{
    if (running_)
        paused_ = true;
}

bool PlotModel::allReadable() const
{
    for (const PlotTrace& trace : traces())
        if (!trace.readable)
            return false;
    return true;
}

bool PlotModel::runAvailable() const
{
    // Unchecked traces count as available, since it is run() that makes the outstanding check.
    return !tracesChecked_ || allReadable();
}

void PlotModel::tracesLoaded()
{
    tracesChecked_ = false;
    if (online())
        checkTraces();
}

bool PlotModel::checkTraces()
{
    // Set before the outcome is known, so the message appears once per load; a later run() finds
    // the check done and just does nothing while a trace is unreadable.
    tracesChecked_ = true;
    for (PlotTrace& trace : traces())
        if (!trace.readable)
            refreshLoadedTrace(trace, source_.groups(), sourceKind(), shell_.session().identity.typeCode);
    if (allReadable())
        return true;
    sayUnreadable();
    return false;
}

void PlotModel::run()
{
    if (!online() || !paused_)
        return;
    // A file opened offline is read with the setup's items from the first Run on.
    if (!tracesChecked_ && !checkTraces())
        return;
    if (allReadable())
        restart();
}

void PlotModel::restart()
{
    // The old recording is emptied while the plot is still paused, and ran() is called last, when
    // sampling is allowed again.
    reset();
    paused_ = false;
    ran();
}

TraceReading PlotModel::read(const PlotTrace& trace)
{
    return readTrace(shell_, trace, sourceKind() == PlotSourceKind::VoltMeter);
}

void PlotModel::failRead(const PlotTrace& trace, LinkError error)
{
    live_.closeOnNextTick();
    showLinkError(shell_.host(), trace.ownStation ? trace.station : station_, error);
}

void PlotModel::showMemoryError()
{
    shell_.host().ask("CANNOT ALLOCATE MEMORY", "Memory Allocate", Buttons::Ok, Icon::Error);
    // restart() clears only paused_, so Run does not bring running_ back after this.
    running_ = false;
    memoryFailed_ = true;
    live_.stop();
}

std::optional<PlotRecording> PlotModel::readRecording(FileReader reader, const std::filesystem::path& path)
{
    PlotFileRead read = reader(path, path.string());
    if (!read)
        shell_.host().ask(read.message, read.caption, Buttons::Ok, Icon::Warning);
    return std::move(read.recording);
}

bool PlotModel::writeRecording(const std::filesystem::path& path, const std::string& text, AfterSave after)
{
    if (!writePlotFile(shell_.host(), path, text))
        return false;
    // Under NewRecording a paused plot is left alone, so the recording it holds survives the save.
    if (after == AfterSave::Pause)
        pause();
    else if (!paused_)
        reset();
    return true;
}

void PlotModel::keepRange(const PlotTrace& trace)
{
    // The subscripts below are unchecked and rely on this test; a trace without an item in the
    // groups keeps its range to itself.
    if (!itemAt(source_.groups(), sourceKind(), trace.group, trace.itemIndex))
        return;
    MonitorItem& item =
        source_.groups()[static_cast<std::size_t>(trace.group)].items[static_cast<std::size_t>(trace.itemIndex)];
    item.rangeMax = trace.max();
    item.rangeMin = trace.min();
}

void PlotModel::takeScheme(bool gridOn, const PlotScheme& scheme)
{
    gridOn_ = gridOn;
    scheme_ = scheme;
    // The colours also go into the shell's settings, from which the constructor of the next plot
    // takes its scheme.
    shell_.settings().plotColours = scheme.colours();
}

PlotPrintout PlotModel::printoutOf(const std::string& title, int width, int height) const
{
    PlotPrintout out;
    out.title = title;
    out.sourceWidth = width;
    out.sourceHeight = height;
    out.grid = gridOn_;
    out.cursorColour = cursorColour(scheme_);
    out.cursors = cursorPoints();
    return out;
}

}  // namespace kvx
