/*
 * Each tick is decided in a fixed order: a marked close, then the settling ticks, then the polling
 * test, so a close goes through even while polls are held off.
 */
#include "services/live_screen.h"

namespace kvx {

bool LiveScreen::requestClose()
{
    if (active_) {
        closePending_ = true;
        return false;
    }
    stop();
    return true;
}

void LiveScreen::stop()
{
    active_ = false;
    polling_ = false;
}

LiveScreen::Tick LiveScreen::beginTick(bool online)
{
    if (closePending_) {
        stop();
        closeDue_ = true;
        return Tick::Close;
    }
    if (skipTicks_ > 0) {
        --skipTicks_;
        return Tick::Skipped;
    }
    if (!active_ || !polling_ || !online)
        return Tick::Idle;
    return Tick::Poll;
}

}  // namespace kvx
