// TConnect: the small modeless window in which the user picks the station to
// work with. Its logic lives in ConnectLogic; the window maps keys, buttons and
// accelerators onto it, paints its page and serves the main timer.
#pragma once

#include <QRect>
#include <QWidget>

#include <functional>

#include "discovery/connect.h"
#include "services/window_registry.h"
#include "ui/screen_window.h"

class QCloseEvent;
class QKeyEvent;
class QPushButton;

namespace kvx {

class ShellServices;
class TextPageView;

// Runs the device list modally over `parent`.
using DeviceListOpener = std::function<void(ShellServices& shell, QWidget* parent)>;

class TConnect : public QWidget, public Screen {
public:
    // Enters the connect slot of the registry; selects the session's station.
    // Without `deviceList` the window runs the program's device list dialog.
    TConnect(ShellServices& shell, QWidget* parent, DeviceListOpener deviceList = {});

    ConnectLogic& logic() { return logic_; }
    const TextPageView& view() const { return *view_; }

    // Screen
    void tick() override;
    bool polls() const override { return logic_.searching(); }
    bool mayClose() override { return logic_.mayClose(); }
    void close() override;

    // The buttons' commands: 312 connect, 321 offline, 320 search, 398 info,
    // 311 previous id, 310 next id, 313 device list.
    void command(int id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* addButton(int id, const char* label, QRect place, const char* tooltip);
    void addAccelerator(QKeyCombination key, int id);
    void act(ConnectOutcome outcome);
    void openDeviceList();
    bool stepKey(const QKeyEvent& event);
    void refresh();

    ShellServices& shell_;
    DeviceListOpener deviceList_;
    ConnectLogic logic_;
    ScreenWindow window_;
    TextPageView* view_ = nullptr;
};

// The road to another controller from every screen's Connect: the open
// editors and the table builder are asked to close first (their closing
// questions, with Cancel); then the connect window opens over `parent`, or the
// open one comes forward. False, with nothing opened, when one stayed open.
// `deviceList` replaces the device list dialog (for tests).
bool openConnectWindow(ShellServices& shell, QWidget* parent, DeviceListOpener deviceList = {});

}  // namespace kvx
