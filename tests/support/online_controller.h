// One controller of a given type at station B on a SimShell's simulated line,
// with the session online with it: the older generation in SOH mode, the
// newer one for SZZ, BIR and nine-bit mode. The line opens at 19200 baud with
// a short reply timeout.
#pragma once

#include <gtest/gtest.h>

#include "link/controller_types.h"
#include "support/sim_shell.h"

namespace kvx::test {

inline sim::SimController& connectStationB(SimShell& shell, std::uint8_t typeCode,
                                           ProtocolMode mode = ProtocolMode::Soh)
{
    const bool wide = bigEndianType(typeCode) || mode == ProtocolMode::NineBit;
    auto& controller = shell.bus.add('B', 19200, mode, wide ? sim::Generation::Newer : sim::Generation::Older);
    shell.controllerSession.identity = {'B', 'A', typeCode, 0, 100, true};
    shell.hostSettings.serial.replyTimeoutMs = 5;
    EXPECT_TRUE(shell.openSimLine(19200, mode));
    shell.bus.clearWire();
    return controller;
}

}  // namespace kvx::test
