// The velocity and pressure table windows: TSEJTableFrame (menu, toolbar,
// heading bar, keys, status bar with the current box's limits) around
// TSEJTableClient, which shows one row per step ("Step n", the pending values
// of both columns, the current values beside them) and edits the current
// pending box in place. The logic lives in StepTableEditor.
#pragma once

#include <functional>
#include <string>

#include "editors/editor_frame.h"
#include "editors/step_table_editor.h"

class QLabel;
class QLineEdit;

namespace kvx {

class FileChooser;
class ShellServices;

class TSEJTableClient final : public EditorClient {
public:
    TSEJTableClient(StepTableEditor& editor, const QFont& font, QWidget* parent);

    // Shows the editor's state again: the edit box, the scroll range and the rows.
    void sync() override;
    QLineEdit* editBox() const { return edit_; }
    int rowHeight() const { return cell_.height + 5; }
    // A pending box in viewport coordinates.
    QRect pendingBox(int step, int column) const;

protected:
    void paintRows(QPainter& painter, int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place() override;

    StepTableEditor& editor_;
    QLineEdit* edit_ = nullptr;
    int shownPosition_ = -1;
};

class TSEJTableFrame final : public EditorFrame {
public:
    // What Print opens over the window: the print dialog printing this table unless replaced.
    using PrintOpener = std::function<void(ShellServices&, QWidget* owner, StepTable table)>;

    // Enters Slot::VelocityTable or Slot::PressureTable. `chooser` and `print`
    // replace the file dialogs and the print dialog (tests).
    TSEJTableFrame(ShellServices& shell, QWidget* parent, StepTable table, FileChooser* chooser = nullptr,
                   PrintOpener print = {});

    StepTableEditor& logic() { return editor_; }
    TSEJTableClient& client() const { return *client_; }
    QString statusText() const;
    QString headingText() const;

private:
    ControllerEditor& controllerEditor() override { return editor_; }
    const std::vector<int>& commands() const override { return tableEditorCommands(); }
    void showContents() override;
    void printValues() override { print_(shell_, this, editor_.table()); }

    StepTableEditor editor_;
    PrintOpener print_;
    TSEJTableClient* client_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* status_ = nullptr;
};

// Commands 10013 (velocity) and 10014 (pressure) of the main window: opens the
// table's window over `parent`; a beep when it is open already, nothing when
// no setup is loaded or it holds no such table.
void openStepTable(ShellServices& shell, QWidget* parent, StepTable table);

}  // namespace kvx
