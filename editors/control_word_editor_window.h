// The control word editor window: TConwordFrame (menu, toolbar, keys, status
// bar) around TConwordClient, which shows one row per control-word field: its
// name, a drop-down list of its choices with the pending one selected, and the
// text of the choice the controller holds (red where the two differ). The
// logic lives in ControlWordEditor.
#pragma once

#include <vector>

#include "editors/control_word_editor.h"
#include "editors/word_editor_window.h"

class QComboBox;

namespace kvx {

class FileChooser;
class ShellServices;

class TConwordClient final : public EditorClient {
public:
    TConwordClient(ControlWordEditor& editor, const QFont& font, QWidget* parent);

    // Shows the editor's state again: the selections, the current texts, the scroll range.
    void sync() override;
    QComboBox* choiceList(int row) const { return lists_.at(static_cast<std::size_t>(row)); }

protected:
    void paintRows(QPainter& painter, int dx, int dy) override;

private:
    int rowTop(int row) const { return row * (cell_.height + 12); }
    void place() override;

    ControlWordEditor& editor_;
    // The lists of the rows as last built; made again when the rows are.
    void makeLists();
    std::vector<QComboBox*> lists_;
    int listsOfRows_ = -1;
};

class TConwordFrame final : public WordEditorWindow<ControlWordEditor, TConwordClient> {
public:
    // Enters Slot::ControlWord. `chooser` and `print` replace the file dialogs
    // and the print dialog (tests).
    TConwordFrame(ShellServices& shell, QWidget* parent, FileChooser* chooser = nullptr, PrintOpener print = {});
};

// Command 10007 of the main window (and 10011 on SEJ, SZZ and BIR): opens the
// control word editor over `parent`; a beep when it is open already, nothing
// when the setup defines no control-word fields.
void openControlWordEditor(ShellServices& shell, QWidget* parent);

}  // namespace kvx
