/*
 * Builds the Line window and keeps it current by polling. A repeating timer calls refresh(), which
 * rebuilds the station table only when the revision of the link's counters has moved, and composes
 * the port facts on every turn. Both paths end in a text comparison, so widgets are written only
 * where the text differs. The window sits in the registry's Line slot, which openLineWindow()
 * consults so that one window at a time serves the program.
 */
#include "discovery/line_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "link/link.h"
#include "services/configuration.h"
#include "services/shell_services.h"

namespace kvx {

namespace {

constexpr int refreshIntervalMs = 250;
constexpr QPoint offsetFromOwner{60, 110};

QString qt(std::string_view text)
{
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Sets a cell's text only when it differs, so that an unchanged table is not repainted.
void setCell(QTableWidget& table, int row, int column, const std::string& text)
{
    QTableWidgetItem* item = table.item(row, column);
    // Cells of a newly added row have no item yet. The table owns the item once setItem() has
    // taken it.
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(column == 0 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
        table.setItem(row, column, item);
    }
    const QString value = QString::fromStdString(text);
    if (item->text() != value)
        item->setText(value);
}

}  // namespace

TLine::TLine(ShellServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), window_(services, *this, *this, Slot::Line)
{
    // openLineWindow() keeps no pointer to the window, so an accepted close is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Line"));

    table_ = new QTableWidget(0, static_cast<int>(lineColumns.size()), this);
    table_->setObjectName(QStringLiteral("stations"));
    QStringList headings;
    for (const auto column : lineColumns)
        headings << qt(column);
    table_->setHorizontalHeaderLabels(headings);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    facts_ = new QLabel(this);
    facts_->setObjectName(QStringLiteral("facts"));
    facts_->setTextFormat(Qt::RichText);
    facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts_->setWordWrap(true);

    reset_ = new QPushButton(QStringLiteral("&Reset"), this);
    reset_->setObjectName(QStringLiteral("reset"));
    reset_->setToolTip(QStringLiteral("Start every count and answer time afresh"));
    connect(reset_, &QPushButton::clicked, this, [this] {
        services_.link().health().reset();
        // Shows the result at once instead of at the next timer turn, up to 250 ms later.
        refresh();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(reset_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addWidget(facts_);
    layout->addLayout(buttons);
    resize(760, 520);
    // An owner whose frame starts at (100, 50) puts this window at (160, 160); without an owner no
    // position is set here.
    if (parent)
        move(parent->frameGeometry().topLeft() + offsetFromOwner);

    connect(&refresh_, &QTimer::timeout, this, [this] { refresh(); });
    refresh_.start(refreshIntervalMs);
    window_.addLayoutShortcuts();
    window_.addEscapeToClose();
    window_.enter();
    // Fills the window before its first timer turn. shownRevision_ starts at the largest 64-bit
    // value, so the first comparison differs for any ordinary revision and the rows are drawn.
    refresh();
}

void TLine::refresh()
{
    const LineHealth& health = services_.link().health();
    if (health.revision() != shownRevision_) {
        shownRevision_ = health.revision();
        showRows(lineRows(health));
    }
    // Stays outside the revision test because the facts come from the port and the settings, not
    // from the counters.
    showFacts();
}

void TLine::showRows(const std::vector<LineRow>& rows)
{
    // Rows that remain keep their items, so setCell() can compare against the old text.
    if (table_->rowCount() != static_cast<int>(rows.size()))
        table_->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < lineColumns.size(); ++column)
            setCell(*table_, static_cast<int>(row), static_cast<int>(column), rows[row].cells[column]);
}

void TLine::showFacts()
{
    QString text = QStringLiteral("<table>");
    for (const PortFact& fact : portFacts(services_.port(), services_.settings().serial))
        text += QStringLiteral("<tr><td><b>%1</b>&nbsp;&nbsp;</td><td>%2</td></tr>")
                    .arg(QString::fromStdString(fact.name).toHtmlEscaped(),
                         QString::fromStdString(fact.value).toHtmlEscaped());
    text += QStringLiteral("</table>");
    if (facts_->text() != text)
        facts_->setText(text);
}

void TLine::closeEvent(QCloseEvent* event)
{
    // Deletion on close is deferred, so a running timer could still call refresh() on a window
    // that is already closing.
    refresh_.stop();
    window_.closeGoesAhead();
    event->accept();
}

void openLineWindow(ShellServices& services, QWidget* parent)
{
    if (Screen* open = services.registry().at(Slot::Line)) {
        // Screen is not a QWidget, so the cast crosses to the window's other base class. If it
        // fails, the slot is still taken and no second window is opened.
        if (auto* window = dynamic_cast<QWidget*>(open)) {
            window->raise();
            window->activateWindow();
        }
        return;
    }
    (new TLine(services, parent))->show();
}

}  // namespace kvx
