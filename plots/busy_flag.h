// The start of every plot's sample. The busy rule: a flag set while a sample
// is taken, so that a tick arriving meanwhile (from inside a message box)
// skips, and the handlers can tell that the plot is in the middle of a sample.
// Then the close handshake: a station change or a failed read closes the plot
// on the next tick.
#pragma once

#include "services/live_screen.h"

namespace kvx {

// Whether this tick samples. A station change marks the close; a close due
// now clears `running` (the window closes); skipped ticks and an offline
// session sample nothing.
inline bool plotSamplesNow(LiveScreen& live, bool stationChanged, bool online, bool& running)
{
    if (stationChanged)
        live.closeOnNextTick();
    switch (live.beginTick(online)) {
    case LiveScreen::Tick::Close: running = false; return false;
    case LiveScreen::Tick::Skipped:
    case LiveScreen::Tick::Idle: return false;
    case LiveScreen::Tick::Poll: break;
    }
    return true;
}

class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace kvx
