// TBlkrd: the Block Read dialog, modeless, one at a time. The address and
// length edits, Connect, Read Continuous, Read Once and Test Communications,
// and the dump drawn by BlockReader. The continuous read runs one read per
// turn of the event loop, so every window keeps painting; while it runs a
// left click or a key anywhere in the program (taken, not passed on) or the
// close box stops it with a beep. What the reads changed is drawn at the
// program's frames, not after every read.
#pragma once

#include <QTimer>

#include "memtools/block_read.h"
#include "memtools/memory_tool_window.h"
#include "ui/window_frames.h"

class QLineEdit;

namespace kvx {

class TextPageView;
class ShellServices;

class TBlkrd final : public MemoryToolWindow {
public:
    // The dialog's commands.
    static constexpr int cmdConnect = 312;
    static constexpr int cmdReadContinuous = 314;
    static constexpr int cmdReadOnce = 315;
    static constexpr int cmdTestCommunications = 325;

    // Enters Slot::BlockRead.
    TBlkrd(ShellServices& shell, QWidget* parent);
    ~TBlkrd() override;

    // A press while a continuous read runs only stops it.
    void command(int id) override;
    BlockReader& logic() { return logic_; }
    QLineEdit& addressEdit() { return *address_; }
    QLineEdit& lengthEdit() { return *length_; }
    TextPageView& view() { return *view_; }
    QPushButton* button(int id) const;

protected:
    std::string caption() const override { return logic_.caption(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void readOnce();
    void readContinuous();
    void testCommunications();
    void connectController();
    bool prepare();
    void turn();
    void watchInput(bool on);

    ShellServices& shell_;
    BlockReader logic_;
    QLineEdit* address_ = nullptr;
    QLineEdit* length_ = nullptr;
    TextPageView* view_ = nullptr;
    QTimer turns_;
    bool watchingInput_ = false;
    WindowFrames frames_;
};

// Main window command 10008: opens Block Read unless it is open.
void openBlockRead(ShellServices& shell, QWidget* parent);

}  // namespace kvx
