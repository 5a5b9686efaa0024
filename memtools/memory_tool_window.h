// What Block Read and Block Write share: a light grey tool window with its
// registry slot, buttons known by their command numbers whose one-line hints
// are written beside them while the pointer is over one, and Escape to close.
#pragma once

#include <QWidget>

#include <string>

#include "services/window_registry.h"
#include "ui/screen_window.h"

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace kvx {

class ShellServices;

class MemoryToolWindow : public QWidget, public Screen {
public:
    // Screen
    void close() override;
    void refreshTitle() override;
    ScreenRect geometry() const override;
    void setGeometry(const ScreenRect& rect) override;

    // A button's command, as if it were pressed.
    virtual void command(int id) = 0;
    // The hint written beside the buttons now (empty when the pointer is over none).
    QString hint() const;

protected:
    MemoryToolWindow(ShellServices& shell, QWidget* parent, Slot slot);
    // The window's title, taken again whenever the main window's changes.
    virtual std::string caption() const = 0;

    // A push button for command `id`, with its hint.
    QPushButton* addButton(int id, const char* text, const char* hint, QRect place);
    // Where the hints are written: "Courier New", 14 pixels high.
    void placeHints(QRect place);
    // Takes the slot and the title once the window is built, beside `parent`.
    void enter(QWidget* parent, QPoint offset);
    ScreenWindow& screenWindow() { return window_; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ScreenWindow window_;
    QLabel* hint_ = nullptr;
};

}  // namespace kvx
