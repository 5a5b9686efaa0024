// The Valve Code dialog (TSEKCode): the controller's valve code library as an
// editable list of codes, the valve values the chosen code brings (overlap,
// gamma correction, output scale, symmetry, mode, solenoid, LVDT and loop),
// each pending beside current, with the menu and buttons that read, load,
// store and keep them in controller files. The logic lives in ValveCodeEditor.
#pragma once

#include <array>

#include "editors/sek_dialog.h"
#include "editors/valve_code_editor.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace kvx {

class FileChooser;
class ShellServices;

class TSEKCode final : public SekDialogWith<ValveCodeEditor> {
public:
    // Enters Slot::ValveCode; reads the library when online. `chooser` and
    // `print` replace the file dialogs and the print dialog (tests).
    TSEKCode(ShellServices& shell, QWidget* parent, FileChooser* chooser = nullptr, PrintOpener print = {});
    ~TSEKCode() override;

    QComboBox* codeList() const { return codeList_; }
    QLineEdit* currentCode() const { return currentCode_; }
    QLineEdit* pendingNumber(int k) const { return pendingNumbers_.at(static_cast<std::size_t>(k)); }
    QLineEdit* currentNumber(int k) const { return currentNumbers_.at(static_cast<std::size_t>(k)); }
    QComboBox* bitsList(ValveBits field) const { return bitLists_.at(static_cast<std::size_t>(field)); }
    QLineEdit* currentBits(ValveBits field) const { return currentBits_.at(static_cast<std::size_t>(field)); }
    QLabel* loopLabel() const { return loopLabel_; }

    void dispatch(int command) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContents() override;
    void takeScreen() override;
    void codeTyped();

    QComboBox* codeList_ = nullptr;
    QLineEdit* currentCode_ = nullptr;
    std::array<QLineEdit*, 4> pendingNumbers_{};
    std::array<QLineEdit*, 4> currentNumbers_{};
    std::array<QComboBox*, 4> bitLists_{};
    std::array<QLineEdit*, 4> currentBits_{};
    QLabel* loopLabel_ = nullptr;
    bool droppingTyped_ = false;  // while Read runs
};

// Command 10012: opens the Valve Code dialog over `parent` unless it is open
// already or the setup has no parameters.
void openValveCodeDialog(ShellServices& shell, QWidget* parent);

}  // namespace kvx
