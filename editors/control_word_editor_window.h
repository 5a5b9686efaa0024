// The control word editor window: TConwordFrame (menu, toolbar, keys, status
// bar) around TConwordClient, which shows one row per control-word field: its
// name, a drop-down list of its choices with the pending one selected, and the
// text of the choice the controller holds (red where the two differ). The
// logic lives in ControlWordEditor.
#pragma once

#include <QAbstractScrollArea>

#include <functional>
#include <string>
#include <vector>

#include "editors/control_word_editor.h"
#include "editors/editor_frame.h"
#include "services/window_registry.h"
#include "ui/command_frame.h"
#include "ui/screen_window.h"

class QComboBox;
class QLabel;

namespace kvx {

class FileChooser;
class ShellServices;

class TConwordClient : public QAbstractScrollArea {
public:
    TConwordClient(ControlWordEditor& editor, const QFont& font, QWidget* parent);

    // Shows the editor's state again: the selections, the current texts, the scroll range.
    void sync();
    QComboBox* choiceList(int row) const { return lists_.at(static_cast<std::size_t>(row)); }
    int paints() const { return paints_; }
    // The user chose in a row's list (the frame refreshes its caption).
    std::function<void()> changed;
    // The right-button pop-up runs these commands.
    std::function<void(int command)> popupCommand;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int rowTop(int row) const { return row * (cell_.height + 12); }
    void placeLists();

    ControlWordEditor& editor_;
    CharCell cell_;
    std::vector<QComboBox*> lists_;
    int paints_ = 0;
};

class TConwordFrame : public CommandFrame, public Screen {
public:
    // What Print opens over the editor: the parameter print dialog unless replaced.
    using PrintOpener = std::function<void(ShellServices&, QWidget* owner)>;

    // Enters Slot::ControlWord. `chooser` and `print` replace the file dialogs
    // and the print dialog (tests).
    TConwordFrame(ShellServices& shell, QWidget* parent, FileChooser* chooser = nullptr, PrintOpener print = {});

    ControlWordEditor& logic() { return editor_; }
    TConwordClient& client() const { return *client_; }
    // The line shown above the rows when the setup defines no control word (else empty).
    QString noteText() const;

    void dispatch(int command) override;

    // Screen
    bool mayClose() override;
    void close() override { QWidget::close(); }
    void refreshTitle() override;
    ScreenRect geometry() const override { return window_.geometry(); }
    void setGeometry(const ScreenRect& rect) override { window_.setGeometry(rect); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateCommands();
    void afterChange();

    ShellServices& shell_;
    ControlWordEditor editor_;
    ScreenWindow window_;
    FileChooser* chooser_;
    PrintOpener print_;
    TConwordClient* client_ = nullptr;
    QLabel* note_ = nullptr;
    std::string lastPath_;
    bool questionsAsked_ = false;
};

// Command 10007 of the main window (and 10011 on SEJ, SZZ and BIR): opens the
// control word editor over `parent`; a beep when it is open already, nothing
// when the setup defines no control-word fields.
void openControlWordEditor(ShellServices& shell, QWidget* parent);

}  // namespace kvx
