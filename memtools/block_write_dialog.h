// TBlkwr: the Block Write dialog, modeless, one at a time: the address and
// contents edits, the size (Byte, Word, DWord) and format (Hex, Dec, Bin)
// buttons, Connect, Read Value and Load Value, over BlockWriter. Changing the
// size or the format reads the value at once.
#pragma once

#include <QWidget>

#include "memtools/block_write.h"
#include "services/window_registry.h"
#include "ui/screen_window.h"

class QAbstractButton;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kvx {

class ShellServices;

class TBlkwr final : public QWidget, public Screen {
public:
    static constexpr int idAddress = 105;
    static constexpr int idContents = 106;
    static constexpr int cmdByte = 107;
    static constexpr int cmdWord = 108;
    static constexpr int cmdDWord = 109;
    static constexpr int cmdHex = 110;
    static constexpr int cmdDec = 111;
    static constexpr int cmdBin = 112;
    static constexpr int cmdConnect = 312;
    static constexpr int cmdReadValue = 316;
    static constexpr int cmdLoadValue = 317;

    // Enters Slot::BlockWrite.
    TBlkwr(ShellServices& shell, QWidget* parent);

    // Screen
    void close() override;
    void refreshTitle() override;
    ScreenRect geometry() const override;
    void setGeometry(const ScreenRect& rect) override;

    // A button's command, as if it were pressed.
    void command(int id);
    BlockWriter& logic() { return logic_; }
    QLineEdit& addressEdit() { return *address_; }
    QLineEdit& contentsEdit() { return *contents_; }
    QAbstractButton* control(int id) const;
    QString hint() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* addButton(int id, const char* text, const char* hint, QRect place);
    QRadioButton* addRadio(QWidget* group, int id, const char* text, QRect place);
    void showValue();
    void checkCurrentChoices();
    std::string addressEditText() const;

    ShellServices& shell_;
    BlockWriter logic_;
    ScreenWindow window_;
    QLineEdit* address_ = nullptr;
    QLineEdit* contents_ = nullptr;
    QLabel* hint_ = nullptr;
};

// Main window command 10009: opens Block Write unless it is open.
void openBlockWrite(ShellServices& shell, QWidget* parent);

}  // namespace kvx
