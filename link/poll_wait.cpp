/*
 * Turns a fixed deadline into a fresh poll() time-out on each pass, so signals don't lengthen the
 * total wait.
 */
#include "link/poll_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace kvx {

int millisecondsUntil(PollClock::time_point deadline)
{
    // With 0.4 ms left this gives 1; a 0 would make waitFor spin until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - PollClock::now()).count();
    // A negative time-out would make poll() wait without limit.
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX));
}

PollResult waitFor(int fd, short events, PollClock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int result = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return PollResult::Failed;
        }
        if (entry.revents & events)
            return PollResult::Ready;
        if (entry.revents & (POLLHUP | POLLERR | POLLNVAL))
            return PollResult::HungUp;
        // Checked after polling, so a deadline already past still gets one look at the descriptor.
        if (PollClock::now() >= deadline)
            return PollResult::TimedOut;
    }
}

}  // namespace kvx
