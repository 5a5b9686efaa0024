#include "services/window_registry.h"

namespace kvx {

bool WindowRegistry::enter(Slot slot, Screen& screen)
{
    if (slots_[index(slot)])
        return false;
    slots_[index(slot)] = &screen;
    return true;
}

void WindowRegistry::leave(Slot slot, const Screen& screen)
{
    if (slots_[index(slot)] == &screen)
        slots_[index(slot)] = nullptr;
}

bool WindowRegistry::anyPolling() const
{
    for (const Screen* screen : slots_)
        if (screen && (screen->polls() || screen->drawing()))
            return true;
    return false;
}

bool WindowRegistry::empty() const
{
    for (const Screen* screen : slots_)
        if (screen)
            return false;
    return true;
}

void WindowRegistry::tick(bool pollingEnabled, const std::function<void()>& processEvents)
{
    if (busy_)
        return;
    busy_ = true;
    if (Screen* log = at(Slot::DataLog)) {
        log->tick();
    } else if (Screen* connect = at(Slot::Connect)) {
        connect->tick();
    } else if (Screen* active = at(Slot::ActiveList)) {
        active->tick();
    } else if (pollingEnabled) {
        for (Slot slot : {Slot::Calibration, Slot::MotionData, Slot::Voltmeter, Slot::VoltmeterFrame, Slot::Status,
                          Slot::Lvdt}) {
            Screen* screen = at(slot);
            if (!screen)
                continue;
            screen->tick();
            unsigned* count = slot == Slot::MotionData       ? &motionTicks_
                              : slot == Slot::VoltmeterFrame ? &voltmeterFrameTicks_
                                                             : nullptr;
            if (count && ++*count % 6 == 0 && processEvents)
                processEvents();
        }
    }
    if (Screen* builder = at(Slot::TableBuilder); builder && builder->drawing())
        builder->drawStep();
    busy_ = false;
}

void WindowRegistry::closeIfAgreed(Slot slot)
{
    if (Screen* screen = at(slot); screen && screen->mayClose())
        screen->close();
}

void WindowRegistry::closeLiveWindows()
{
    for (Slot slot : {Slot::ActiveList, Slot::Connect, Slot::DataLog, Slot::MotionData, Slot::Status, Slot::Voltmeter,
                      Slot::VoltmeterFrame, Slot::Lvdt, Slot::VelocityTable, Slot::PressureTable, Slot::TableBuilder,
                      Slot::Parameter1, Slot::Parameter2, Slot::Application, Slot::ValveCode, Slot::ActiveList})
        closeIfAgreed(slot);
    // The calibration screen polls too, and its commands depend on the level and the controller.
    closeIfAgreed(Slot::Calibration);
}

void WindowRegistry::closeEditors()
{
    for (Slot slot : {Slot::FaultMask, Slot::ControlWord, Slot::Security})
        closeIfAgreed(slot);
    closeLiveWindows();
}

bool WindowRegistry::closeEditorsForAnotherController()
{
    for (Slot slot : {Slot::Parameter1, Slot::Parameter2, Slot::ControlWord, Slot::FaultMask, Slot::Application,
                      Slot::ValveCode, Slot::VelocityTable, Slot::PressureTable, Slot::TableBuilder, Slot::Security}) {
        Screen* screen = at(slot);
        if (!screen)
            continue;
        if (!screen->mayCloseForAnotherController())
            return false;
        screen->close();
        // A screen in the middle of a transfer does not go.
        if (isOpen(slot))
            return false;
    }
    return true;
}

void WindowRegistry::refreshTitles()
{
    for (Screen* screen : slots_)
        if (screen)
            screen->refreshTitle();
}

void WindowRegistry::storeOpenTable()
{
    if (Screen* builder = at(Slot::TableBuilder))
        builder->storeTable();
}

void WindowRegistry::minimizePlots()
{
    for (Slot slot : {Slot::MultiPlot, Slot::XyPlot, Slot::SinglePlot1, Slot::SinglePlot2, Slot::SinglePlot3,
                      Slot::SinglePlot4})
        if (Screen* screen = at(slot))
            screen->minimize();
}

}  // namespace kvx
