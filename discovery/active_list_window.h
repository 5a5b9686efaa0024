// The active list's window: buttons Connect, Search and Help, the Auto Search
// check box and the page of found stations; keys and clicks go to the logic.
#pragma once

#include <QWidget>

#include "discovery/active_list.h"
#include "services/window_registry.h"
#include "ui/screen_window.h"

class QCheckBox;
class QPushButton;

namespace kvx {

class ShellServices;
class TextPageView;

class TActiveList final : public QWidget, public Screen {
public:
    // Enters Slot::ActiveList and starts a search as soon as events run.
    TActiveList(ShellServices& services, QWidget* parent, bool atStart);

    // Screen
    void tick() override;
    bool polls() const override { return logic_.scanning(); }
    bool mayClose() override;
    void close() override { QWidget::close(); }
    ScreenRect geometry() const override;
    void setGeometry(const ScreenRect& rect) override;

    ActiveList& logic() { return logic_; }
    TextPageView& view() { return *view_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Repaints what changed and closes once a connection attempt finished.
    void afterAction();
    void openHelp();

    ShellServices& services_;
    ActiveList logic_;
    ScreenWindow window_;
    TextPageView* view_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QCheckBox* autoSearch_ = nullptr;
    bool closing_ = false;
};

// Command 108: opens the active list (or raises the open one). `atStart`: the
// main window opened it at start because auto search is set, so a lone
// station found is connected by itself. Every opening starts a search. The
// open editors and the table builder are asked to close first, as for
// Connect; nothing opens when one stays open.
void openActiveList(ShellServices& services, QWidget* parent, bool atStart);

}  // namespace kvx
