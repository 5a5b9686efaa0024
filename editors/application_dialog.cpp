/*
 * Builds one label and one drop-down list per entry of applicationFields(); the entry's position
 * serves as grid row, array index and field number alike. A pick goes to editor_.choose, and
 * showContents copies the editor's words back into the lists and greys the labels. The words stay
 * in the editor until Load or Save, so saveFile lends them to the session while the file is
 * written.
 */
#include "editors/application_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

TSEKapp::TSEKapp(ShellServices& shell, QWidget* parent, FileChooser* chooser, PrintOpener print)
    : SekDialogWith(shell, parent, Slot::Application, chooser, std::move(print))
{
    const auto fields = applicationFields();
    for (std::size_t f = 0; f < fields.size(); ++f) {
        labels_[f] = new QLabel(latinText(std::string(fields[f].label)), form());
        labels_[f]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lists_[f] = new QComboBox(form());
        for (const ApplicationChoice& choice : fields[f].choices)
            lists_[f]->addItem(latinText(std::string(choice.text)));
        lists_[f]->setEnabled(editor_.listsEnabled());
        const int field = static_cast<int>(f);
        // activated comes from the user's picks alone, not from setCurrentIndex, so filling the
        // lists marks nothing as edited.
        connect(lists_[f], &QComboBox::activated, this, [this, field](int choice) {
            editor_.choose(field, choice);
            afterChange();
        });
        grid().addWidget(labels_[f], static_cast<int>(f), 0);
        grid().addWidget(lists_[f], static_cast<int>(f), 1);
    }
    open();
}

void TSEKapp::showContents()
{
    const auto enabled = editor_.labelsEnabled();
    for (std::size_t f = 0; f < applicationFieldCount; ++f) {
        const QSignalBlocker quiet(lists_[f]);
        lists_[f]->setCurrentIndex(editor_.choice(static_cast<int>(f)));
        labels_[f]->setEnabled(enabled[f]);
    }
}

// Save writes the pending values with this dialog's words in their first cells.
void TSEKapp::saveFile(FileAction action)
{
    ControllerSession& s = shell_.session();
    std::vector<ValueCell> pending = editor_.valuesToSave();
    // The session's own pending values wait in the local vector during the write, and the second
    // swap brings them back.
    pending.swap(s.pendingValues);
    fileAction(action);
    pending.swap(s.pendingValues);
}

void openApplicationDialog(ShellServices& shell, QWidget* parent)
{
    if (shell.session().paramCount > 0)
        showEditorWindow(shell, Slot::Application, false, [&] { return new TSEKapp(shell, parent); });
}

}  // namespace kvx
