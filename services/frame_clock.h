// Frames: the live windows poll on every tick of the main timer, but show
// what their ticks changed only at the next frame, a few dozen times a second
// at most, however fast the line answers. A window asks for the next frame
// when it has something new; each frame shows every window that asked, once.
#pragma once

#include <vector>

namespace kvx {

// A window that shows what changed when a frame comes.
class FrameClient {
public:
    virtual void showFrame() = 0;

protected:
    ~FrameClient() = default;
};

class FrameClock {
public:
    virtual ~FrameClock() = default;

    // `client` has something new: it is shown at the next frame, once however
    // often it asks before then.
    void request(FrameClient& client);
    // `client` goes away: no frame reaches it any more.
    void withdraw(FrameClient& client);
    bool pending() const { return !pending_.empty(); }

    // A frame: every client that asked since the last one is shown, in the
    // order they asked. One that asks while the frame is shown waits for the
    // next; a frame inside a frame (an event pump) does nothing.
    void showFrame();

protected:
    // A request came while none was pending: a frame is due.
    virtual void frameWanted() = 0;

private:
    std::vector<FrameClient*> pending_;
    std::vector<FrameClient*> showing_;  // the frame being shown, not reached yet
    bool inFrame_ = false;
};

// A clock for programs that show every change at once (the manual's
// pictures, the benchmarks of a screen's logic): each request is shown when made.
class FramesAtOnce final : public FrameClock {
protected:
    void frameWanted() override { showFrame(); }
};

}  // namespace kvx
