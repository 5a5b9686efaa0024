/*
 * Assembles the window around a word editor's rows and routes their changes and pop-up commands
 * into the frame. The constructor makes menus, toolbar and keys; setRows() must come next, because
 * the note label and row client are null until then. open() comes last, once there is something to
 * show.
 */
#include "editors/word_editor_window.h"

#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "editors/editor_commands.h"
#include "editors/param_print_dialog.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

// Runs in the constructor's initializer list, so the font is ready when a derived window passes it
// to its client.
QFont screenFontOf(ShellServices& shell, QWidget* window)
{
    const HostSettings& settings = shell.settings();
    return screenFont(settings.screenFont.name, settings.screenFont.size, window);
}

}  // namespace

WordEditorFrame::WordEditorFrame(ShellServices& shell, QWidget* parent, Slot slot, FileChooser* chooser,
                                 PrintOpener printOpener, int gapBeforeCurrent)
    : EditorFrame(shell, parent, slot, chooser), screenFont_(screenFontOf(shell, this)),
      print_(printOpener ? std::move(printOpener) : runPrintParameters)
{
    setControllerEditorMenus(*this, true);
    setControllerEditorToolbar(*this, 24, 7 * 20, gapBeforeCurrent);
    window_.addLayoutShortcuts();
    addControllerKeys(*this);
    addAccelerator(QKeySequence(Qt::Key_Escape), editorcmd::exit);
}

void WordEditorFrame::setRows(EditorClient& client, const std::vector<std::string>& notes)
{
    rows_ = &client;
    note_ = noteLabel(notes, this);
    setContents(note_, rows_);
    rows_->changed = [this] { afterChange(); };
    rows_->popupCommand = [this](int command) { dispatch(command); };
}

void WordEditorFrame::open(QPoint offset, QSize size)
{
    // The offset counts from the parent's client origin, so the parent has to be the main window.
    move(mainClientOrigin(parentWidget()) + offset);
    resize(size);
    window_.enter();
    afterChange();
}

int WordEditorFrame::chromeHeight() const
{
    // Size hints give the heights before the window has been laid out.
    return menuBar()->sizeHint().height() + toolbar()->sizeHint().height() + statusBar()->sizeHint().height();
}

QString WordEditorFrame::noteText() const
{
    return note_->text();
}

}  // namespace kvx
