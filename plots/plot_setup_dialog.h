// The plots' setup dialogs: "MultiPlot Setup" (colours, time scale, grid),
// "XYPlot Setup" (colours, grid) and the single plot's setup (its item and
// range, colours with the line, time scale, arrangement, grid). The colour
// entry "Set To Defaults" asks before it resets the scheme; the others open
// the colour chooser on their colour.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "plots/plot_colours.h"
#include "plots/single_plot.h"
#include "plots/trace_choice.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kvx {

class Host;

enum class PlotSetupKind { MultiPlot, XyPlot, SinglePlot };

// The time scale typed in the edit: below 0.1 it becomes 0.1 (".10"), above
// `max` it becomes `max` ("500.0" or "10.0"); the text the edit then shows.
struct ScaleEntry {
    double value = 5.0;
    std::optional<std::string> text;  // a replacement text, when the value was limited
};
ScaleEntry scaleEntry(std::string_view text, double max);

class PlotSetupDialog : public QDialog {
    Q_OBJECT
public:
    struct Values {
        PlotScheme scheme;
        double secondsPerDivision = 5.0;
        bool gridOn = true;
        Arrangement arrangement = Arrangement::None;
        // The single plot's item and range.
        PlotItemRef item;
        float max = 100;
        float min = -100;
    };

    // `items`: the single plot's choice of items (empty for the other plots).
    PlotSetupDialog(Host& host, PlotSetupKind kind, const Values& values, std::vector<TraceCandidate> items,
                    std::function<std::optional<std::uint32_t>(QWidget*, std::uint32_t)> chooseColour,
                    QWidget* parent);

    // The choices as they stand (taken when the dialog closes).
    Values values() const;

    QComboBox* colourBox() const { return colourBox_; }
    QPushButton* colourButton() const { return colourButton_; }
    QLineEdit* scaleEdit() const { return scale_; }
    QRadioButton* scaleButton(int index) const;
    QCheckBox* gridBox() const { return grid_; }
    QRadioButton* arrangementButton(int index) const;
    QComboBox* itemBox() const { return itemBox_; }
    QLineEdit* maxEdit() const { return max_; }
    QLineEdit* minEdit() const { return min_; }

    // Button 319 on the chosen colour entry.
    void changeColour();
    // The edit's value, limited and rewritten, with the matching radio button checked (none when none matches).
    void takeScale();

private:
    void showRange(float max, float min);

    Host& host_;
    PlotSetupKind kind_;
    PlotScheme scheme_;
    std::vector<TraceCandidate> items_;
    std::function<std::optional<std::uint32_t>(QWidget*, std::uint32_t)> chooseColour_;
    QComboBox* colourBox_ = nullptr;
    QPushButton* colourButton_ = nullptr;
    QLineEdit* scale_ = nullptr;
    QButtonGroup* scaleGroup_ = nullptr;
    std::vector<QRadioButton*> scaleButtons_;
    QCheckBox* grid_ = nullptr;
    std::vector<QRadioButton*> arrangements_;
    QComboBox* itemBox_ = nullptr;
    QLineEdit* max_ = nullptr;
    QLineEdit* min_ = nullptr;
    double maxScale_ = maxSecondsPerDivision;
};

}  // namespace kvx
