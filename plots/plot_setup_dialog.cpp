/*
 * Builds the setup dialog for the three kinds of plot and hands the choices back as Values. The
 * kind decides which controls exist: item, arrangement and Y range for a single plot, the time
 * scale for kinds other than XY, colours and grid for all. values() and the Ok handler therefore
 * test a control's pointer before using it. The scheme is edited in the dialog's own copy, while
 * the other choices stay in the controls until values() reads them. Scale entries pass through
 * scaleEntry after editing, on Ok and in values(), so the same limits hold.
 */
#include "plots/plot_setup_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

#include "link/host.h"
#include "plots/plot_axis.h"
#include "plots/plot_qt.h"
#include "services/configuration.h"

namespace kvx {

namespace {

// The caption stands on the button, text goes into the field on a click, and value is what
// takeScale compares with the field to check the button.
struct ScaleChoice {
    const char* caption;
    const char* text;
    double value;
};
constexpr std::array<ScaleChoice, 4> scaleChoices = {
    {{"0.25", ".25", 0.25}, {"0.5", ".5", 0.5}, {"1.0", "1.0", 1.0}, {"5.0", "5.0", 5.0}}};

}  // namespace

ScaleEntry scaleEntry(std::string_view text, double max)
{
    const double value = parseNumber(text);
    // Written as a negated >= so that a NaN also falls back to the minimum.
    if (!(value >= minSecondsPerDivision))
        return {minSecondsPerDivision, ".10"};
    // A replacement text is returned only when the entry was changed: with a max of 5, an entry of
    // 12 gives 5 and "5.0", while a value in range leaves the field as typed.
    if (value > max)
        return {max, formatNumber("%.1f", max)};
    return {value, std::nullopt};
}

PlotSetupDialog::PlotSetupDialog(Host& host, PlotSetupKind kind, const Values& values,
                                 std::vector<TraceCandidate> items,
                                 std::function<std::optional<std::uint32_t>(QWidget*, std::uint32_t)> chooseColour,
                                 QWidget* parent)
    : QDialog(parent), host_(host), kind_(kind), scheme_(values.scheme), items_(std::move(items)),
      chooseColour_(std::move(chooseColour)),
      maxScale_(kind == PlotSetupKind::SinglePlot ? maxSingleSecondsPerDivision : maxSecondsPerDivision)
{
    setWindowTitle(kind == PlotSetupKind::MultiPlot ? QStringLiteral("MultiPlot Setup")
                   : kind == PlotSetupKind::XyPlot  ? QStringLiteral("XYPlot Setup")
                                                    : QStringLiteral("Setup"));
    auto* layout = new QVBoxLayout(this);

    if (kind == PlotSetupKind::SinglePlot) {
        itemBox_ = new QComboBox(this);
        // The first item stays chosen when none matches the given group and item.
        int current = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            itemBox_->addItem(latin1(items_[i].text));
            if (items_[i].group == values.item.group && items_[i].item == values.item.item)
                current = static_cast<int>(i);
        }
        itemBox_->setCurrentIndex(current);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Parameter"), itemBox_);
        layout->addLayout(form);
    }

    colourBox_ = new QComboBox(this);
    // The last choice is offered for a single plot only. Entry 0 is the reset and entry n stands
    // for scheme entry n - 1, so the order of schemeChoices has to follow SchemeEntry.
    const std::size_t entries = kind == PlotSetupKind::SinglePlot ? schemeChoices.size() : schemeChoices.size() - 1;
    for (std::size_t i = 0; i < entries; ++i)
        colourBox_->addItem(QString::fromLatin1(schemeChoices[i]));
    colourButton_ = new QPushButton(QStringLiteral("Change..."), this);
    auto* colours = new QHBoxLayout;
    colours->addWidget(colourBox_, 1);
    colours->addWidget(colourButton_);
    auto* colourGroup = new QGroupBox(QStringLiteral("Colors"), this);
    colourGroup->setLayout(colours);
    layout->addWidget(colourGroup);
    connect(colourButton_, &QPushButton::clicked, this, &PlotSetupDialog::changeColour);

    if (kind != PlotSetupKind::XyPlot) {
        auto* scaleGroup = new QGroupBox(QStringLiteral("Seconds/Division"), this);
        auto* row = new QHBoxLayout(scaleGroup);
        scaleGroup_ = new QButtonGroup(this);
        for (const ScaleChoice& choice : scaleChoices) {
            auto* button = new QRadioButton(QString::fromLatin1(choice.caption), scaleGroup);
            scaleGroup_->addButton(button);
            row->addWidget(button);
            scaleButtons_.push_back(button);
            // setText does not emit editingFinished, so takeScale does not run here; the click has
            // already checked the button.
            connect(button, &QRadioButton::clicked, this, [this, choice] {
                scale_->setText(QString::fromLatin1(choice.text));
            });
        }
        scale_ = new QLineEdit(scaleGroup);
        scale_->setText(latin1(formatNumber("%.2f", values.secondsPerDivision)));
        row->addWidget(scale_);
        layout->addWidget(scaleGroup);
        connect(scale_, &QLineEdit::editingFinished, this, &PlotSetupDialog::takeScale);
        // Limits the initial value and checks its button, so it needs the buttons and the field to
        // exist.
        takeScale();
    }

    if (kind == PlotSetupKind::SinglePlot) {
        auto* arrange = new QGroupBox(QStringLiteral("Auto Arrange"), this);
        auto* row = new QHBoxLayout(arrange);
        for (std::size_t i = 0; i < arrangementNames.size(); ++i) {
            auto* button = new QRadioButton(QString::fromLatin1(arrangementNames[i]), arrange);
            button->setChecked(static_cast<int>(values.arrangement) == static_cast<int>(i));
            row->addWidget(button);
            arrangements_.push_back(button);
        }
        layout->addWidget(arrange);
        auto* range = new QGroupBox(QStringLiteral("Y-axis"), this);
        max_ = new QLineEdit(range);
        min_ = new QLineEdit(range);
        // Set from the given values before the item box is connected below, so the initial choice
        // of item does not replace them.
        showRange(values.max, values.min);
        auto* form = new QFormLayout(range);
        form->addRow(QStringLiteral("Max"), max_);
        form->addRow(QStringLiteral("Min"), min_);
        layout->addWidget(range);
        // Another item shows its own range, which the user may then change.
        connect(itemBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
            // The index is -1 when the box has no current item.
            if (index >= 0 && static_cast<std::size_t>(index) < items_.size())
                showRange(items_[static_cast<std::size_t>(index)].max, items_[static_cast<std::size_t>(index)].min);
        });
    }

    grid_ = new QCheckBox(QStringLiteral("Grid On"), this);
    grid_->setChecked(values.gridOn);
    layout->addWidget(grid_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (scale_)
            takeScale();
        accept();
    });
}

void PlotSetupDialog::showRange(float max, float min)
{
    // Whole numbers are shown, and values() reads the range back from these texts: 12.6 appears as
    // 13 and is returned as 13.
    max_->setText(latin1(formatNumber("%.0f", max)));
    min_->setText(latin1(formatNumber("%.0f", min)));
}

// Null for an index out of range, also when this kind of plot has no such buttons.
QRadioButton* PlotSetupDialog::scaleButton(int index) const
{
    return index >= 0 && index < static_cast<int>(scaleButtons_.size()) ? scaleButtons_[static_cast<std::size_t>(index)]
                                                                       : nullptr;
}

QRadioButton* PlotSetupDialog::arrangementButton(int index) const
{
    return index >= 0 && index < static_cast<int>(arrangements_.size())
               ? arrangements_[static_cast<std::size_t>(index)]
               : nullptr;
}

void PlotSetupDialog::changeColour()
{
    const int entry = colourBox_->currentIndex();
    if (entry <= 0) {
        if (host_.ask("Do you really want to reset the colors?", "Color change", Buttons::YesNo, Icon::Question) ==
            Answer::Yes)
            scheme_ = PlotScheme::from(defaultPlotColours());
        return;
    }
    // A reference into scheme_, so the chosen colour takes effect there; entry 3 of the box edits
    // scheme entry 2. No chooser or a cancelled one leaves it as it was.
    std::uint32_t& colour = scheme_.entry(static_cast<SchemeEntry>(entry - 1));
    if (const auto chosen = chooseColour_ ? chooseColour_(this, colour) : std::nullopt)
        colour = *chosen;
}

void PlotSetupDialog::takeScale()
{
    const ScaleEntry entry = scaleEntry(scale_->text().toStdString(), maxScale_);
    if (entry.text)
        scale_->setText(latin1(*entry.text));
    // The button of the value is checked; a value no button names leaves none checked.
    scaleGroup_->setExclusive(false);
    // An exclusive group would refuse to uncheck its checked button, hence the switch around this
    // loop.
    for (std::size_t i = 0; i < scaleChoices.size(); ++i)
        scaleButtons_[i]->setChecked(std::abs(scaleChoices[i].value - entry.value) < 1e-9);
    scaleGroup_->setExclusive(true);
}

PlotSetupDialog::Values PlotSetupDialog::values() const
{
    // Fields whose controls this kind does not have keep the defaults of Values.
    Values out;
    out.scheme = scheme_;
    out.gridOn = grid_->isChecked();
    // Limited again here, because the dialog may close without Ok while the field holds an entry
    // not yet taken.
    if (scale_)
        out.secondsPerDivision = scaleEntry(scale_->text().toStdString(), maxScale_).value;
    for (std::size_t i = 0; i < arrangements_.size(); ++i)
        if (arrangements_[i]->isChecked())
            out.arrangement = static_cast<Arrangement>(i);
    if (itemBox_ && itemBox_->currentIndex() >= 0 && static_cast<std::size_t>(itemBox_->currentIndex()) < items_.size()) {
        const TraceCandidate& item = items_[static_cast<std::size_t>(itemBox_->currentIndex())];
        out.item = {item.group, item.item};
    }
    if (max_ && min_) {
        out.max = parseNumber(max_->text().toStdString());
        out.min = parseNumber(min_->text().toStdString());
    }
    return out;
}

}  // namespace kvx
