/*
 * Runs a plan from a modal window and shows the outcome of each station in a table. A run gets a
 * link and session apart from the main ones and a hold on the main session; runOne then does one
 * station per turn of the event loop, until finishRun releases the hold and tells the shell which
 * stations were written. Making a plan from the line asks the stations in a loop of its own over a
 * link and session made the same way. Cancel only sets a flag, which both look at between
 * stations.
 */
#include "commission/commission_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "commission/commission_report.h"
#include "editors/controller_file_dialogs.h"
#include "editors/editor_commands.h"
#include "link/host.h"
#include "link/identify.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "setup/text_file.h"

namespace kvx {

namespace {

constexpr std::string_view caption = "Commission Line";
constexpr std::string_view planFilter = "Plan Files (CSV)|*.csv|";
constexpr std::string_view reportFilter = "Report Files (CSV)|*.csv|";

// Step texts hold characters outside ASCII, as in "identifying…", so the bytes are read as UTF-8.
QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void tell(ShellServices& shell, const std::string& text, Icon icon = Icon::Warning)
{
    shell.host().ask(text, caption, Buttons::Ok, icon);
}

}  // namespace

TCommissionLine::TCommissionLine(ShellServices& shell, QWidget* parent, FileChooser* chooser)
    : QDialog(parent), shell_(shell), chooser_(chooser ? *chooser : qtFileChooser())
{
    setWindowTitle(qt(caption));
    setModal(true);
    resize(760, 420);

    planLabel_ = new QLabel("No plan opened.", this);
    openPlan_ = new QPushButton("&Open Plan...", this);
    planFromLine_ = new QPushButton("Plan from &Line...", this);
    auto* top = new QHBoxLayout;
    top->addWidget(planLabel_, 1);
    top->addWidget(openPlan_);
    top->addWidget(planFromLine_);

    table_ = new QTableWidget(0, 4, this);
    table_->setHorizontalHeaderLabels({"Station", "Identity found", "Result", "Detail"});
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setSectionResizeMode(stationColumn, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(identityColumn, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(resultColumn, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);

    status_ = new QLabel(this);
    stopOnError_ = new QCheckBox("&Stop at the first failure", this);
    start_ = new QPushButton("S&tart", this);
    cancel_ = new QPushButton("Cancel", this);
    saveReport_ = new QPushButton("Save &Report...", this);
    close_ = new QPushButton("Close", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(stopOnError_);
    buttons->addStretch(1);
    for (QPushButton* button : {start_, cancel_, saveReport_, close_})
        buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    layout->addLayout(buttons);

    connect(openPlan_, &QPushButton::clicked, this, [this] { choosePlan(); });
    connect(planFromLine_, &QPushButton::clicked, this, [this] { writePlanFromLine(); });
    connect(start_, &QPushButton::clicked, this, [this] { start(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelRun(); });
    connect(saveReport_, &QPushButton::clicked, this, [this] { saveReport(); });
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
    // Comes last because it touches every button made above.
    enableButtons();
}

TCommissionLine::~TCommissionLine() = default;

// The span points into the runner, so it holds only until another plan is opened or a new run is
// started.
std::span<const StationReport> TCommissionLine::reports() const
{
    return runner_ ? runner_->reports() : std::span<const StationReport>{};
}

bool TCommissionLine::openPlan(const std::string& path)
{
    if (running() || scanning_)
        return false;
    PlanRead read = readPlan(path);
    // A refused plan leaves the earlier plan, its table and its report as they were.
    if (!read.plan) {
        tell(shell_, read.error);
        return false;
    }
    // The runner keeps a reference to the plan held here, so it has to go before the plan is
    // replaced.
    runner_.reset();
    plan_ = std::move(read.plan);
    planLabel_->setText(qt(plan_->file.string()) + QString(" (%1 stations)").arg(plan_->stations.size()));
    listPlan();
    status_->clear();
    enableButtons();
    return true;
}

void TCommissionLine::choosePlan()
{
    if (running() || scanning_)
        return;
    if (const auto path = chooser_.openFile(this, "Open Plan", std::string(planFilter),
                                            shell_.settings().workingDirectory.string()))
        openPlan(*path);
}

void TCommissionLine::listPlan()
{
    table_->setRowCount(static_cast<int>(plan_->stations.size()));
    for (std::size_t row = 0; row < plan_->stations.size(); ++row) {
        const PlanStation& planned = plan_->stations[row];
        // Until a station has run, its detail column shows the file planned for it.
        StationReport waiting{planned.station, StationResult::NotRun, planned.file, {}, {}, 0, false, {}};
        showRow(row, waiting);
        // "not-run" would read as an outcome before the run has begun, so the cell is emptied;
        // showRow has just made sure that the item exists.
        table_->item(static_cast<int>(row), resultColumn)->setText({});
    }
}

void TCommissionLine::showRow(std::size_t row, const StationReport& report)
{
    const auto set = [&](int column, const QString& text) {
        auto* item = table_->item(static_cast<int>(row), column);
        if (!item) {
            item = new QTableWidgetItem;
            table_->setItem(static_cast<int>(row), column, item);
        }
        item->setText(text);
    };
    set(stationColumn, QString(QChar(report.station)));
    set(identityColumn, qt(foundIdentityText(report)));
    set(resultColumn, qt(resultName(report.result)));
    set(detailColumn, qt(report.detail));
    // Stations not run are not shown as failures. The table items are reused by later runs, so the
    // normal colour has to be set again when a station no longer fails.
    const bool failed = report.result != StationResult::Ok && report.result != StationResult::NotRun;
    table_->item(static_cast<int>(row), resultColumn)->setForeground(failed ? QColor(Qt::red) : palette().text().color());
}

bool TCommissionLine::portOpen()
{
    if (shell_.port().isOpen())
        return true;
    tell(shell_, "The serial port is not open: set it up under Setup, Communications.");
    return false;
}

void TCommissionLine::makeLine()
{
    // The link is built on the new session's identity, so the session has to be made first.
    session_ = std::make_unique<ControllerSession>();
    link_ = std::make_unique<Link>(shell_.link(), session_->identity);
}

void TCommissionLine::start()
{
    // The port is asked about last, because that check shows a message when it fails.
    if (!plan_ || running() || scanning_ || !portOpen())
        return;
    makeLine();
    hold_ = std::make_unique<LineHold>(shell_.session());
    cancelRequested_ = false;
    runner_ = std::make_unique<CommissionRunner>(
        *plan_, CommissionLine{*link_, *session_, shell_.settings(), shell_.host()}, stopOnError_->isChecked(),
        [this](std::size_t position, std::size_t total, char station, std::string_view step) {
            // The runner counts positions from 0, so the first of twelve stations shows as
            // "[1/12]". The step text is added after the placeholders are filled, so a percent
            // sign in it stays as it is.
            status_->setText(QString("[%1/%2] %3: ").arg(position + 1).arg(total).arg(QChar(station)) + qt(step));
        });
    listPlan();
    enableButtons();
    // The first station waits for the event loop, so that the listed plan and the buttons can be
    // drawn before the line is used.
    QTimer::singleShot(0, this, [this] { runOne(); });
}

void TCommissionLine::runOne()
{
    // A turn may still be queued when the run is over: runToEnd calls this directly, while each
    // call that leaves stations to run also queues another.
    if (!runner_ || runner_->finished())
        return;
    if (cancelRequested_) {
        runner_->stop("cancelled");
    } else {
        // runNext returns a reference into the runner's own list, so the distance from the start
        // of that list is the row.
        const std::size_t row = static_cast<std::size_t>(std::distance(runner_->reports().data(), &runner_->runNext()));
        showRow(row, runner_->reports()[row]);
    }
    if (runner_->finished()) {
        finishRun();
        return;
    }
    QTimer::singleShot(0, this, [this] { runOne(); });
}

void TCommissionLine::runToEnd()
{
    while (running())
        runOne();
}

void TCommissionLine::cancelRun()
{
    // The station being worked on is still finished; the flag counts from the next one on. The
    // button stays off until enableButtons runs again.
    cancelRequested_ = true;
    cancel_->setEnabled(false);
}

void TCommissionLine::finishRun()
{
    // Stopping changes the details of stations for which runOne showed no row, so all rows are
    // written once more.
    const auto all = runner_->reports();
    for (std::size_t row = 0; row < all.size(); ++row)
        showRow(row, all[row]);
    const auto ok = std::count_if(all.begin(), all.end(), [](const StationReport& r) { return r.result == StationResult::Ok; });
    status_->setText(QString("%1 of %2 stations ok.").arg(ok).arg(all.size()) +
                     (cancelRequested_ ? " Cancelled." : ""));
    hold_.reset();
    // One character per station, such as "13A", failed stations included when their load had
    // started.
    std::string written;
    for (const StationReport& report : all)
        if (mayHaveWritten(report))
            written += report.station;
    followWrittenStations(shell_, written);
    // The user's names for the controllers found may have grown, and the
    // program's own controller may hold other values now.
    shell_.refreshTitle();
    enableButtons();
}

void TCommissionLine::saveReport()
{
    if (!runner_ || running())
        return;
    // For plan.csv the suggested name is plan-report.csv in the same folder. A runner is only made
    // from an open plan, so plan_ is set here.
    const auto path = chooser_.saveFile(this, "Save Report", std::string(reportFilter),
                                        (plan_->file.parent_path() / (plan_->file.stem().string() + "-report.csv")).string());
    if (!path)
        return;
    if (std::string error; !writeReport(*path, runner_->reports(), error))
        tell(shell_, "The report cannot be written: " + error);
}

void TCommissionLine::writePlanFromLine()
{
    if (running() || scanning_ || !portOpen())
        return;
    scanning_ = true;
    cancelRequested_ = false;
    enableButtons();
    makeLine();
    std::vector<DeviceIdentity> found;
    {
        // The hold ends with this block, before any box or file dialog opens.
        const LineHold hold(shell_.session());
        const std::string_view stations = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        for (std::size_t i = 0; i < stations.size() && !cancelRequested_; ++i) {
            status_->setText(QString("Asking station %1 (%2 found)...").arg(QChar(stations[i])).arg(found.size()));
            // Lets a click on Cancel arrive during the loop. The station just named in the status
            // is still asked, and the loop ends before the next.
            shell_.host().processEvents();
            DeviceIdentity record;
            if (identifyController(*link_, stations[i], record) == LinkError::None)
                found.push_back(record);
        }
    }
    scanning_ = false;
    const bool cancelled = std::exchange(cancelRequested_, false);
    status_->setText(cancelled ? "Cancelled." : QString("%1 stations answered.").arg(found.size()));
    enableButtons();
    // A cancelled scan is dropped whole, even if stations had answered.
    if (cancelled)
        return;
    if (found.empty()) {
        tell(shell_, "No controller answered.", Icon::Information);
        return;
    }
    const auto path = chooser_.saveFile(this, "Save Plan", std::string(planFilter),
                                        (shell_.settings().workingDirectory / "plan.csv").string());
    if (!path)
        return;
    if (std::string error; !replaceFile(*path, planFromIdentities(found), &error)) {
        tell(shell_, "The plan cannot be written: " + error);
        return;
    }
    tell(shell_, "The plan lists every station that answered. Fill in the file column of each, then open the plan.",
         Icon::Information);
}

void TCommissionLine::enableButtons()
{
    const bool busy = running() || scanning_;
    openPlan_->setEnabled(!busy);
    planFromLine_->setEnabled(!busy);
    stopOnError_->setEnabled(!busy);
    start_->setEnabled(!busy && plan_.has_value());
    cancel_->setEnabled(busy);
    // The report can be saved from the end of a run until another plan is opened or a new run is
    // started.
    saveReport_->setEnabled(!busy && runner_ != nullptr);
    close_->setEnabled(!busy);
}

void TCommissionLine::reject()
{
    // Qt also comes here for Escape and the window's close button. While the line is in use they
    // only ask for a cancel, and the window stays open until it is closed again.
    if (running() || scanning_) {
        cancelRun();
        return;
    }
    QDialog::reject();
}

void runCommissionLine(ShellServices& shell, QWidget* parent)
{
    TCommissionLine window(shell, parent);
    window.exec();
}

}  // namespace kvx
