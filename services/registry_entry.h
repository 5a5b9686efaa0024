// A screen's place in the main window's registry, held by the screen and given
// back when the holder goes, however it goes (a Qt parent deletes its child
// windows without a close event). Entering and leaving tell the main window,
// whose timer runs only while an entered screen polls.
#pragma once

#include "services/window_registry.h"

namespace kvx {

class ShellServices;

class RegistryEntry {
public:
    RegistryEntry(ShellServices& shell, Screen& screen, Slot slot);
    ~RegistryEntry();
    RegistryEntry(const RegistryEntry&) = delete;
    RegistryEntry& operator=(const RegistryEntry&) = delete;

    // Takes the slot; false when another screen holds it.
    bool enter();
    // Gives the slot back (nothing when not entered).
    void leave();
    bool entered() const { return entered_; }

private:
    ShellServices& shell_;
    Screen& screen_;
    Slot slot_;
    bool entered_ = false;
};

}  // namespace kvx
