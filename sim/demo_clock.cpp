/*
 * Makes clocks that each count from their own creation and ignore system time changes.
 */
#include "sim/demo_clock.h"

#include <chrono>

namespace kvx::sim {

DemoClock wallDemoClock()
{
    const auto start = std::chrono::steady_clock::now();
    return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

}  // namespace kvx::sim
