// "Trigger Setup": the variable, the edge, whether the trigger is on and its
// level. The level is checked when the edit loses the focus (a scaled item's
// number clamped into its range, a logical item's 0 or 1) and on OK, which
// refuses a level that is no number; OK builds the trigger's trace and arms
// it, Cancel leaves the trigger as it was.
#pragma once

#include <QDialog>

#include <vector>

#include "plots/trace_choice.h"
#include "plots/trigger.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace kvx {

class Host;

class TriggerDialog : public QDialog {
    Q_OBJECT
public:
    TriggerDialog(Host& host, Trigger& trigger, PlotSource& source, std::uint8_t typeCode, QWidget* parent);

    QComboBox* parameterBox() const { return parameter_; }
    QRadioButton* risingButton() const { return rising_; }
    QRadioButton* fallingButton() const { return falling_; }
    QCheckBox* onBox() const { return on_; }
    QLineEdit* levelEdit() const { return level_; }

    // The level edit lost the focus: its text checked against the chosen item.
    void checkLevel();
    void accept() override;

private:
    const MonitorItem* chosenItem() const;

    Host& host_;
    Trigger& trigger_;
    PlotSource& source_;
    std::uint8_t typeCode_;
    std::vector<TraceCandidate> candidates_;
    QComboBox* parameter_ = nullptr;
    QRadioButton* rising_ = nullptr;
    QRadioButton* falling_ = nullptr;
    QCheckBox* on_ = nullptr;
    QLineEdit* level_ = nullptr;
};

}  // namespace kvx
