// A link to a simulated bus, opened on port '1' = "sim", with a scripted host.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "link/link.h"
#include "link/serial_port.h"
#include "link/serial_settings.h"
#include "link/session_identity.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"

namespace kvx::test {

// Nothing is opened in SetUp: a test calls openLine itself before it uses `link`.
class LinkFixture : public ::testing::Test {
protected:
    // A failed ASSERT here leaves only this helper, not the calling test. The wire log is cleared
    // after opening, so sent() starts with the test's own requests.
    void openLine(ProtocolMode mode = ProtocolMode::Soh, std::uint32_t baud = 19200)
    {
        settings.protocolMode = mode;
        settings.ports[0].devicePath = "sim";
        ASSERT_TRUE(port.openPort(baud, '1')) << port.lastError();
        bus.clearWire();
    }
    std::vector<std::uint8_t> sent() const { return bus.hostBytes(); }
    // Host bytes with their ninth bit, as (byte, ninth) pairs.
    std::vector<std::pair<std::uint8_t, bool>> sentWithNinthBit() const
    {
        std::vector<std::pair<std::uint8_t, bool>> bytes;
        for (const auto& e : bus.wire())
            if (e.kind == sim::WireEvent::Kind::Host)
                bytes.emplace_back(e.byte, e.ninthBit);
        return bytes;
    }
    // A derived fixture that overrides TearDown must call this one, or the host's script goes
    // unchecked.
    void TearDown() override { host.verifyAllShown(); }

    // Order matters: `port` is built on `settings` and `bus`, and `link` on `port`, `settings`,
    // `session` and `host`.
    sim::SimBus bus;
    SerialSettings settings;
    SessionIdentity session;
    ScriptedHost host;
    SerialPort port{settings, sim::simOrHostFactory(bus)};
    Link link{port, settings, session, host};
};

using Bytes = std::vector<std::uint8_t>;

}  // namespace kvx::test
