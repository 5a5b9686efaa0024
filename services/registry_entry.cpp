/*
 * Pairs each successful registry entry with one leave through a flag, so repeated calls have no
 * effect.
 */
#include "services/registry_entry.h"

#include "services/shell_services.h"

namespace kvx {

RegistryEntry::RegistryEntry(ShellServices& shell, Screen& screen, Slot slot)
    : shell_(shell), screen_(screen), slot_(slot)
{
}

RegistryEntry::~RegistryEntry()
{
    leave();
}

bool RegistryEntry::enter()
{
    if (entered_)
        return true;
    entered_ = shell_.registry().enter(slot_, screen_);
    if (entered_)
        shell_.screensChanged();
    return entered_;
}

void RegistryEntry::leave()
{
    if (!entered_)
        return;
    // Cleared before the calls out, so a nested leave() returns at once.
    entered_ = false;
    shell_.registry().leave(slot_, screen_);
    shell_.screensChanged();
}

}  // namespace kvx
