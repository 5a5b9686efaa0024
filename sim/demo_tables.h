// The demo line's tables and calibration: a drawn position table and an LVDT
// signal in the TOV at A, and a HOY at H that goes through its calibration
// steps when told to, so the table builder, the LVDT setup and the
// calibration screen all have a controller to work on.
#pragma once

#include "sim/demo_clock.h"
#include "sim/sim_bus.h"

namespace kvx::sim {

// The HOY's identity and parameters (station H, 9600 baud, older generation).
void populateHoy(SimController& controller);

// The table region, the LVDT signal and the calibration block, on the
// stations that have them. Chains any read hook already in place.
void populateTableDemo(SimBus& bus, const DemoClock& clock = wallDemoClock());

}  // namespace kvx::sim
