// The data log dialog: "Seconds to log", a start/stop button and a close
// button over DataLog. The edit counts down while the log runs; the dialog
// closes itself when the time is up, and closing it ends the log (the log
// reports the samples written).
#pragma once

#include <QDialog>

#include "monitor/data_log.h"

class QLineEdit;
class QPushButton;

namespace kvx {

class ShellServices;

class TDatalog final : public QDialog {
public:
    static constexpr int idSeconds = 102;
    static constexpr int idStartStop = 318;
    static constexpr int idClose = 2;

    // `voltmeterGroups`: log the channel voltmeter's groups instead of the motion data groups.
    TDatalog(ShellServices& services, bool voltmeterGroups, QWidget* parent, DataLog::Clock clock = {});

    DataLog& log() { return log_; }
    QLineEdit* secondsEdit() const { return seconds_; }
    QPushButton* startStopButton() const { return startStop_; }
    QPushButton* closeButton() const { return close_; }

    // Button 318: stops a running log, else starts (or resumes) it with the edit's seconds.
    void startStop();

    // Every way of closing comes here; refused while a line is being written
    // (the close then follows that tick).
    void done(int result) override;

private:
    void logChanged();
    void showState();

    DataLog log_;
    QLineEdit* seconds_ = nullptr;
    QPushButton* startStop_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace kvx
