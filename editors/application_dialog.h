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
#include "services/window_registry.h"
#include "ui/command_frame.h"
#include "ui/screen_window.h"

class QComboBox;
class QLabel;

namespace kvx {

class FileChooser;
class ShellServices;

class TSEKapp : public CommandFrame, public Screen {
public:
    using PrintOpener = std::function<void(ShellServices&, QWidget* owner)>;

    // Enters Slot::Application. `chooser` and `print` replace the file dialogs
    // and the print dialog (tests).
    TSEKapp(ShellServices& shell, QWidget* parent, FileChooser* chooser = nullptr, PrintOpener print = {});

    ApplicationEditor& logic() { return editor_; }
    QComboBox* list(int field) const { return lists_.at(static_cast<std::size_t>(field)); }
    QLabel* label(int field) const { return labels_.at(static_cast<std::size_t>(field)); }

    void dispatch(int command) override;

    bool mayClose() override;
    void close() override { QWidget::close(); }
    void refreshTitle() override { afterChange(); }
    ScreenRect geometry() const override { return window_.geometry(); }
    void setGeometry(const ScreenRect& rect) override { window_.setGeometry(rect); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void afterChange();
    void save(FileAction action);

    ShellServices& shell_;
    ApplicationEditor editor_;
    ScreenWindow window_;
    FileChooser* chooser_;
    PrintOpener print_;
    std::array<QLabel*, applicationFieldCount> labels_{};
    std::array<QComboBox*, applicationFieldCount> lists_{};
    std::string lastPath_;
    bool questionsAsked_ = false;
};

// Command 10011 on SEK: opens the Application dialog over `parent` unless it
// is open already or the setup has no parameters.
void openApplicationDialog(ShellServices& shell, QWidget* parent);

}  // namespace kvx
