// The Application dialog (TSEKapp): the application settings of a valve
// controller as fourteen labelled lists, the labels of settings the chosen
// application does not use greyed, with the menu and buttons that read, load,
// store and keep them in controller files. The logic lives in ApplicationEditor.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "editors/application_editor.h"
#include "editors/editor_frame.h"

class QComboBox;
class QLabel;

namespace kvx {

class FileChooser;
class ShellServices;

class TSEKapp final : public EditorFrame {
public:
    using PrintOpener = std::function<void(ShellServices&, QWidget* owner)>;

    // Enters Slot::Application. `chooser` and `print` replace the file dialogs
    // and the print dialog (tests).
    TSEKapp(ShellServices& shell, QWidget* parent, FileChooser* chooser = nullptr, PrintOpener print = {});

    ApplicationEditor& logic() { return editor_; }
    QComboBox* list(int field) const { return lists_.at(static_cast<std::size_t>(field)); }
    QLabel* label(int field) const { return labels_.at(static_cast<std::size_t>(field)); }

    void dispatch(int command) override { dispatchDialog(command); }

private:
    ControllerEditor& controllerEditor() override { return editor_; }
    const std::vector<int>& commands() const override { return sekDialogCommands(); }
    void showContents() override;
    void printValues() override { print_(shell_, this); }
    void saveFile(FileAction action) override;

    ApplicationEditor editor_;
    PrintOpener print_;
    std::array<QLabel*, applicationFieldCount> labels_{};
    std::array<QComboBox*, applicationFieldCount> lists_{};
};

// Command 10011 on SEK: opens the Application dialog over `parent` unless it
// is open already or the setup has no parameters.
void openApplicationDialog(ShellServices& shell, QWidget* parent);

}  // namespace kvx
