// What every plot window does alike to help tune a loop: Step Response shows
// the figures of the selected trace over its cursors in a panel beside the
// plot (the command trace and the settling band chosen there); Spectrum shows
// that trace's spectrum in a window of its own; Reset View brings back the
// plot's own view after zoom and pan; Export writes what the window shows as
// PNG, SVG or CSV. The figures follow the cursors and go when the plot runs.
#pragma once

#include <QPointer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/command_frame.h"

class QWidget;

namespace kvx {

class PlotCanvas;
class PlotModel;
class ShellServices;
class SpectrumWindow;
class StepFiguresPanel;
struct PlotChoosers;

class PlotTuning {
public:
    static constexpr int cmdStepResponse = 161;
    static constexpr int cmdSpectrum = 162;
    static constexpr int cmdResetView = 163;
    static constexpr int cmdExport = 164;

    // Where a window puts the figures panel beside its plot (null: it is taken away).
    using PanelPlace = std::function<void(QWidget* panel)>;

    PlotTuning(ShellServices& shell, QWidget& window, const PlotChoosers& choosers,
               std::function<PlotModel&()> model);
    ~PlotTuning();
    PlotTuning(const PlotTuning&) = delete;
    PlotTuning& operator=(const PlotTuning&) = delete;

    void setCanvas(PlotCanvas& canvas) { canvas_ = &canvas; }
    void setPanelPlace(PanelPlace place) { place_ = std::move(place); }
    // The name Export proposes, without its extension.
    void setExportStem(std::string stem) { stem_ = std::move(stem); }

    // Step Response, Spectrum, Reset View and Export; false when `command` is none of them.
    bool command(int command);
    // The figures measured anew (the cursors moved); taken away once the plot runs.
    void refresh();

    // The menu items, buttons and keys of the commands; Step Response and
    // Spectrum only where the plot `measures` (the strip charts).
    static std::vector<MenuItemSpec> graphItems(bool measures);
    static std::vector<ButtonSpec> buttons(bool measures);
    static std::vector<std::pair<const char*, int>> keys(bool measures);
    // Step Response, Spectrum and Reset View are for a paused plot.
    static void showAvailable(CommandFrame& frame, bool paused);

    // The figures panel and the spectrum window while they are shown.
    StepFiguresPanel* figures() const;
    SpectrumWindow* spectrum() const;

private:
    void showStepFigures();
    void closeFigures();
    void showSpectrum();
    void resetView();
    void exportView();
    std::string exportBytes(const std::string& extension, bool& known) const;

    ShellServices& shell_;
    QWidget& window_;
    const PlotChoosers& choosers_;
    std::function<PlotModel&()> model_;
    PlotCanvas* canvas_ = nullptr;
    PanelPlace place_;
    std::string stem_ = "PLOT";
    QPointer<StepFiguresPanel> figures_;
    QPointer<SpectrumWindow> spectrum_;
};

}  // namespace kvx
