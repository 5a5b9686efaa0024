/*
 * Puts an edit and two buttons over a DataLog, which does the logging. The start/stop button hands
 * the edit's seconds to the log, and the log answers through its changed callback, which refreshes
 * the edit and the button's caption. Closing asks the log first: done() closes the log and leaves
 * the dialog open as long as the log has not finished.
 */
#include "monitor/data_log_dialog.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvx {

TDatalog::TDatalog(ShellServices& services, bool voltmeterGroups, QWidget* parent, DataLog::Clock clock)
    : QDialog(parent), log_(services, voltmeterGroups, std::move(clock))
{
    setWindowTitle(QStringLiteral("Data Log"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Seconds to log"), this));
    seconds_ = new QLineEdit(QString::number(log_.seconds()), this);
    seconds_->setMaxLength(4);
    seconds_->setValidator(new QIntValidator(0, 9999, seconds_));
    layout->addWidget(seconds_);
    auto* buttons = new QHBoxLayout;
    startStop_ = new QPushButton(this);
    startStop_->setDefault(true);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setAutoDefault(false);
    buttons->addWidget(startStop_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(startStop_, &QPushButton::clicked, this, [this] { startStop(); });
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });

    log_.changed = [this] { logChanged(); };
    showState();
    seconds_->setFocus();
    seconds_->selectAll();
}

void TDatalog::startStop()
{
    bool ok = false;
    const int seconds = seconds_->text().toInt(&ok);
    // Text that is not a number, such as an empty edit, goes to the log as 0 seconds.
    log_.startStop(ok ? seconds : 0);
    showState();
}

void TDatalog::showState()
{
    startStop_->setText(log_.running() ? QStringLiteral("&Stop") : QStringLiteral("&Start"));
}

void TDatalog::logChanged()
{
    seconds_->setText(QString::number(log_.seconds()));
    showState();
    // Time up, or a close that waited for a line: close once the tick is over.
    if (log_.finished()) {
        // The callback may come from inside the log's own tick, so the close is queued instead of
        // run here. The QPointer covers a dialog that is deleted before the queued call is
        // reached.
        QPointer<TDatalog> self(this);
        QMetaObject::invokeMethod(this, [self] { if (self) self->reject(); },
                                  Qt::QueuedConnection);
    }
}

void TDatalog::done(int result)
{
    log_.close();
    if (!log_.finished())
        return;  // a line is being written; the log closes after it
    QDialog::done(result);
}

}  // namespace kvx
