// The trace dialog of the multi-plot (Add Item, Edit Line) and the axis
// dialog of the X-Y plot: the variable (an item of the source's groups, or
// "<Misc Address>" with a free address, data type and scaling), the line's
// colour and width, and the range of the axis it plots on. It edits a copy of the trace; OK checks
// the range (and the address) before it closes. A trace of a file that the
// setup could not read takes the setup's item that the list shows on OK.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "plots/trace_choice.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kvx {

class ShellServices;

// The axis whose range the dialog's Max and Min set: it names their group.
enum class RangeAxis { X, Y };

class TraceDialog : public QDialog {
    Q_OBJECT
public:
    // `slot`: the trace's slot (its colour when new); `isNew`: Add Item;
    // `shown`: the labels the plot's other traces show; `chooseColour`
    // replaces the colour dialog; `colourChanged` redraws the plot at once.
    TraceDialog(ShellServices& shell, PlotSource& source, const PlotTrace& trace, int slot, bool isNew,
                const std::vector<std::string>& shown, const QString& title, RangeAxis rangeAxis,
                std::function<std::optional<std::uint32_t>(QWidget*, std::uint32_t)> chooseColour,
                std::function<void(std::uint32_t)> colourChanged, QWidget* parent);

    // The trace as edited (after OK).
    const PlotTrace& trace() const { return trace_; }

    QComboBox* parameterBox() const { return parameter_; }
    QComboBox* widthBox() const { return width_; }
    QLineEdit* maxEdit() const { return max_; }
    QLineEdit* minEdit() const { return min_; }
    QLineEdit* unitsEdit() const { return units_; }
    QGroupBox* rangeGroup() const { return range_; }
    QWidget* freeAddressPanel() const { return freePanel_; }
    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* addressEdit() const { return address_; }
    QComboBox* wordTypeBox() const { return wordType_; }
    QRadioButton* logicalButton() const { return logical_; }
    QRadioButton* floatButton() const { return float_; }
    QLineEdit* maskEdit() const { return mask_; }
    QLineEdit* compareEdit() const { return compare_; }
    QLineEdit* kEdit() const { return k_; }
    QLineEdit* zeroEdit() const { return zero_; }
    QLineEdit* offsetEdit() const { return offset_; }
    QPushButton* colourButton() const { return colourButton_; }

    // OK: the checks, then the trace is taken and the dialog closes.
    void accept() override;

private:
    void parameterChanged(int index);
    void typeChanged();
    void updateUnits();
    void chooseColour();
    bool miscSelected() const;
    // The list's entry is an item of the setup (not the trace's own label kept for it).
    bool chosenSetupItem() const;
    // The trace becomes the item's, with its colour and width.
    void takeItem(const TraceCandidate& candidate);

    ShellServices& shell_;
    PlotSource& source_;
    PlotTrace trace_;
    std::vector<TraceCandidate> candidates_;
    std::size_t setupItems_ = 0;
    std::function<std::optional<std::uint32_t>(QWidget*, std::uint32_t)> chooseColour_;
    std::function<void(std::uint32_t)> colourChanged_;
    QComboBox* parameter_ = nullptr;
    QComboBox* width_ = nullptr;
    QGroupBox* range_ = nullptr;
    QLineEdit* max_ = nullptr;
    QLineEdit* min_ = nullptr;
    QLineEdit* units_ = nullptr;
    QPushButton* colourButton_ = nullptr;
    QWidget* freePanel_ = nullptr;
    QLineEdit* name_ = nullptr;
    QRadioButton* logical_ = nullptr;
    QRadioButton* float_ = nullptr;
    QComboBox* wordType_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* offset_ = nullptr;
    QLineEdit* mask_ = nullptr;
    QLineEdit* compare_ = nullptr;
    QLineEdit* k_ = nullptr;
    QLineEdit* zero_ = nullptr;
};

}  // namespace kvx
