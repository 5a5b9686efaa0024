// The program's frame clock: one timer shows the live windows' changes at the
// configured rate (PELORIN.INI "R;hz", 25 by default), never faster than the
// screen refreshes. It runs only while a window waits for a frame.
#pragma once

#include <QTimer>

#include "services/frame_clock.h"

namespace kvx {

class FrameTimer final : public FrameClock {
public:
    explicit FrameTimer(int framesPerSecond);

    // Frames per second asked for: within 1..refresh rate of the fastest screen.
    void setRate(int framesPerSecond);
    int intervalMs() const { return timer_.interval(); }
    bool running() const { return timer_.isActive(); }

    // The screens' fastest refresh rate (60 when no screen says).
    static double screenRefreshRate();

protected:
    void frameWanted() override;

private:
    void tick();

    QTimer timer_;
};

}  // namespace kvx
