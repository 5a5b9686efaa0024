#include "services/frame_clock.h"

#include <algorithm>

namespace kvx {

void FrameClock::request(FrameClient& client)
{
    if (std::find(pending_.begin(), pending_.end(), &client) != pending_.end())
        return;
    pending_.push_back(&client);
    // During a frame, its end asks for the next.
    if (pending_.size() == 1 && !inFrame_)
        frameWanted();
}

void FrameClock::withdraw(FrameClient& client)
{
    std::erase(pending_, &client);
    std::erase(showing_, &client);
}

void FrameClock::showFrame()
{
    // One at a time: a client shown may withdraw another (a window that closes
    // its plots), and one that asks again waits for the next frame.
    if (inFrame_)
        return;
    inFrame_ = true;
    showing_.swap(pending_);
    while (!showing_.empty()) {
        FrameClient* client = showing_.front();
        showing_.erase(showing_.begin());
        client->showFrame();
    }
    inFrame_ = false;
    if (!pending_.empty())
        frameWanted();
}

}  // namespace kvx
