#include "editors/application_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "discovery/connect_window.h"
#include "editors/controller_file_dialogs.h"
#include "editors/param_print_dialog.h"
#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

TSEKapp::TSEKapp(ShellServices& shell, QWidget* parent, FileChooser* chooser, PrintOpener printOpener)
    : CommandFrame(parent), shell_(shell), editor_(shell), window_(shell, *this, *this, Slot::Application),
      chooser_(chooser ? chooser : &qtFileChooser()), print_(printOpener ? std::move(printOpener) : runPrintParameters)
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setSekDialogCommands(*this);

    auto* form = new QWidget(this);
    auto* grid = new QGridLayout(form);
    grid->setHorizontalSpacing(12);
    const auto fields = applicationFields();
    for (std::size_t f = 0; f < fields.size(); ++f) {
        labels_[f] = new QLabel(latinText(std::string(fields[f].label)), form);
        labels_[f]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lists_[f] = new QComboBox(form);
        for (const ApplicationChoice& choice : fields[f].choices)
            lists_[f]->addItem(latinText(std::string(choice.text)));
        lists_[f]->setEnabled(editor_.listsEnabled());
        const int field = static_cast<int>(f);
        connect(lists_[f], &QComboBox::activated, this, [this, field](int choice) {
            editor_.choose(field, choice);
            afterChange();
        });
        grid->addWidget(labels_[f], static_cast<int>(f), 0);
        grid->addWidget(lists_[f], static_cast<int>(f), 1);
    }
    setCentralWidget(form);
    const QPoint origin = mainClientOrigin(parent);
    move(origin.x() + 30, origin.y() + 30);

    window_.enter();
    afterChange();
}

void TSEKapp::afterChange()
{
    setWindowTitle(latinText(editor_.caption()));
    const auto enabled = editor_.labelsEnabled();
    for (std::size_t f = 0; f < applicationFieldCount; ++f) {
        const QSignalBlocker quiet(lists_[f]);
        lists_[f]->setCurrentIndex(editor_.choice(static_cast<int>(f)));
        labels_[f]->setEnabled(enabled[f]);
    }
    showCommandStates(*this, sekDialogCommands(), [this](int command) { return editor_.enabled(command); });
}

// Save writes the pending values with this dialog's words in their first cells.
void TSEKapp::save(FileAction action)
{
    ControllerSession& s = shell_.session();
    std::vector<ValueCell> pending = editor_.valuesToSave();
    pending.swap(s.pendingValues);
    runFileAction(shell_, this, action, lastPath_, *chooser_);
    pending.swap(s.pendingValues);
}

void TSEKapp::dispatch(int command)
{
    if (!editor_.enabled(command))
        return;
    using namespace sekcmd;
    switch (command) {
    case exit: QWidget::close(); return;
    case open:
        if (runFileAction(shell_, this, FileAction::Open, lastPath_, *chooser_))
            editor_.fileOpened();
        break;
    case sekcmd::save: this->save(FileAction::Save); break;
    case saveAs: this->save(FileAction::SaveAs); break;
    case print: print_(shell_, this); return;
    case sekcmd::connect: openConnectWindow(shell_, parentWidget()); return;
    default: editor_.run(command); break;
    }
    afterChange();
}

bool TSEKapp::mayClose()
{
    if (!questionsAsked_) {
        questionsAsked_ = true;
        editor_.closing();
    }
    return true;
}

void TSEKapp::closeEvent(QCloseEvent* event)
{
    mayClose();
    event->accept();
    window_.leave();
}

void openApplicationDialog(ShellServices& shell, QWidget* parent)
{
    if (shell.session().paramCount <= 0 || shell.registry().isOpen(Slot::Application))
        return;
    auto* window = new TSEKapp(shell, parent);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
