/*
 * Builds the panel's widgets and turns one step measurement into rows of labels. A choice in
 * either box calls changed; command() and band() then give the new settings, and show() takes the
 * measurement made with them. show() also keeps the label, unit, decimals and figures, and text()
 * and copy() work from that stored state, so the clipboard gets what the panel displays and not a
 * fresh measurement.
 */
#include "plots/step_figures_panel.h"

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "plots/plot_qt.h"
#include "plots/plot_trace.h"

namespace kvx {

namespace {

// Limits in percent, as the box displays them; band() converts to the fraction that measureStep()
// takes.
constexpr double bandMinPct = 0.1;
constexpr double bandMaxPct = 50.0;

}  // namespace

// The widgets are children of the panel and the inner layouts hang under the column, so Qt deletes
// them all with the panel.
StepFiguresPanel::StepFiguresPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    column->addWidget(title_);

    auto* choices = new QFormLayout;
    commandBox_ = new QComboBox(this);
    // Click focus keeps the box out of the Tab order.
    commandBox_->setFocusPolicy(Qt::ClickFocus);
    choices->addRow(QStringLiteral("&Command"), commandBox_);
    bandBox_ = new QDoubleSpinBox(this);
    bandBox_->setRange(bandMinPct, bandMaxPct);
    bandBox_->setDecimals(1);
    bandBox_->setSingleStep(0.5);
    bandBox_->setSuffix(QStringLiteral(" %"));
    bandBox_->setValue(defaultSettlingBand * 100);
    bandBox_->setFocusPolicy(Qt::ClickFocus);
    choices->addRow(QStringLiteral("Settling &band"), bandBox_);
    column->addLayout(choices);

    message_ = new QLabel(this);
    message_->setWordWrap(true);
    column->addWidget(message_);
    figures_ = new QGridLayout;
    figures_->setColumnStretch(1, 1);
    column->addLayout(figures_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    copyButton_ = new QPushButton(QStringLiteral("Cop&y"), this);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* button : {copyButton_, closeButton}) {
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    connect(copyButton_, &QPushButton::clicked, this, [this] { copy(); });
    // The panel neither hides nor deletes itself here; what closing means is left to the callback.
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (closed)
            closed();
    });
    connect(commandBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (changed)
            changed();
    });
    connect(bandBox_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (changed)
            changed();
    });
}

void StepFiguresPanel::setCommandChoices(const std::vector<std::pair<int, std::string>>& traces)
{
    // Read before clear(), which drops the item data along with the items.
    const QVariant chosen = commandBox_->currentData();
    // Clearing and refilling move the current index, and each move would otherwise call changed
    // while the list is half built.
    const QSignalBlocker quiet(commandBox_);
    commandBox_->clear();
    // This item carries no data, and that missing data is how command() recognises that no command
    // is chosen.
    commandBox_->addItem(QStringLiteral("None"));
    for (const auto& [index, label] : traces)
        commandBox_->addItem(latin1(label), index);
    // The old choice is looked up by trace index and not by label. If index 2 was chosen and the
    // new list holds only 0 and 3, findData() gives -1 and the box falls back to "None" without
    // calling changed, so command() has to be read again after a refill.
    const int again = chosen.isValid() ? commandBox_->findData(chosen) : -1;
    commandBox_->setCurrentIndex(std::max(again, 0));
    commandBox_->setEnabled(!traces.empty());
}

std::optional<int> StepFiguresPanel::command() const
{
    const QVariant chosen = commandBox_->currentData();
    return chosen.isValid() ? std::optional<int>(chosen.toInt()) : std::nullopt;
}

double StepFiguresPanel::band() const
{
    // The box shows 2.0 for a band of 0.02.
    return bandBox_->value() / 100.0;
}

void StepFiguresPanel::show(const std::string& label, const StepMeasurement& measured, const std::string& unit,
                            int decimals)
{
    label_ = label;
    unit_ = unit;
    decimals_ = decimals;
    // Empty after a refusal, which makes text() return nothing and copy() leave the clipboard as
    // it is.
    shown_ = measured.figures;
    title_->setText(QStringLiteral("Step Response: ") + latin1(label));
    message_->setText(latin1(measured.refusal));
    message_->setVisible(!measured);
    rows_ = measured ? stepFigureRows(*measured.figures, unit, decimals) : decltype(rows_){};
    // The labels stay while the cursors move; a row more or less makes them anew.
    if (names_.size() != rows_.size()) {
        // Deleting a label also takes it out of the grid, so the new ones can start at row 0
        // again. The count is 7 without a command, 8 with a steady-state error and 0 after a
        // refusal.
        for (QLabel* label : names_)
            delete label;
        for (QLabel* label : values_)
            delete label;
        names_.clear();
        values_.clear();
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const int row = static_cast<int>(i);
            names_.push_back(new QLabel(this));
            values_.push_back(new QLabel(this));
            values_.back()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            values_.back()->setTextInteractionFlags(Qt::TextSelectableByMouse);
            figures_->addWidget(names_.back(), row, 0);
            figures_->addWidget(values_.back(), row, 1);
        }
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        names_[i]->setText(latin1(rows_[i].first));
        values_[i]->setText(latin1(rows_[i].second));
    }
    copyButton_->setEnabled(measured.figures.has_value());
}

std::string StepFiguresPanel::text() const
{
    if (!shown_)
        return {};
    return trimmedLabel(label_) + '\n' + stepFiguresText(*shown_, unit_, decimals_);
}

void StepFiguresPanel::copy() const
{
    if (shown_)
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text()));
}

QString StepFiguresPanel::message() const
{
    // isHidden() looks at the label's own state, so the message can be read even while the panel
    // itself is not on screen.
    return message_->isHidden() ? QString() : message_->text();
}

}  // namespace kvx
