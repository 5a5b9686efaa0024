/*
 * Two dialogs that edit a TableBuilder in place: chosen colours and line widths reach the model
 * while the dialog is still open, and the `changed` callback then lets the owner refresh its view.
 * Both override done(), which QDialog calls for accept, reject and closing the window alike, so
 * the last settings are written and announced however the dialog ends.
 */
#include "tables/table_setup_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/host.h"
#include "tables/table_builder.h"
#include "ui/dialogs.h"

namespace kvx {

namespace {

constexpr int customColourCount = 16;
constexpr std::uint32_t customColourStep = 0x101010;
constexpr std::uint32_t firstCustomColour = 0x010101;

}  // namespace

// QColorDialog keeps its custom colours for the whole application, so they are set again before
// each chooser opens. Slot 0 has its own value because 0 times the step would be plain black;
// slots 1 to 15 run from 0x101010 to 0xF0F0F0, greys whose equal channels read the same in BGR and
// RGB.
void useTableCustomColours()
{
    QColorDialog::setCustomColor(0, colourFromBgr(firstCustomColour));
    for (int k = 1; k < customColourCount; ++k)
        QColorDialog::setCustomColor(k, colourFromBgr(static_cast<std::uint32_t>(k) * customColourStep));
}

// ---------------------------------------------------------------- TTableset --

TTableset::TTableset(TableBuilder& model, Host& host, TableColourChooser chooser, std::function<void()> changed,
                     QWidget* parent)
    : QDialog(parent), model_(model), host_(host), chooser_(std::move(chooser)), changed_(std::move(changed))
{
    setWindowTitle(QStringLiteral("Table Setup"));
    list_ = new QComboBox(this);
    // chooseColour() goes by position, not by text: inserting or moving an item here would change
    // which colour it edits.
    list_->addItems({QStringLiteral("Set To Defaults"), QStringLiteral("Background"), QStringLiteral("Graph"),
                     QStringLiteral("Grid"), QStringLiteral("Text")});
    list_->setCurrentIndex(0);
    grid_ = new QCheckBox(QStringLiteral("Grid On"), this);
    // Unlike the colours, the tick is only read back in done(), so toggling it does not redraw the
    // graph at once.
    grid_->setChecked(model_.gridOn());
    auto* colour = new QPushButton(QStringLiteral("Color"), this);
    connect(colour, &QPushButton::clicked, this, [this] { chooseColour(); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(list_, 1);
    row->addWidget(colour);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(grid_);
    layout->addWidget(buttons);
}

void TTableset::chooseColour()
{
    const int entry = list_->currentIndex();
    if (entry == 0) {
        if (host_.ask("Do you really want to reset the colors?", "Color change", Buttons::YesNo, Icon::Question) ==
            Answer::Yes)
            model_.setDefaultColours();
    } else {
        // The list's entries 1..4 are the colours 0..3.
        useTableCustomColours();
        // The chooser starts from the present colour: "Grid" is entry 3 and so colour 2. An empty
        // result means it was cancelled, and the early return then skips the callback too.
        const auto chosen = chooser_(this, model_.colours()[static_cast<std::size_t>(entry - 1)]);
        if (!chosen)
            return;
        model_.setColour(entry - 1, *chosen);
    }
    if (changed_)
        changed_();
}

void TTableset::done(int result)
{
    model_.setGridOn(grid_->isChecked());
    model_.shareColours();
    if (changed_)
        changed_();
    // Comes last because it hides the dialog and ends its modal loop; by then the model and the
    // owner are up to date.
    QDialog::done(result);
}

// ------------------------------------------------------------- TTableSelect --

TTableSelect::TTableSelect(TableBuilder& model, TableColourChooser chooser, std::function<void()> changed,
                           QWidget* parent)
    : QDialog(parent), model_(model), chooser_(std::move(chooser)), changed_(std::move(changed))
{
    setWindowTitle(QStringLiteral("Line"));
    auto* colour = new QPushButton(QStringLiteral("Line Color"), this);
    connect(colour, &QPushButton::clicked, this, [this] { chooseColour(); });
    width_ = new QComboBox(this);
    width_->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    // Index and width differ by one: width 3 selects index 2. This selection is made before the
    // signal is connected, otherwise opening the dialog would already write to the model and run
    // the callback.
    width_->setCurrentIndex(model_.lineWidth() - 1);
    connect(width_, &QComboBox::currentIndexChanged, this, [this](int index) {
        model_.setLineWidth(index + 1);
        if (changed_)
            changed_();
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(colour);
    form->addRow(QStringLiteral("Line Width"), width_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TTableSelect::chooseColour()
{
    useTableCustomColours();
    if (const auto chosen = chooser_(this, model_.lineColour())) {
        model_.setLineColour(*chosen);
        if (changed_)
            changed_();
    }
}

void TTableSelect::done(int result)
{
    // Usually repeats the width that the signal handler has already stored, and the owner is
    // notified once more before the dialog closes.
    model_.setLineWidth(width_->currentIndex() + 1);
    if (changed_)
        changed_();
    QDialog::done(result);
}

}  // namespace kvx
