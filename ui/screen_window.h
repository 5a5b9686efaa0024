// What every screen window does the same way, kept in one helper that the
// window holds as a member: it takes the window's registry slot and gives it
// back when the window is destroyed, however that happens (a Qt parent deletes
// its child windows without a close event); its frame geometry is what layouts
// save and restore, the same rectangle both ways; Ctrl+O and Ctrl+S go to the
// main window's layout commands; a close that the screen's logic defers to its
// next tick is carried out once the timer's handler has returned; and no close
// goes ahead while an event loop runs inside the one the window was opened in
// (a modal dialog or box, a menu) or events are handled in place (a wait on
// the line): either runs inside some window's code (often this window's own,
// with the dialog as its child), and a window destroyed under it would take
// the running dialog or the code's window with it. Such a close comes once
// that is over.
#pragma once

#include "services/registry_entry.h"
#include "services/window_registry.h"

class QPoint;
class QWidget;

namespace kvx {

class LiveScreen;
class ShellServices;

class ScreenWindow {
public:
    // `live`: the screen's tick state, or none for a screen the timer does not serve.
    ScreenWindow(ShellServices& shell, QWidget& window, Screen& screen, Slot slot, LiveScreen* live = nullptr);
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;

    // Takes the slot (false when another screen holds it) and tells the main window.
    bool enter() { return entry_.enter(); }
    bool entered() const { return entry_.entered(); }
    // Gives the slot back now and tells the main window (its timer may stop).
    void leave() { entry_.leave(); }

    // Ctrl+O (also Ctrl with the keypad's "/") and Ctrl+S anywhere in the
    // window go to the main window.
    void addLayoutShortcuts();
    // Escape anywhere in the window closes it, as its close box does.
    void addEscapeToClose();

    // The frame's place and size on the desktop. A frame set is first brought
    // within the available desktop area.
    ScreenRect geometry() const;
    void setGeometry(const ScreenRect& frame);

    // A tick found the close due: the slot is given back now, the window closes
    // after the tick.
    void closeAfterTick();
    // The main window's close: carried out at once, whatever the screen is doing.
    void forceClose();
    // Asks the window to close once the current event is handled (Escape).
    void closeSoon();

    // For the window's closeEvent: whether this close goes ahead now. A forced
    // close always does; otherwise the live state decides (a live screen marks
    // the close for its next tick and refuses). A close that goes ahead gives
    // the slot back.
    bool closeGoesAhead();
    bool forced() const { return forced_; }

    // Whether a close must wait: an event loop runs inside the one the window
    // was opened in, or events are handled in place.
    bool closeMustWait() const;

private:
    ShellServices& shell_;
    QWidget& window_;
    RegistryEntry entry_;
    LiveScreen* live_;
    int openedAtLevel_;  // of the event loops, when the window was made
    bool forced_ = false;
};

// The frame of a window on the desktop: its title bar and borders included,
// as the window manager draws them.
ScreenRect frameRect(const QWidget& window);
// Puts the frame of `window` at `frame`. A window that has just been shown is
// framed by the window manager a moment later; until then its frame is not
// known, so this waits (a short while at most) for its first exposure.
void placeFrame(QWidget& window, const ScreenRect& frame);

// Where the client area of `owner` begins on the desktop (below the menu bar
// and toolbar of a main window): screens open at offsets from it.
QPoint clientOrigin(const QWidget* owner);

// The part of the desktop windows may use (all screens, less panels and
// docks); empty when no screen is known.
ScreenRect availableDesktopArea(const QWidget& window);

}  // namespace kvx
