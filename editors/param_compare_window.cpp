/*
 * Builds the dialog around a ParamCompare and shows its rows in a table. Each action, whether
 * choosing a file, reading a station, taking marks or switching the filter, ends in showRows,
 * which fills the table anew from the logic object. The way back is the itemChanged handler: it
 * passes a check box change to the logic under the row number stored in the item. filling_ parts
 * the two directions, so that filling the table is not taken for the user's clicks.
 */
#include "editors/param_compare_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "editors/controller_file_dialogs.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/session.h"

namespace kvx {

namespace {

const QColor differingText(200, 0, 0);
const QColor noteText(110, 110, 110);

// Each byte becomes one character, so a byte above 127 keeps its Latin-1 meaning instead of being
// read as part of a UTF-8 sequence.
QString text(const std::string& value)
{
    return QString::fromLatin1(value.data(), static_cast<int>(value.size()));
}

// Enabled but neither editable nor selectable, so the values can only be looked at. The table owns
// the item once setItem has it.
QTableWidgetItem* cell(const std::string& value)
{
    auto* item = new QTableWidgetItem(text(value));
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

}  // namespace

// showRows at the end uses the table, the filter, the summary and the take button, so all of them
// must exist before that call.
TCompareDialog::TCompareDialog(ShellServices& shell, std::string& lastPath, FileChooser& chooser, QWidget* parent)
    : QDialog(parent), shell_(shell), lastPath_(lastPath), chooser_(chooser), compare_(shell)
{
    const ControllerSession& s = shell_.session();
    setWindowTitle(text(windowCaption(s, shell_.settings().names, "Compare for", s.identity.stationId)));

    auto* file = new QPushButton(QStringLiteral("Controller &file..."), this);
    file->setObjectName(QStringLiteral("file"));
    stations_ = new QComboBox(this);
    stations_->setObjectName(QStringLiteral("stations"));
    for (char station : compare_.otherStations())
        stations_->addItem(QString(QLatin1Char(station)));
    auto* station = new QPushButton(QStringLiteral("Read &station"), this);
    station->setObjectName(QStringLiteral("readStation"));
    // Reading a station needs the line; comparing with a file works offline too, so its button
    // stays enabled.
    stations_->setEnabled(s.identity.online);
    station->setEnabled(s.identity.online);
    auto* sources = new QHBoxLayout;
    sources->addWidget(file);
    sources->addSpacing(12);
    sources->addWidget(new QLabel(QStringLiteral("or a station with the same setup:"), this));
    sources->addWidget(stations_);
    sources->addWidget(station);
    sources->addStretch(1);

    summary_ = new QLabel(QStringLiteral("Choose a controller file or another station with the same setup."), this);
    summary_->setObjectName(QStringLiteral("summary"));

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("rows"));
    // The labels follow the order of the Column enum. The first and last columns, for the check
    // box and the note, have no heading. showRows later renames "Other" through the header item
    // made here.
    table_->setHorizontalHeaderLabels({QString(), QStringLiteral("Parameter"), QStringLiteral("Other"),
                                       QStringLiteral("Controller"), QStringLiteral("Pending"), QString()});
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setStretchLastSection(true);

    onlyDifferences_ = new QCheckBox(QStringLiteral("only differences"), this);
    onlyDifferences_->setObjectName(QStringLiteral("onlyDifferences"));
    // Set before toggled is connected: the slot runs showRows, which needs take_, and that button
    // is made only on the next line.
    onlyDifferences_->setChecked(true);
    take_ = new QPushButton(QStringLiteral("Take marked"), this);
    take_->setObjectName(QStringLiteral("take"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(onlyDifferences_);
    bottom->addStretch(1);
    bottom->addWidget(take_);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sources);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);
    resize(720, 560);

    connect(file, &QPushButton::clicked, this, [this] { chooseFile(); });
    connect(station, &QPushButton::clicked, this, [this] { compareStation(); });
    connect(onlyDifferences_, &QCheckBox::toggled, this, [this] { showRows(); });
    connect(take_, &QPushButton::clicked, this, [this] { takeMarked(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The check box reports here whenever its item changes. The row comes from the item's data,
    // since the filter makes table lines and logic rows differ.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == Mark)
            compare_.setMarked(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    });
    showRows();
}

void TCompareDialog::chooseFile()
{
    // A cancelled choice or an unreadable file leaves the table as it is.
    if (const auto path = chooseCompareFile(shell_, this, lastPath_, chooser_))
        if (compare_.compareFile(*path))
            showRows();
}

void TCompareDialog::compareStation()
{
    const QString chosen = stations_->currentText();
    // The text is empty when the list has no choice, and at(0) needs one character.
    if (chosen.size() == 1 && compare_.compareStation(chosen.at(0).toLatin1()))
        showRows();
}

int TCompareDialog::takeMarked()
{
    const int taken = compare_.takeMarked();
    // Adds up over several presses, so a row taken twice counts twice. runCompare only asks
    // whether the sum is above zero.
    taken_ += taken;
    showRows();
    return taken;
}

void TCompareDialog::showRows()
{
    filling_ = true;
    const std::vector<int> shown = compare_.shownRows(onlyDifferences_->isChecked());
    table_->setRowCount(static_cast<int>(shown.size()));
    // The title is empty until a source was read, so the column has no heading at first.
    table_->horizontalHeaderItem(Other)->setText(text(compare_.otherTitle()));
    for (int r = 0; r < static_cast<int>(shown.size()); ++r) {
        const int row = shown[static_cast<std::size_t>(r)];
        const CompareRow& values = compare_.rows()[static_cast<std::size_t>(row)];
        auto* mark = new QTableWidgetItem;
        mark->setData(Qt::UserRole, row);
        if (compare_.markable(row)) {
            mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            mark->setCheckState(compare_.marked(row) ? Qt::Checked : Qt::Unchecked);
        } else {
            // No check state is set for these rows, so no box is drawn.
            mark->setFlags(Qt::NoItemFlags);
        }
        table_->setItem(r, Mark, mark);
        table_->setItem(r, Name, cell(values.name));
        table_->setItem(r, Other, cell(values.other));
        table_->setItem(r, Controller, cell(values.controller));
        table_->setItem(r, Pending, cell(values.pending));
        table_->setItem(r, Note, cell(compareNoteText(values.note)));
        // Starts after the check box column. The note stays grey even on a differing row, whose
        // other texts turn red.
        for (int c = Name; c < ColumnCount; ++c)
            table_->item(r, c)->setForeground(c == Note ? noteText : values.differs ? differingText : Qt::black);
    }
    table_->resizeColumnsToContents();
    // Until a source was read, the label keeps its first text, which asks for one. Afterwards it
    // reads, for example, "KVX G: 3 of 120 parameters differ.", with the reason before the full
    // stop when the controller's values are missing.
    if (!compare_.otherTitle().empty()) {
        std::string line = compare_.otherTitle() + ": " + std::to_string(compare_.differingRows()) + " of " +
                           std::to_string(compare_.rows().size()) + " parameters differ";
        if (!compare_.controllerRead())
            line += shell_.session().identity.online ? " (the controller could not be read)"
                                                     : " (offline: the controller's values are not known)";
        summary_->setText(text(line + "."));
    }
    take_->setEnabled(!compare_.rows().empty());
    filling_ = false;
}

bool runCompare(ShellServices& shell, std::string& lastPath, FileChooser& chooser, QWidget* parent)
{
    TCompareDialog dialog(shell, lastPath, chooser, parent);
    {
        // exec runs its own event loop, so the hold spans the whole time the dialog is open and
        // ends with this block.
        const PollingHold hold(shell.session());
        dialog.exec();
    }
    return dialog.taken() > 0;
}

}  // namespace kvx
