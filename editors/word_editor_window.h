// What the control word and fault mask windows share: the File and Device
// menus (with "&Generate Hex", always greyed), the toolbar with its column
// headings, F2, F3, F7, Esc and the layout keys, the screen font, the lines of
// notes above the rows, the scrolling client of rows, and Print through the
// parameter print dialog. Each window adds its size and place and its rows.
#pragma once

#include <QFont>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editors/editor_frame.h"

class QLabel;

namespace kvx {

class FileChooser;
class ShellServices;

class WordEditorFrame : public EditorFrame {
public:
    // What Print opens over the editor: the parameter print dialog unless replaced.
    using PrintOpener = std::function<void(ShellServices&, QWidget* owner)>;

    // The lines shown above the rows (empty without any).
    QString noteText() const;

protected:
    // `gapBeforeCurrent`: the pixels between the toolbar's "Pending" and "Current".
    WordEditorFrame(ShellServices& shell, QWidget* parent, Slot slot, FileChooser* chooser, PrintOpener print,
                    int gapBeforeCurrent);

    // The note lines above `client`; the commands of its pop-up run here.
    void setRows(EditorClient& client, const std::vector<std::string>& notes);
    // Puts the frame at `offset` from the main window's client origin with
    // `size`, takes the registry slot and shows the logic's state.
    void open(QPoint offset, QSize size);
    // The menu bar, toolbar and status bar together.
    int chromeHeight() const;

    const QFont screenFont_;

private:
    const std::vector<int>& commands() const override { return controllerEditorCommands(); }
    void showContents() override { rows_->sync(); }
    void printValues() override { print_(shell_, this); }

    PrintOpener print_;
    EditorClient* rows_ = nullptr;
    QLabel* note_ = nullptr;
};

// The window of one word editor: its logic, made once the frame exists (it
// reads the controller), and its client of rows.
template <class Logic, class Client>
class WordEditorWindow : public WordEditorFrame {
public:
    Logic& logic() { return editor_; }
    Client& client() const { return *client_; }

protected:
    WordEditorWindow(ShellServices& shell, QWidget* parent, Slot slot, FileChooser* chooser, PrintOpener print,
                     int gapBeforeCurrent)
        : WordEditorFrame(shell, parent, slot, chooser, std::move(print), gapBeforeCurrent), editor_(shell),
          client_(new Client(editor_, screenFont_, this))
    {
        setRows(*client_, editor_.notes());
    }

private:
    ControllerEditor& controllerEditor() override { return editor_; }

    Logic editor_;
    Client* client_;
};

}  // namespace kvx
