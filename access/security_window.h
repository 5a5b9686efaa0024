// The Screen Security window (TSecurityFrame): the open and edit level of
// every screen the controller type shows, Save Changes, and the Change Level
// Passwords dialog (TPasswordChange). Both rewrite the project's setup file.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "services/window_registry.h"
#include "ui/command_frame.h"
#include "ui/screen_window.h"

class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QShowEvent;

namespace kvx {

class Host;
class ShellServices;
struct ControllerSession;

// The window's own command numbers.
inline constexpr int cmdSecuritySave = 140;
inline constexpr int cmdSecurityChangePasswords = 141;
inline constexpr int cmdSecurityExit = 101;

// Told to the user when the setup file could not be rewritten.
inline constexpr const char* setupNotSavedText =
    "The setup file could not be written, so the change was not saved. It holds until the setup is read again.";

class TPasswordChange : public QDialog {
public:
    // `save` rewrites the setup file after a password changed; false when that failed.
    TPasswordChange(ControllerSession& session, Host& host, std::function<bool()> save, QWidget* parent = nullptr);

    // Edits 101 and 103 (level 1), 104 and 105 (level 2).
    QLineEdit* newPasswordEdit(int level) const { return level == 1 ? new1_ : new2_; }
    QLineEdit* confirmationEdit(int level) const { return level == 1 ? confirm1_ : confirm2_; }
    // Buttons 1 and 102.
    void changePassword(int level);

private:
    ControllerSession& session_;
    Host& host_;
    std::function<bool()> save_;
    QLineEdit* new1_ = nullptr;
    QLineEdit* confirm1_ = nullptr;
    QLineEdit* new2_ = nullptr;
    QLineEdit* confirm2_ = nullptr;
};

class TSecurityFrame : public CommandFrame, public Screen {
public:
    // Enters the security slot of the registry.
    TSecurityFrame(ShellServices& shell, QWidget* parent);

    void dispatch(int command) override;
    void close() override { QWidget::close(); }
    bool mayCloseForAnotherController() override { return askClosing(true); }

    const std::vector<int>& screens() const { return screens_; }
    // Row k's combo boxes: open level (column "Read Only") and edit level ("Read/Write").
    QComboBox* openLevelBox(std::size_t row) const { return openBoxes_.at(row); }
    QComboBox* editLevelBox(std::size_t row) const { return editBoxes_.at(row); }
    bool modified() const { return modified_; }
    // The text at the top of the panel while the mouse is over a toolbar button.
    QString hoverText() const;

    // Command 140: stores the selections, rewrites the setup file, rebuilds the menu.
    void saveChanges();

    // The column headings on the toolbar.
    QLabel* readOnlyHeading() const { return readOnlyHeading_; }
    QLabel* readWriteHeading() const { return readWriteHeading_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    // Puts the headings above the columns of combo boxes as they are laid out.
    void alignHeadings();
    bool rewriteSetup();
    // The question about unsaved changes, over this window; Yes saves them.
    // False when it was cancelled (offered with `cancellable`).
    bool askClosing(bool cancellable);

    ShellServices& shell_;
    ScreenWindow window_;
    std::vector<int> screens_;
    std::vector<QComboBox*> openBoxes_;
    std::vector<QComboBox*> editBoxes_;
    QLabel* hoverLabel_ = nullptr;
    QWidget* headings_ = nullptr;
    QLabel* readOnlyHeading_ = nullptr;
    QLabel* readWriteHeading_ = nullptr;
    bool modified_ = false;
};

// Command 110: beeps when the window is open; otherwise closes the editors
// (and live windows) and opens the window over `parent`.
void openSecurityWindow(ShellServices& shell, QWidget* parent);

}  // namespace kvx
