// The Application dialog (TSEKapp): the application settings of a valve
// controller as fourteen labelled lists, the labels of settings the chosen
// application does not use greyed, with the menu and buttons that read, load,
// store and keep them in controller files. The logic lives in ApplicationEditor.
#pragma once

#include <array>

#include "editors/application_editor.h"
#include "editors/sek_dialog.h"

class QComboBox;
class QLabel;

namespace kvx {

class FileChooser;
class ShellServices;

class TSEKapp final : public SekDialogWith<ApplicationEditor> {
public:
    // Enters Slot::Application. `chooser` and `print` replace the file dialogs
    // and the print dialog (tests).
    TSEKapp(ShellServices& shell, QWidget* parent, FileChooser* chooser = nullptr, PrintOpener print = {});

    QComboBox* list(int field) const { return lists_.at(static_cast<std::size_t>(field)); }
    QLabel* label(int field) const { return labels_.at(static_cast<std::size_t>(field)); }

private:
    void showContents() override;
    void saveFile(FileAction action) override;

    std::array<QLabel*, applicationFieldCount> labels_{};
    std::array<QComboBox*, applicationFieldCount> lists_{};
};

// Command 10011 on SEK: opens the Application dialog over `parent` unless it
// is open already or the setup has no parameters.
void openApplicationDialog(ShellServices& shell, QWidget* parent);

}  // namespace kvx
