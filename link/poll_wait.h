// Waiting on a file descriptor against a monotonic deadline, shared by the
// devices that drive a descriptor of their own (a tty, a socket).
#pragma once

#include <chrono>

namespace kvx {

using PollClock = std::chrono::steady_clock;

enum class PollResult { Ready, TimedOut, HungUp, Failed };

// Waits for `events` (POLLIN, POLLOUT) on `fd` until `deadline`, resuming
// after a signal. Events that are ready win over a hang-up, so bytes that
// arrived before it are still read. Failed leaves the reason in errno.
PollResult waitFor(int fd, short events, PollClock::time_point deadline);

// Whole milliseconds from now to `deadline`, rounded up; 0 once it has passed.
int millisecondsUntil(PollClock::time_point deadline);

}  // namespace kvx
