/*
 * Edits one trace: its item or a free address, its line width, colour and range. All changes go
 * into trace_, the dialog's own copy, so the caller's trace is not touched here. The parameter
 * list runs parallel to candidates_, with the free-address entry always last, and the selected
 * position decides which fields show. Choosing another item replaces trace_ at once, while the
 * width, the range and the free-address fields are read from the widgets only in accept.
 */
#include "plots/trace_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "link/host.h"
#include "plots/plot_axis.h"
#include "plots/plot_qt.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/dialogs.h"

namespace kvx {

namespace {

constexpr int nameCapacity = 39;

// Run once the dialog is filled in and again after each newly chosen colour, since the icon is a
// painted picture that does not follow trace_.
void setSwatch(QPushButton* button, std::uint32_t colour)
{
    QPixmap swatch(16, 16);
    swatch.fill(colourFromBgr(colour));
    button->setIcon(QIcon(swatch));
}

}  // namespace

TraceDialog::TraceDialog(ShellServices& shell, PlotSource& source, const PlotTrace& trace, int slot, bool isNew,
                         const std::vector<std::string>& shown, const QString& title, RangeAxis rangeAxis,
                         std::function<std::optional<std::uint32_t>(QWidget*, std::uint32_t)> chooseColour,
                         std::function<void(std::uint32_t)> colourChanged, QWidget* parent)
    : QDialog(parent), shell_(shell), source_(source), trace_(trace), chooseColour_(std::move(chooseColour)),
      colourChanged_(std::move(colourChanged))
{
    setWindowTitle(title);
    const bool online = shell_.session().identity.online;

    parameter_ = new QComboBox(this);
    // Offline nothing is offered from the groups, so the list holds at most the trace's own item
    // and the free-address entry.
    if (online)
        candidates_ = traceCandidates(source_.groups(), source_.kind(), shown);
    // A trace of an item the list does not offer (offline) is still shown as itself.
    const bool listed = std::any_of(candidates_.begin(), candidates_.end(), [&](const TraceCandidate& c) {
        return c.group == trace.group && c.item == trace.itemIndex;
    });
    // Counted before the trace's own entry is added, so that chosenSetupItem can tell them apart:
    // with five offered items an added one has index 5, which is not below 5.
    setupItems_ = candidates_.size();
    if (!isNew && !trace.freeAddress() && !listed)
        candidates_.push_back({trace.group, trace.itemIndex, trace.item.label.str()});
    for (const TraceCandidate& candidate : candidates_)
        parameter_->addItem(latin1(candidate.text));
    // Must stay the last entry: miscSelected knows it by its position, and every index before it
    // is also an index into candidates_.
    parameter_->addItem(QString::fromLatin1(miscAddressEntry));

    colourButton_ = new QPushButton(QStringLiteral("Line Color"), this);
    width_ = new QComboBox(this);
    // accept takes the width as the entry's index plus one, so the list has to begin at width 1
    // and go up by one.
    for (int w = minLineWidth; w <= maxLineWidth; ++w)
        width_->addItem(QString::number(w));
    // The X-Y plot's X axis has its range on the X axis, not on a Y axis.
    range_ = new QGroupBox(rangeAxis == RangeAxis::X ? QStringLiteral("X-axis") : QStringLiteral("Y-axis"), this);
    max_ = new QLineEdit(range_);
    min_ = new QLineEdit(range_);
    units_ = new QLineEdit(range_);
    // Only shows a value worked out from Max and Min; it is never read back.
    units_->setEnabled(false);
    auto* rangeForm = new QFormLayout(range_);
    rangeForm->addRow(QStringLiteral("Max"), max_);
    rangeForm->addRow(QStringLiteral("Min"), min_);
    rangeForm->addRow(QStringLiteral("Unit/div"), units_);

    freePanel_ = new QGroupBox(this);
    name_ = new QLineEdit(freePanel_);
    name_->setMaxLength(nameCapacity);
    logical_ = new QRadioButton(QStringLiteral("Logical"), freePanel_);
    float_ = new QRadioButton(QStringLiteral("Float"), freePanel_);
    wordType_ = new QComboBox(freePanel_);
    for (const WordType& type : wordTypes)
        wordType_->addItem(QString::fromLatin1(type.name));
    address_ = new QLineEdit(freePanel_);
    offset_ = new QLineEdit(freePanel_);
    mask_ = new QLineEdit(freePanel_);
    compare_ = new QLineEdit(freePanel_);
    k_ = new QLineEdit(freePanel_);
    zero_ = new QLineEdit(freePanel_);
    auto* types = new QHBoxLayout;
    types->addWidget(logical_);
    types->addWidget(float_);
    auto* freeForm = new QFormLayout(freePanel_);
    freeForm->addRow(QStringLiteral("Name"), name_);
    freeForm->addRow(types);
    freeForm->addRow(QStringLiteral("WType"), wordType_);
    freeForm->addRow(QStringLiteral("Address (Hex)"), address_);
    freeForm->addRow(QStringLiteral("Offset"), offset_);
    freeForm->addRow(QStringLiteral("Mask"), mask_);
    freeForm->addRow(QStringLiteral("Compare"), compare_);
    freeForm->addRow(QStringLiteral("k"), k_);
    freeForm->addRow(QStringLiteral("Zero"), zero_);

    auto* common = new QFormLayout;
    common->addRow(QStringLiteral("Parameter"), parameter_);
    common->addRow(QStringLiteral("Line Width"), width_);
    common->addRow(colourButton_);
    common->addRow(range_);
    auto* columns = new QHBoxLayout;
    columns->addLayout(common);
    columns->addWidget(freePanel_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &TraceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(colourButton_, &QPushButton::clicked, this, &TraceDialog::chooseColour);
    connect(logical_, &QRadioButton::toggled, this, &TraceDialog::typeChanged);
    // editingFinished comes from the user leaving the field or pressing Enter, not from setText.
    // Code that fills Max or Min therefore calls updateUnits itself.
    connect(max_, &QLineEdit::editingFinished, this, &TraceDialog::updateUnits);
    connect(min_, &QLineEdit::editingFinished, this, &TraceDialog::updateUnits);

    if (isNew) {
        trace_.width = minLineWidth;
        trace_.colour = dialogTraceColour(slot);
        parameter_->setCurrentIndex(0);
        // Called by hand because the list's signal is not connected yet. Entry 0 is the first
        // offered item, or the free-address entry when nothing is offered.
        parameterChanged(0);
    } else {
        width_->setCurrentIndex(std::clamp(trace_.width, minLineWidth, maxLineWidth) - 1);
        max_->setText(latin1(formatNumber("%.0f", trace_.max())));
        min_->setText(latin1(formatNumber("%.0f", trace_.min())));
        // Starts at the free-address entry, which stays chosen when no candidate has the trace's
        // group and item, as for a free-address trace.
        int index = parameter_->count() - 1;
        for (std::size_t i = 0; i < candidates_.size(); ++i)
            if (candidates_[i].group == trace_.group && candidates_[i].item == trace_.itemIndex)
                index = static_cast<int>(i);
        parameter_->setCurrentIndex(index);
        if (trace_.freeAddress()) {
            const FreeAddressFields fields = freeAddressFields(trace_);
            name_->setText(latin1(fields.name));
            (fields.logical ? logical_ : float_)->setChecked(true);
            wordType_->setCurrentIndex(fields.wordType);
            address_->setText(latin1(fields.address));
            offset_->setText(latin1(fields.offset));
            mask_->setText(latin1(fields.mask));
            compare_->setText(latin1(fields.compare));
            k_->setText(latin1(fields.k));
            zero_->setText(latin1(fields.zero));
        }
        freePanel_->setVisible(miscSelected());
        // Needed even though the Logical button is connected: for a trace of a listed item neither
        // button is checked, so no toggle has set which fields are enabled.
        typeChanged();
        updateUnits();
    }
    setSwatch(colourButton_, trace_.colour);
    // Connected last on purpose. Selecting the free-address entry above would otherwise run
    // parameterChanged and put 100 and -100 over the range just filled in from the trace.
    connect(parameter_, &QComboBox::currentIndexChanged, this, &TraceDialog::parameterChanged);
}

bool TraceDialog::chosenSetupItem() const
{
    const int index = parameter_->currentIndex();
    // False for the entry added for the trace itself, for the free-address entry and for no
    // selection.
    return index >= 0 && static_cast<std::size_t>(index) < setupItems_;
}

void TraceDialog::takeItem(const TraceCandidate& candidate)
{
    const std::uint32_t colour = trace_.colour;
    const int width = trace_.width;
    // Replaces the whole trace, so the colour and width, which belong to the line and not to the
    // item, are saved before and put back after.
    trace_ = traceFromItem(source_.groups(), candidate.group, candidate.item, shell_.session().identity.typeCode);
    trace_.colour = colour;
    trace_.width = width;
    // An item without a usable range gets 100 and -100 here, before parameterChanged fills the
    // fields from the trace.
    const auto [max, min] = startingRange(trace_.item);
    trace_.item.rangeMax = max;
    trace_.item.rangeMin = min;
}

bool TraceDialog::miscSelected() const
{
    // With nothing selected the index is -1; the list has at least one entry, so this is then
    // false.
    return parameter_->currentIndex() == parameter_->count() - 1;
}

void TraceDialog::parameterChanged(int index)
{
    // A combo box reports -1 when its selection is cleared, and that must not index candidates_.
    if (index < 0)
        return;
    if (miscSelected()) {
        freePanel_->show();
        // Only the fields change here, not trace_, so going back to the item chosen before finds
        // it as it was. Name, address, mask and the other texts keep what was typed.
        max_->setText(QStringLiteral("100"));
        min_->setText(QStringLiteral("-100"));
        offset_->setText(QStringLiteral("0"));
        float_->setChecked(true);
        // Checking Float does not toggle Logical when Logical was already off, so the enabled
        // fields are set directly.
        typeChanged();
        updateUnits();
        adjustSize();
        return;
    }
    freePanel_->hide();
    adjustSize();
    const TraceCandidate& candidate = candidates_[static_cast<std::size_t>(index)];
    // The same item is not taken again, which keeps the trace as it was given, its range included.
    // Offline the only item on the list is the trace's own, so the groups are not read then.
    if (candidate.group != trace_.group || candidate.item != trace_.itemIndex)
        takeItem(candidate);
    max_->setText(latin1(formatNumber("%.2f", trace_.max())));
    min_->setText(latin1(formatNumber("%.2f", trace_.min())));
    updateUnits();
}

void TraceDialog::typeChanged()
{
    const bool logical = logical_->isChecked();
    mask_->setEnabled(logical);
    compare_->setEnabled(logical);
    k_->setEnabled(!logical);
    zero_->setEnabled(!logical);
}

void TraceDialog::updateUnits()
{
    // Text that is no number counts as 0: a maximum of 100 with an empty minimum shows 25.00.
    units_->setText(latin1(unitsPerDivision(parseNumber(max_->text().toStdString()),
                                        parseNumber(min_->text().toStdString()))));
}

void TraceDialog::chooseColour()
{
    // Without a chooser, or when it gives no colour, the present one stays.
    const auto chosen = chooseColour_ ? chooseColour_(this, trace_.colour) : std::nullopt;
    if (!chosen)
        return;
    trace_.colour = *chosen;
    setSwatch(colourButton_, trace_.colour);
    // Told at once, not on OK, so the listener hears of each chosen colour while the dialog is
    // still open.
    if (colourChanged_)
        colourChanged_(trace_.colour);
}

void TraceDialog::accept()
{
    Host& host = shell_.host();
    const float max = parseNumber(max_->text().toStdString());
    const float min = parseNumber(min_->text().toStdString());
    // Equal limits are refused too, and so are two empty fields, which both read as 0. Returning
    // before QDialog::accept keeps the dialog open with the typed text.
    if (!(min < max)) {
        host.ask("YMin must be less than YMax.", "Pelorin", Buttons::Ok, Icon::Information);
        return;
    }
    trace_.width = width_->currentIndex() + 1;
    // Offline the free-address fields are not read; width, colour and range are still taken.
    if (shell_.session().identity.online && miscSelected()) {
        // Asked for here because applyFreeAddress would take a missing address as 0 and go on.
        if (!parseHexAddress(address_->text().toStdString())) {
            host.beep();
            host.ask("You must input an address to read", "input address", Buttons::Ok, Icon::None);
            address_->setFocus();
            return;
        }
        FreeAddressFields fields;
        fields.name = name_->text().toStdString();
        fields.logical = logical_->isChecked();
        fields.wordType = wordType_->currentIndex();
        fields.address = address_->text().toStdString();
        fields.offset = offset_->text().toStdString();
        fields.mask = mask_->text().toStdString();
        fields.compare = compare_->text().toStdString();
        fields.k = k_->text().toStdString();
        fields.zero = zero_->text().toStdString();
        applyFreeAddress(trace_, fields);
        // applyFreeAddress leaves the station alone, so it is set here from the session.
        trace_.station = shell_.session().identity.stationId;
    } else if (shell_.session().identity.online && !trace_.readable && chosenSetupItem()) {
        // A trace of a file, confirmed on the setup's item the list shows: it takes that item.
        const TraceCandidate& candidate = candidates_[static_cast<std::size_t>(parameter_->currentIndex())];
        takeItem(candidate);
    }
    // Has to follow both branches: takeItem puts the item's starting range into trace_, and the
    // typed limits must win over it.
    trace_.item.rangeMax = max;
    trace_.item.rangeMin = min;
    QDialog::accept();
}

}  // namespace kvx
