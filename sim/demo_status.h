// Live status words for the controllers of the demo line, so that the status
// screen shows bits moving between OK, warning and fault.
#pragma once

#include "sim/demo_clock.h"
#include "sim/sim_bus.h"

namespace kvx::sim {

// Gives stations A..E and H of the demo line (where present) status blocks that
// change with time: the 4-byte block at 0x0054 on the 16-bit types, the 8-byte
// block at 0x10F000 (SZZ at C) and 0x108000 (BIR at D). Chains any read hook
// already in place.
void populateStatusBlocks(SimBus& bus, const DemoClock& clock = wallDemoClock());

}  // namespace kvx::sim
