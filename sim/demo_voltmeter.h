// Live inputs and outputs for the panel voltmeter of the 16-bit demo
// controllers: the analog and digital blocks they answer, moving with time.
#pragma once

#include "sim/demo_clock.h"
#include "sim/sim_bus.h"

namespace kvx::sim {

// Gives the TOV at A, the SEK at B and the SEJ at E the blocks at 0x0024
// (analog inputs and outputs), 0x0051 (digital bits and an output word) and
// 0x003A (more digital outputs), and the TOV its parallel ports at 0xA000.
// The values are computed whenever a read touches them; a read hook already
// in place still runs first. Stations missing from the bus are skipped.
void populateVoltmeterBlocks(SimBus& bus, const DemoClock& clock = wallDemoClock());

}  // namespace kvx::sim
