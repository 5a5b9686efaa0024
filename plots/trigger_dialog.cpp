/*
 * Edits a Trigger in place, but writes to it only in accept. The constructor builds the candidate
 * list once and fills the combo box in the same order, so a combo index is also an index into
 * candidates_; chosenItem and accept rely on that. Leaving the level edit rewrites its text in the
 * item's own form, while OK parses the text again, stores the settings and arms the trigger.
 */
#include "plots/trigger_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "link/host.h"
#include "plots/plot_qt.h"
#include "setup/session.h"

namespace kvx {

TriggerDialog::TriggerDialog(Host& host, Trigger& trigger, PlotSource& source, std::uint8_t typeCode,
                             QWidget* parent)
    : QDialog(parent), host_(host), trigger_(trigger), source_(source), typeCode_(typeCode),
      candidates_(triggerCandidates(source.groups(), source.kind()))
{
    setWindowTitle(QStringLiteral("Trigger Setup"));
    parameter_ = new QComboBox(this);
    for (const TraceCandidate& candidate : candidates_)
        parameter_->addItem(latin1(candidate.text));
    auto* edge = new QGroupBox(QStringLiteral("Trigger When"), this);
    rising_ = new QRadioButton(QStringLiteral("Rising"), edge);
    falling_ = new QRadioButton(QStringLiteral("Falling"), edge);
    auto* edgeRow = new QHBoxLayout(edge);
    edgeRow->addWidget(rising_);
    edgeRow->addWidget(falling_);
    on_ = new QCheckBox(QStringLiteral("Trigger On"), this);
    level_ = new QLineEdit(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Parameter"), parameter_);
    form->addRow(edge);
    form->addRow(on_);
    form->addRow(QStringLiteral("Trigger At"), level_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    on_->setChecked(trigger_.on);
    (trigger_.edge == TriggerEdge::Falling ? falling_ : rising_)->setChecked(true);
    parameter_->setCurrentIndex(candidates_.empty() ? -1 : 0);
    if (trigger_.set) {
        // The trigger's variable is found again by group and item number; if the list no longer
        // holds it, the first entry stays selected.
        for (std::size_t i = 0; i < candidates_.size(); ++i)
            if (candidates_[i].group == trigger_.trace.group && candidates_[i].item == trigger_.trace.itemIndex)
                parameter_->setCurrentIndex(static_cast<int>(i));
        level_->setText(latin1(triggerLevelText(trigger_.trace.item, trigger_.level)));
    }
    connect(level_, &QLineEdit::editingFinished, this, &TriggerDialog::checkLevel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TriggerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

const MonitorItem* TriggerDialog::chosenItem() const
{
    const int index = parameter_->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= candidates_.size())
        return nullptr;
    const TraceCandidate& c = candidates_[static_cast<std::size_t>(index)];
    // The item is looked up afresh on each call, and callers must be ready for null.
    return itemAt(source_.groups(), source_.kind(), c.group, c.item);
}

void TriggerDialog::checkLevel()
{
    const MonitorItem* item = chosenItem();
    if (!item)
        return;
    // Text that is no number is left as typed here, so that the user can correct it; accept is
    // what refuses it.
    if (const auto level = triggerLevel(*item, level_->text().toStdString()))
        level_->setText(latin1(triggerLevelText(*item, *level)));
}

void TriggerDialog::accept()
{
    const MonitorItem* item = chosenItem();
    std::optional<float> level;
    if (item) {
        const std::string text = level_->text().toStdString();
        level = triggerLevel(*item, text);
        // A level that is no number is refused; only a trigger left off may go without one.
        if (!level && (on_->isChecked() || !trimBlanks(text).empty())) {
            // Nothing in the trigger has been changed yet, so a refusal leaves it as it was.
            host_.ask("The trigger level must be a number.", "Trigger Setup", Buttons::Ok, Icon::Warning);
            level_->setFocus();
            return;
        }
    }
    trigger_.on = on_->isChecked();
    trigger_.edge = falling_->isChecked() ? TriggerEdge::Falling : TriggerEdge::Rising;
    if (item) {
        const TraceCandidate& c = candidates_[static_cast<std::size_t>(parameter_->currentIndex())];
        // A trigger left off with a blank level gets 0, fitted to the item: a scaled item with the
        // range 10 to 50 stores 10.
        trigger_.level = level ? *level : triggerLevel(*item, "0").value_or(0.0f);
        trigger_.trace = traceFromItem(source_.groups(), c.group, c.item, typeCode_);
        trigger_.set = true;
    }
    // A trigger that has already fired would stay silent with its new settings without this.
    trigger_.rearm();
    QDialog::accept();
}

}  // namespace kvx
