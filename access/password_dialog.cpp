/*
 * Asks for the user password in a modal dialog and turns the entry into the shell's access level.
 * Whether Enter, a lost focus or closing ends the dialog, capture() moves the typed text into
 * captured_ once, and takeEntry() hands it to runPasswordCommand. That function evaluates the
 * entry, wipes it, and sets the level before it rebuilds the menu.
 */
#include "access/password_dialog.h"

#include <sodium.h>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "access/access_rules.h"
#include "link/delay.h"
#include "link/host.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "ui/qt_host.h"

namespace kvx {

namespace {
constexpr int entryControlId = 102;
constexpr unsigned pauseBeforeDialogMs = 250;

// The bytes must be overwritten before clear(), which sets the size to 0 and would leave nothing
// to wipe.
void wipe(std::string& text)
{
    if (!text.empty())
        sodium_memzero(text.data(), text.size());
    text.clear();
}
}  // namespace

TPassword::TPassword(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("User Password");
    keepCaptionWhole(*this);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Password", this));
    entry_ = new QLineEdit(this);
    entry_->setObjectName(QString::number(entryControlId));
    entry_->setEchoMode(QLineEdit::Password);
    entry_->installEventFilter(this);
    layout->addWidget(entry_);
    // Enter ends the dialog; the entry is taken as it ends.
    connect(entry_, &QLineEdit::returnPressed, this, &QDialog::accept);
}

TPassword::~TPassword()
{
    wipe(captured_);
}

std::string TPassword::takeEntry()
{
    std::string entry = std::move(captured_);
    captured_.clear();
    return entry;
}

void TPassword::capture()
{
    // The first call wins. The field is emptied below, so a second run, from done() after a lost
    // focus, would replace the entry with empty text.
    if (entered_)
        return;
    entered_ = true;
    const QByteArray bytes = entry_->text().toUtf8();
    captured_.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    entry_->clear();
}

bool TPassword::eventFilter(QObject* watched, QEvent* event)
{
    // Losing the focus takes the entry and ends the dialog.
    if (watched == entry_ && event->type() == QEvent::FocusOut && isVisible() && !entered_) {
        capture();
        QDialog::done(Accepted);
    }
    return QDialog::eventFilter(watched, event);
}

void TPassword::done(int result)
{
    // Comes before the base call, which hides the dialog and so may take the focus from the field;
    // entered_ then keeps eventFilter from ending it twice.
    capture();
    QDialog::done(result);
}

void runPasswordCommand(ShellServices& shell, QWidget* parent)
{
    shell.registry().closeLiveWindows();
    Host& host = shell.host();
    delayMs(host, pauseBeforeDialogMs);
    std::string entry;
    {
        TPassword dialog(parent);
        dialog.exec();
        entry = dialog.takeEntry();
    }
    host.beep();
    const security::PasswordVerdict verdict = security::evaluatePassword(entry, shell.session(), shell.settings());
    wipe(entry);
    if (!verdict.message.empty())
        host.ask(verdict.message, security::passwordCaption, Buttons::Ok, Icon::None);
    // The result of exec() is not used, so closing the dialog with an empty field also gives level
    // 0, even if the user had a higher level before.
    shell.setAccessLevel(verdict.level);
    shell.rebuildMenu();
}

}  // namespace kvx
