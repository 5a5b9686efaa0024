// The modal "Device List" dialog: the user's controller types, one of which is
// picked to work offline.
#pragma once

#include <QDialog>
#include <QListWidget>

#include "discovery/device_list.h"

namespace kvx {

class ShellServices;

// The list box: Space, Left and Right close the dialog as Cancel does.
class TKVXListBox final : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TListKVX final : public QDialog {
public:
    TListKVX(ShellServices& services, QWidget* parent);

    TKVXListBox& list() { return *list_; }
    // OK and a double click: pick the selected entry, then close.
    void accept() override;

private:
    DeviceList logic_;
    TKVXListBox* list_ = nullptr;
};

// Command 109: runs the dialog, then rebuilds the main menu.
void runDeviceList(ShellServices& services, QWidget* parent);

}  // namespace kvx
