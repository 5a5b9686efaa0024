/*
 * Gives derived dialogs an empty form to fill, and puts it on screen in open().
 */
#include "editors/sek_dialog.h"

#include <QGridLayout>

#include "editors/param_print_dialog.h"

namespace kvx {

SekDialog::SekDialog(ShellServices& shell, QWidget* parent, Slot slot, FileChooser* chooser, PrintOpener printOpener)
    : EditorFrame(shell, parent, slot, chooser), print_(printOpener ? std::move(printOpener) : runPrintParameters)
{
    setSekDialogCommands(*this);
    form_ = new QWidget(this);
    // Building the grid on form_ makes it that widget's layout, so form_ owns it.
    grid_ = new QGridLayout(form_);
    grid_->setHorizontalSpacing(12);
}

void SekDialog::open()
{
    setCentralWidget(form_);
    move(mainClientOrigin(parentWidget()) + QPoint(30, 30));
    window_.enter();
    afterChange();
}

}  // namespace kvx
