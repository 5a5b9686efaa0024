/*
 * Drives a ProgramUpload from the event loop: the first show starts a chain of single-shot timers,
 * and each step() sends or waits once, updates the gauge and sets the next timer. The chain ends
 * when the upload returns no pause, and the dialog then closes with the outcome.
 */
#include "memtools/program_upload_dialog.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <utility>

#include "link/host.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

namespace {

// 201 x 57 dialog units, with room for Cancel under the gauge.
constexpr int dialogWidth = 302;
constexpr int dialogHeight = 130;
const QRect gaugePlace(20, 20, 240, 34);

}  // namespace

TProgramUpload::TProgramUpload(ProgramUpload& upload, QWidget* parent)
    : QDialog(parent), upload_(upload)
{
    setWindowTitle(QString::fromLatin1(uploadCaption.data(), static_cast<qsizetype>(uploadCaption.size())));
    setModal(true);
    setFixedSize(dialogWidth, dialogHeight);
    gauge_ = new QProgressBar(this);
    gauge_->setGeometry(gaugePlace);
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    gauge_->setFormat("%v%");
    gauge_->setTextVisible(true);
    cancel_ = new QPushButton("Cancel", this);
    // right() is 20 + 240 - 1 = 259 and bottom() is 53, so the button starts at 179, 69 and ends
    // above the dialog's height of 130.
    cancel_->setGeometry(gaugePlace.right() - 80, gaugePlace.bottom() + 16, 80, 28);
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

void TProgramUpload::reject()
{
    // The upload ends between pieces; the step that sees it closes the dialog.
    upload_.cancel();
    cancel_->setEnabled(false);
}

void TProgramUpload::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once. A second chain of timers would send pieces before the
    // earlier ones were answered.
    if (!std::exchange(started_, true))
        QTimer::singleShot(0, this, [this] { step(); });
}

void TProgramUpload::step()
{
    const auto pause = upload_.step();
    if (gauge_->value() != upload_.percent())
        gauge_->setValue(upload_.percent());
    const QString format = upload_.xonOverdue() && pause
                               ? QStringLiteral("%v% ") + QString::fromUtf8(xoffWaitText.data(),
                                                                            static_cast<qsizetype>(xoffWaitText.size()))
                               : QStringLiteral("%v%");
    if (gauge_->format() != format)
        gauge_->setFormat(format);
    if (!pause) {
        // done() closes the dialog directly, whereas reject() here only asks for a cancel.
        done(upload_.outcome() == ProgramUpload::Outcome::Done ? Accepted : Rejected);
        return;
    }
    QTimer::singleShot(*pause, Qt::PreciseTimer, this, [this] { step(); });
}

void runProgramUpload(ShellServices& shell, QWidget* parent)
{
    // Held until the function returns, so it covers the file choice and the whole upload.
    const LineHold hold(shell.session());
    Host& host = shell.host();
    const auto file =
        host.chooseOpenFile(programSelectTitle, programFileFilter, shell.settings().workingDirectory.string());
    if (!file)
        return;
    ProgramUpload upload(shell.port(), host);
    if (!upload.load(*file))
        return;
    // The dialog keeps a reference to the upload, so the upload is declared first and outlives it.
    TProgramUpload dialog(upload, parent);
    dialog.exec();
}

}  // namespace kvx
