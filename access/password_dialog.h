// TPassword, the "User Password" dialog, and the Password command (105) of
// the main window: close the live windows, ask for the entry, set the access
// level it gives and rebuild the menu for it.
#pragma once

#include <QDialog>

class QLineEdit;

namespace kvx {

class ShellServices;

class TPassword : public QDialog {
public:
    explicit TPassword(QWidget* parent = nullptr);
    ~TPassword() override;

    // The hidden entry field (control 102).
    QLineEdit* entryField() const { return entry_; }
    // The entry as typed when the field lost the focus or the dialog ended,
    // taken once; the field is cleared then.
    bool entered() const { return entered_; }
    std::string takeEntry();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void capture();

    QLineEdit* entry_ = nullptr;
    std::string captured_;
    bool entered_ = false;
};

// The Password command: closeLiveWindows, a pause of 250 ms, the dialog, then
// the level its entry gives (with the entry's message) and rebuildMenu.
void runPasswordCommand(ShellServices& shell, QWidget* parent);

}  // namespace kvx
