// TBlkrd: the Block Read dialog, modeless, one at a time. The address and
// length edits, Connect, Read Continuous, Read Once and Test Communications,
// and the dump drawn by BlockReader. The continuous read runs one read per
// turn of the event loop, so every window keeps painting; while it runs a
// left click or a key anywhere in the program (taken, not passed on) or the
// close box stops it with a beep.
#pragma once

#include <QTimer>
#include <QWidget>

#include "memtools/block_read.h"
#include "services/window_registry.h"
#include "ui/screen_window.h"

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvx {

class ChangedCellsView;
class ShellServices;

class TBlkrd final : public QWidget, public Screen {
public:
    // The dialog's controls and commands.
    static constexpr int idAddress = 105;
    static constexpr int idLength = 106;
    static constexpr int cmdConnect = 312;
    static constexpr int cmdReadContinuous = 314;
    static constexpr int cmdReadOnce = 315;
    static constexpr int cmdTestCommunications = 325;

    // Enters Slot::BlockRead.
    TBlkrd(ShellServices& shell, QWidget* parent);
    ~TBlkrd() override;

    // Screen
    void close() override;
    void refreshTitle() override;
    ScreenRect geometry() const override;
    void setGeometry(const ScreenRect& rect) override;

    // A button's command (a press while a continuous read runs only stops it).
    void command(int id);
    BlockReader& logic() { return logic_; }
    QLineEdit& addressEdit() { return *address_; }
    QLineEdit& lengthEdit() { return *length_; }
    ChangedCellsView& view() { return *view_; }
    QPushButton* button(int id) const;
    QString hint() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* addButton(int id, const char* text, const char* hint, QRect place);
    void readOnce();
    void readContinuous();
    void testCommunications();
    void connectController();
    bool prepare();
    void scheduleTurn(int ms);
    void turn();
    void finishContinuous();
    bool stopsContinuousRead(const QEvent& event) const;

    ShellServices& shell_;
    BlockReader logic_;
    ScreenWindow window_;
    QLineEdit* address_ = nullptr;
    QLineEdit* length_ = nullptr;
    QLabel* hint_ = nullptr;
    ChangedCellsView* view_ = nullptr;
    QTimer turns_;
    bool watchingInput_ = false;
};

// Main window command 10008: opens Block Read unless it is open.
void openBlockRead(ShellServices& shell, QWidget* parent);

}  // namespace kvx
