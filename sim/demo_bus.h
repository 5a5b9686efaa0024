// The controllers of the demo line, and the identification images that make a
// simulated controller answer like a real one of its generation.
#pragma once

#include <string_view>

#include "sim/demo_clock.h"
#include "sim/sim_bus.h"

namespace kvx::sim {

// Older generation: the date block at 0x7F00 (the date at bytes 5..15, whose
// byte 11 must be '.'), version and description at 0x7F70, type at 0x7FF0.
void setOlderIdentity(SimController& controller, std::string_view typeName, char typeLetter, std::string_view date,
                      std::string_view version, std::string_view description);
// Newer generation: type block at 0x100F0, date at 0x10005, version and
// description at 0x10070.
void setNewerIdentity(SimController& controller, std::string_view typeName, char typeLetter, std::string_view date,
                      std::string_view version, std::string_view description);
// Type 10: "BIR" and a letter (or 'z', with the real letter at 0x109000) at
// 0x100F0, and the 64-byte identity block at 0x10050.
void setTypeTenIdentity(SimController& controller, char typeLetter, char letterAt109000, std::string_view block);

// The baud rate at which the demo's flash receiver takes a program.
inline constexpr std::uint32_t demoFlashBaud = 19200;

// How the demo's flash receiver answers a program upload: XOFF after every
// 25th piece, XON 200 ms later.
FlashSchedule demoFlashSchedule();

// Puts the sample controllers on the line: an older TOV at A, a SEK at B, an
// SZZ at C (all SOH mode, 19200 baud), a BIR at D in nine-bit mode, and an
// older SEJ at E, a second one with the same setup at G (a few values
// differ) and an older HOY at H listening at 9600 baud; and a controller
// in its boot loader that takes a program uploaded at 19200 baud (demoFlashSchedule).
// The values that move follow `clock`; the TOV drives the simulated axis of
// demo_axis.h.
void populateDemoBus(SimBus& bus, const DemoClock& clock = wallDemoClock());

}  // namespace kvx::sim
