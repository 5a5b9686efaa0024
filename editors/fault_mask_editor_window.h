// The fault mask editor window: TMaskFrame (menu, toolbar, keys, status bar)
// around TMaskClient, which shows a row per fault (its name, a drop-down list
// of its choices, the choice the controller holds) and under it the rows of
// its parameter group (name, pending and current value, units; a heading is a
// label only), and edits the current parameter's pending value in place. The
// logic lives in FaultMaskEditor.
#pragma once

#include <map>

#include "editors/fault_mask_editor.h"
#include "editors/word_editor_window.h"

class QComboBox;
class QLineEdit;

namespace kvx {

class FileChooser;
class ShellServices;

class TMaskClient final : public EditorClient {
public:
    TMaskClient(FaultMaskEditor& editor, const QFont& font, QWidget* parent);

    // Shows the editor's state again and puts the focus on its current row.
    void sync() override;
    // The choice list of a fault row (nothing for other rows).
    QComboBox* choiceList(int row) const;
    QLineEdit* editBox() const { return edit_; }
    // The rectangles of a parameter row's pending box and of a row's current
    // box, in viewport coordinates.
    QRect pendingBox(int row) const;
    QRect currentBox(int row) const;

protected:
    void paintRows(QPainter& painter, int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int rowTop(int row) const { return row * (cell_.height + 12) + 10; }
    int rowAt(int y) const;
    void place() override;
    void focusCurrent();

    FaultMaskEditor& editor_;
    // The lists of the fault rows as last built; made again when the rows are.
    void makeLists();
    std::map<int, QComboBox*> lists_;  // by row
    int listsOfRows_ = -1;
    QLineEdit* edit_ = nullptr;
    int shownCurrent_ = -1;
};

class TMaskFrame final : public WordEditorWindow<FaultMaskEditor, TMaskClient> {
public:
    // Enters Slot::FaultMask. `chooser` and `print` replace the file dialogs
    // and the print dialog (tests).
    TMaskFrame(ShellServices& shell, QWidget* parent, FileChooser* chooser = nullptr, PrintOpener print = {});
};

// Command 10006 of the main window: opens the fault mask editor over
// `parent`; a beep when it is open already, nothing without F lines.
void openFaultMaskEditor(ShellServices& shell, QWidget* parent);

}  // namespace kvx
