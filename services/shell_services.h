// What a screen needs of the main window: the shared settings, session, port
// and link, the registry it enters, and the title, menu and access state.
#pragma once

#include <chrono>
#include <cstdint>

namespace kvx {

class FrameClock;
class Host;
class Link;
class SerialPort;
class WindowRegistry;
struct ControllerSession;
struct HostSettings;

class ShellServices {
public:
    virtual ~ShellServices() = default;

    virtual HostSettings& settings() = 0;
    virtual ControllerSession& session() = 0;
    virtual SerialPort& port() = 0;
    virtual Link& link() = 0;
    virtual Host& host() = 0;
    virtual WindowRegistry& registry() = 0;
    // The clock at whose frames the live windows show what their ticks changed.
    virtual FrameClock& frames() = 0;

    // The title, then the menu and toolbar, after the controller, the setup
    // or the online state changed.
    virtual void refreshTitle() = 0;
    virtual void rebuildMenu() = 0;
    // A screen entered or left the registry (the timer runs while one polls).
    virtual void screensChanged() = 0;

    virtual int accessLevel() const = 0;
    virtual void setAccessLevel(int level) = 0;
    // Working from an offline setup without a controller.
    virtual bool offline() const = 0;
    virtual void setOffline(bool offline) = 0;

    // Commands a screen hands on to the main window (window layouts).
    virtual void forwardToMain(int /*command*/) {}

    // The time the live pages and their plots keep, in milliseconds of a steady clock.
    virtual std::int64_t clockMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace kvx
