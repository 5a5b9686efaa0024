// TCommissionLine: the modal "Commission Line" window of the File menu. The
// user opens a plan (or makes one from the stations on the line), starts the
// run and watches the table fill in row by row: station, identity found,
// result, detail. Cancel ends the run between two stations; the report is
// saved as CSV. While it runs the main window's polls are held off; the run
// talks through a session of its own over the main window's link, so the
// program's session keeps the controller it had, while its traffic shows in
// the wire trace and the Line window as the program's does.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>

#include "commission/commission_plan.h"
#include "commission/commission_runner.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kvx {

class FileChooser;
class Link;
class LineHold;
class ShellServices;
struct ControllerSession;

class TCommissionLine final : public QDialog {
public:
    static constexpr int stationColumn = 0;
    static constexpr int identityColumn = 1;
    static constexpr int resultColumn = 2;
    static constexpr int detailColumn = 3;

    // `chooser` replaces the file dialogs (tests).
    TCommissionLine(ShellServices& shell, QWidget* parent, FileChooser* chooser = nullptr);
    ~TCommissionLine() override;

    // Reads a plan and lists its stations; a refused plan is shown in a box.
    bool openPlan(const std::string& path);
    // Starts the run; the stations follow one per turn of the event loop.
    void start();
    // Ends a running run before the next station.
    void cancelRun();
    bool running() const { return runner_ != nullptr && !runner_->finished(); }
    // Runs what is left at once (tests).
    void runToEnd();

    QTableWidget& table() { return *table_; }
    QLabel& status() { return *status_; }
    QPushButton& startButton() { return *start_; }
    QPushButton& cancelButton() { return *cancel_; }
    QPushButton& saveReportButton() { return *saveReport_; }
    QPushButton& planFromLineButton() { return *planFromLine_; }
    QCheckBox& stopOnErrorBox() { return *stopOnError_; }
    std::span<const StationReport> reports() const;

    // The buttons' commands.
    void choosePlan();
    void saveReport();
    void writePlanFromLine();

    // Escape and the close box cancel a run first; once it has ended they close.
    void reject() override;

private:
    void listPlan();
    void showRow(std::size_t row, const StationReport& report);
    void runOne();
    void finishRun();
    void enableButtons();
    bool portOpen();
    void makeLine();

    ShellServices& shell_;
    FileChooser& chooser_;
    std::optional<CommissionPlan> plan_;
    // The run's own session, and a link to it beside the main window's.
    std::unique_ptr<ControllerSession> session_;
    std::unique_ptr<Link> link_;
    std::unique_ptr<CommissionRunner> runner_;
    std::unique_ptr<LineHold> hold_;
    bool scanning_ = false;
    bool cancelRequested_ = false;

    QLabel* planLabel_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    QCheckBox* stopOnError_ = nullptr;
    QPushButton* openPlan_ = nullptr;
    QPushButton* planFromLine_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* saveReport_ = nullptr;
    QPushButton* close_ = nullptr;
};

// File menu "Commission Line...": runs the window.
void runCommissionLine(ShellServices& shell, QWidget* parent);

}  // namespace kvx
