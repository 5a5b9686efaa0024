// The panel beside a plot that shows the step figures of its selected trace,
// with the units of the trace: the command trace and the settling band are
// chosen in it, and Copy puts the figures on the clipboard as text.
#pragma once

#include <QFrame>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plots/step_response.h"

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace kvx {

class StepFiguresPanel final : public QFrame {
public:
    explicit StepFiguresPanel(QWidget* parent);

    // The traces that can be the command (by trace index), the measured one left out.
    void setCommandChoices(const std::vector<std::pair<int, std::string>>& traces);
    // The chosen command trace, or nothing.
    std::optional<int> command() const;
    // The settling band as a fraction of the step.
    double band() const;
    // The figures of `label`'s trace (or why there are none), its values with `decimals` (-1: as they come).
    void show(const std::string& label, const StepMeasurement& measured, const std::string& unit, int decimals);

    // What Copy puts on the clipboard: the label, then a line per figure.
    std::string text() const;
    void copy() const;

    // Band or command changed: the figures are to be measured anew.
    std::function<void()> changed;
    std::function<void()> closed;

    // For tests.
    const std::vector<std::pair<std::string, std::string>>& rows() const { return rows_; }
    QComboBox* commandBox() const { return commandBox_; }
    QDoubleSpinBox* bandBox() const { return bandBox_; }
    QPushButton* copyButton() const { return copyButton_; }
    QString message() const;

private:
    QLabel* title_;
    QLabel* message_;
    QComboBox* commandBox_;
    QDoubleSpinBox* bandBox_;
    QGridLayout* figures_;
    QPushButton* copyButton_;
    std::string label_;
    std::string unit_;
    int decimals_ = -1;
    std::optional<StepFigures> shown_;
    std::vector<std::pair<std::string, std::string>> rows_;
    std::vector<QLabel*> names_;
    std::vector<QLabel*> values_;
};

}  // namespace kvx
