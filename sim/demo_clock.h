// The time the demo line's moving values follow, in seconds. The programs run
// the line on the wall clock; the manual's pictures step it by hand, so that
// every screen shows the same values on every build.
#pragma once

#include <functional>

namespace kvx::sim {

using DemoClock = std::function<double()>;

// Seconds of the steady clock since this call.
DemoClock wallDemoClock();

}  // namespace kvx::sim
