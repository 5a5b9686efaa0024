/*
 * Carries out the tuning commands of a plot window: step figures, spectrum, view reset and export.
 * A window offers the static menu, button and key lists, then passes the chosen number to
 * command(), which runs the matching action. Each action asks the callback for the model anew and
 * works on its state at that moment. The figures panel is kept up to date by refresh(), which also
 * closes it when the plot is no longer paused. The canvas must be set before an export can write
 * anything.
 */
#include "plots/plot_tuning.h"

#include <QAction>
#include <QBuffer>
#include <QPainter>
#include <QPixmap>
#include <QSvgGenerator>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

#include "link/host.h"
#include "plots/plot_canvas.h"
#include "plots/plot_files.h"
#include "plots/plot_model.h"
#include "plots/plot_print.h"
#include "plots/plot_qt.h"
#include "plots/frequency_window.h"
#include "plots/step_figures_panel.h"
#include "plots/strip_plot.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "ui/dialogs.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

constexpr const char* exportFilter = "PNG Image|*.png|SVG Drawing|*.svg|CSV Samples|*.csv|";
// The SVG drawing's page: the printout's layout at the screen's resolution.
constexpr QSize svgPage(1000, 750);
// Used both as the generator's resolution and for the layout, so the two agree: 1000 by 750 units
// at 96 per inch is about 10.4 by 7.8 inches.
constexpr int svgDpi = 96;

// Changes only A to Z, independent of the locale; bytes outside that range pass unchanged.
std::string lowerCased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// The size is given explicitly because PNG data contains zero bytes, at which a plain C string
// would end.
std::string bytesOf(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// The shell, window and choosers are kept by reference and must outlive this object. The model
// comes through a function, so no pointer to it is held between commands.
PlotTuning::PlotTuning(ShellServices& shell, QWidget& window, const PlotChoosers& choosers,
                       std::function<PlotModel&()> model)
    : shell_(shell), window_(window), choosers_(choosers), model_(std::move(model))
{
}

PlotTuning::~PlotTuning() = default;

StepFiguresPanel* PlotTuning::figures() const
{
    return figures_;
}

SpectrumWindow* PlotTuning::spectrum() const
{
    return spectrum_;
}

std::vector<MenuItemSpec> PlotTuning::graphItems(bool measures)
{
    std::vector<MenuItemSpec> items = {{0, {}}};
    if (measures) {
        items.push_back({cmdStepResponse, QStringLiteral("Step Resp&onse\tS")});
        items.push_back({cmdSpectrum, QStringLiteral("Spe&ctrum\tF")});
    }
    items.push_back({cmdResetView, QStringLiteral("Reset &View\tHome")});
    return items;
}

std::vector<ButtonSpec> PlotTuning::buttons(bool measures)
{
    std::vector<ButtonSpec> out;
    if (measures) {
        out.push_back({cmdStepResponse, QStringLiteral(":/plot_step.svg"), QStringLiteral("Step Response"), false, 0});
        out.push_back({cmdSpectrum, QStringLiteral(":/plot_frequencies.svg"), QStringLiteral("Spectrum"), false, 0});
    }
    out.push_back({cmdResetView, QStringLiteral(":/plot_view.svg"), QStringLiteral("Reset View"), false, 0});
    out.push_back({cmdExport, QStringLiteral(":/plot_export.svg"), QStringLiteral("Export"), false, 0});
    return out;
}

std::vector<std::pair<const char*, int>> PlotTuning::keys(bool measures)
{
    std::vector<std::pair<const char*, int>> out = {{"Home", cmdResetView}, {"Ctrl+E", cmdExport}};
    // Shift+S and Shift+F are listed apart because a key sequence without Shift does not match
    // when Shift is held.
    if (measures)
        out.insert(out.end(), {{"S", cmdStepResponse}, {"Shift+S", cmdStepResponse}, {"F", cmdSpectrum},
                               {"Shift+F", cmdSpectrum}});
    return out;
}

// Export is not in the list, so its state is left as it was. The frame is asked for each item and
// button separately, and one it does not have is skipped, as with plots that offer no measuring
// commands.
void PlotTuning::showAvailable(CommandFrame& frame, bool paused)
{
    for (const int command : {cmdStepResponse, cmdSpectrum, cmdResetView}) {
        if (QAction* item = frame.menuAction(command))
            item->setEnabled(paused);
        if (QToolButton* button = frame.toolButton(command))
            button->setEnabled(paused);
    }
}

// True means that the number belongs here, not that something happened: Step Response on a running
// plot returns true and does nothing.
bool PlotTuning::command(int command)
{
    switch (command) {
    case cmdStepResponse: showStepFigures(); return true;
    case cmdSpectrum: showSpectrum(); return true;
    case cmdResetView: resetView(); return true;
    case cmdExport: exportView(); return true;
    default: return false;
    }
}

void PlotTuning::showStepFigures()
{
    const PlotModel& model = model_();
    if (!model.paused() || !model_().strip())
        return;
    // An open panel is measured again and kept, so there is never a second one.
    if (figures_) {
        refresh();
        return;
    }
    figures_ = new StepFiguresPanel(&window_);
    // Both callbacks capture this object, so it must still exist whenever the panel calls them.
    figures_->changed = [this] { refresh(); };
    figures_->closed = [this] { closeFigures(); };
    // Filled first: the panel takes the width its figures need.
    refresh();
    if (place_)
        place_(figures_);
}

void PlotTuning::closeFigures()
{
    if (!figures_)
        return;
    StepFiguresPanel* panel = figures_;
    // Cleared before place_ runs, so a refresh or a second close set off by the layout change
    // finds no panel and returns.
    figures_ = nullptr;
    if (place_)
        place_(nullptr);
    // The close can come from the panel's own `closed` callback. Deleting at once would destroy
    // the object whose code is still running, so deletion waits for the event loop.
    panel->deleteLater();
}

// Measures the selected trace again and fills the panel. Without a panel it does nothing, so it
// may be called on every cursor move.
void PlotTuning::refresh()
{
    if (!figures_)
        return;
    PlotModel& model = model_();
    StripPlot* strip = model.strip();
    if (!strip || !model.paused()) {
        closeFigures();
        return;
    }
    // The measured trace cannot be its own command. The others keep their trace index as the key:
    // with three traces and trace 1 measured, the choices are 0 and 2.
    const int measured = strip->measuredTrace();
    std::vector<std::pair<int, std::string>> commands;
    for (int i = 0; i < strip->traceCount(); ++i)
        if (i != measured)
            commands.emplace_back(i, trimmedLabel(strip->chart().trace(i).item.label.view()));
    // The choices are renewed before command() is read below, so the measurement uses the panel's
    // choice after the update, not before it.
    figures_->setCommandChoices(commands);
    if (measured < 0) {
        // A negative index must not reach chart().trace(), so the panel gets a message in place of
        // figures.
        figures_->show("", {std::nullopt, "No trace is selected."}, "", -1);
        return;
    }
    const MonitorItem& item = strip->chart().trace(measured).item;
    const std::string label = item.label.str();
    figures_->show(label, strip->stepResponse(figures_->command(), figures_->band()), std::string(labelUnit(label)),
                   formatDecimals(item.format.view()));
}

void PlotTuning::showSpectrum()
{
    PlotModel& model = model_();
    StripPlot* strip = model.strip();
    if (!model.paused() || !strip)
        return;
    const int trace = strip->measuredTrace();
    const auto spectrum = strip->spectrum();
    // The result may be empty, and then any spectrum window already open keeps its earlier
    // contents.
    if (!spectrum) {
        shell_.host().ask("The span holds too few samples for a spectrum.", "Spectrum", Buttons::Ok,
                          Icon::Information);
        return;
    }
    // The window is used again while it exists; once it has been deleted the QPointer is null and
    // a new one is made.
    if (!spectrum_)
        spectrum_ = new SpectrumWindow(&window_);
    const PlotTrace& shown = strip->chart().trace(trace);
    spectrum_->setSpectrum(*spectrum, shown.item.label.str(), std::string(labelUnit(shown.item.label.view())),
                           colourFromBgr(visibleCurveColour(shown.colour, model.scheme())));
    // show() brings back a hidden window and raise() lifts one that lies behind others.
    spectrum_->show();
    spectrum_->raise();
}

void PlotTuning::resetView()
{
    // The canvas is rebuilt only when the model's reset returns true.
    if (model_().resetView() && canvas_)
        canvas_->rebuild();
}

// Builds the whole file in memory, so nothing is written for an unsupported extension. The
// extension must be lower case with its dot. `known` tells an unsupported type from an export that
// is merely empty. The PNG branch needs the canvas, which exportView checks beforehand.
std::string PlotTuning::exportBytes(const std::string& extension, bool& known) const
{
    known = true;
    PlotModel& model = model_();
    if (extension == ".csv")
        return recordingCsv(model.visibleRecording());
    if (extension == ".png") {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        canvas_->grab().save(&buffer, "PNG");
        return bytesOf(png);
    }
    if (extension == ".svg") {
        QByteArray svg;
        QBuffer buffer(&svg);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(svgPage);
        generator.setViewBox(QRect(QPoint(0, 0), svgPage));
        generator.setResolution(svgDpi);
        const PlotPrintout printout = model.printout();
        generator.setTitle(latin1(printout.title));
        QPainter painter(&generator);
        painter.setFont(printerFont(shell_.settings().printerFont.name, shell_.settings().printerFont.size));
        paintPrintout(painter, printout, QRect(QPoint(0, 0), svgPage), svgDpi);
        // The generator writes the drawing to the buffer when painting ends, so `svg` must not be
        // read before this.
        painter.end();
        return bytesOf(svg);
    }
    known = false;
    return {};
}

void PlotTuning::exportView()
{
    if (!canvas_ || !choosers_.saveFile)
        return;
    // The hold is a local of the whole function, so it covers the time the file dialog is open as
    // well as the building and writing of the file.
    const PollingHold hold(shell_.session());
    model_().sourceClockHeld();
    const auto chosen = choosers_.saveFile(&window_, "Export", exportFilter,
                                           (shell_.settings().workingDirectory / (stem_ + ".png")).string());
    if (!chosen)
        return;
    const std::filesystem::path path(*chosen);
    bool known = false;
    // The extension picks the format, not the filter chosen in the dialog: "run.SVG" gives a
    // drawing, and a name with no extension gets the message below.
    const std::string bytes = exportBytes(lowerCased(path.extension().string()), known);
    if (!known) {
        shell_.host().ask("Export writes .png, .svg and .csv files.", "Export", Buttons::Ok, Icon::Information);
        return;
    }
    writePlotFile(shell_.host(), path, bytes);
}

}  // namespace kvx
