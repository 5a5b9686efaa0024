// What the Application and Valve Code dialogs share: their menu (File,
// Device, Connect), the four buttons and the keys, a form of labelled rows,
// their place beside the main window, and Print through the parameter print
// dialog. Each dialog adds its rows and what they show.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "editors/editor_frame.h"

class QGridLayout;

namespace kvx {

class FileChooser;
class ShellServices;

class SekDialog : public EditorFrame {
public:
    // What Print opens over the dialog: the parameter print dialog unless replaced.
    using PrintOpener = std::function<void(ShellServices&, QWidget* owner)>;

    void dispatch(int command) override { dispatchDialog(command); }

protected:
    SekDialog(ShellServices& shell, QWidget* parent, Slot slot, FileChooser* chooser, PrintOpener print);

    // The form the rows go on, and its grid (12 pixels between the columns).
    QWidget* form() const { return form_; }
    QGridLayout& grid() const { return *grid_; }
    // Puts the dialog 30 to the right of and 30 below the main window's client
    // origin, takes the registry slot and shows the logic's state.
    void open();

private:
    const std::vector<int>& commands() const override { return sekDialogCommands(); }
    void printValues() override { print_(shell_, this); }

    PrintOpener print_;
    QWidget* form_ = nullptr;
    QGridLayout* grid_ = nullptr;
};

// A dialog with its logic, made once the frame exists (it may read the controller).
template <class Logic>
class SekDialogWith : public SekDialog {
public:
    Logic& logic() { return editor_; }

protected:
    SekDialogWith(ShellServices& shell, QWidget* parent, Slot slot, FileChooser* chooser, PrintOpener print)
        : SekDialog(shell, parent, slot, chooser, std::move(print)), editor_(shell)
    {
    }

    ControllerEditor& controllerEditor() override { return editor_; }

    Logic editor_;
};

}  // namespace kvx
