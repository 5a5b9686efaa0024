// TBlkwr: the Block Write dialog, modeless, one at a time: the address and
// contents edits, the size (Byte, Word, DWord) and format (Hex, Dec, Bin)
// buttons, Connect, Read Value and Load Value, over BlockWriter. Changing the
// size or the format reads the value at once.
#pragma once

#include "memtools/block_write.h"
#include "memtools/memory_tool_window.h"

class QAbstractButton;
class QLineEdit;
class QRadioButton;

namespace kvx {

class ShellServices;

class TBlkwr final : public MemoryToolWindow {
public:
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
    ~TBlkwr() override;

    void command(int id) override;
    BlockWriter& logic() { return logic_; }
    QLineEdit& addressEdit() { return *address_; }
    QLineEdit& contentsEdit() { return *contents_; }
    // A push or radio button by its command number.
    QAbstractButton* control(int id) const;

protected:
    std::string caption() const override { return logic_.caption(); }

private:
    QRadioButton* addRadio(QWidget* group, int id, const char* text, QRect place);
    void showValue();
    void checkCurrentChoices();
    std::string addressEditText() const;

    ShellServices& shell_;
    BlockWriter logic_;
    QLineEdit* address_ = nullptr;
    QLineEdit* contents_ = nullptr;
};

// Main window command 10009: opens Block Write unless it is open.
void openBlockWrite(ShellServices& shell, QWidget* parent);

}  // namespace kvx
