// What the Line window shows, from the link's counters and the open port.
#include "discovery/line_report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "link/device_factory.h"
#include "link/serial_port.h"
#include "link/serial_settings.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/loopback.h"

namespace kvx::test {
namespace {

using namespace std::chrono_literals;

// Returns the value of the named fact, or "(none)" if the list lacks it, so a test can also check
// that a fact is absent.
std::string fact(const std::vector<PortFact>& facts, const std::string& name)
{
    const auto found = std::find_if(facts.begin(), facts.end(), [&](const PortFact& f) { return f.name == name; });
    return found == facts.end() ? "(none)" : found->value;
}

TEST(LineReportTest, ARowPerStationWithRequestsInStationOrder)
{
    LineHealth health;
    // B is used before 3, yet 3 must come first in the rows.
    health.requestSent('B');
    health.answered('B', 2345us, false);
    health.requestSent('B');
    health.attemptFailed('B', LinkError::Timeout, true);
    health.answered('B', 4055us, true);
    health.requestSent('3');
    health.attemptFailed('3', LinkError::Checksum, false);

    const auto rows = lineRows(health);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].station, '3');
    // Station 3 never answered, so its time columns show dashes instead of zeros.
    EXPECT_EQ(rows[0].cells, (std::array<std::string, lineColumns.size()>{"3", "1", "0", "0", "0", "1", "0", "-", "-",
                                                                         "-", "-"}));
    // The times are in milliseconds with one decimal: 2345 us gives 2.3, 4055 us gives 4.1, and
    // their mean of 3200 us gives 3.2. 4.1 appears twice because the latest answer was also the
    // slowest.
    EXPECT_EQ(rows[1].cells, (std::array<std::string, lineColumns.size()>{"B", "2", "2", "1", "1", "0", "1", "4.1", "2.3",
                                                                         "3.2", "4.1"}));
}

TEST(LineReportTest, PortFactsNameTheDeviceAndWhatTheWayToTheLineAdds)
{
    sim::SimBus bus;
    SerialSettings settings;
    settings.ports[0].devicePath = "sim";
    SerialPort simPort(settings, sim::simOrHostFactory(bus));
    ASSERT_TRUE(simPort.openPort(19200, '1'));
    auto facts = portFacts(simPort, settings);
    EXPECT_EQ(fact(facts, "Device"), "sim");
    EXPECT_EQ(fact(facts, "Baud"), "19200");
    EXPECT_EQ(fact(facts, "Framing"), "SOH: 8 data bits, no parity, 1 stop bit");
    EXPECT_EQ(fact(facts, "Reply timeout"), "250 ms");
    EXPECT_EQ(fact(facts, "Network round trip"), "(none)");
    // Closed before the settings it was built on are changed to describe another port.
    simPort.closePort('1');

    const LoopbackListener server;
    // The 80 is the network allowance in milliseconds, reported beside the reply timeout of 60.
    settings.ports[0] = {server.address(), DirectionControl::None, 80};
    settings.replyTimeoutMs = 60;
    SerialPort networkPort(settings, hostDeviceFactory());
    ASSERT_TRUE(networkPort.openPort(9600, '1')) << networkPort.lastError();
    facts = portFacts(networkPort, settings);
    EXPECT_EQ(fact(facts, "Device"), server.address());
    // A raw TCP connection cannot carry a baud rate, so the 9600 passed to openPort is not
    // reported.
    EXPECT_EQ(fact(facts, "Baud"), "set at the device server (raw TCP)");
    EXPECT_EQ(fact(facts, "Reply timeout"), "60 ms + 80 ms network allowance");
    // The round trip is measured and varies, so only its unit is checked.
    EXPECT_TRUE(fact(facts, "Network round trip").ends_with(" ms")) << fact(facts, "Network round trip");
    networkPort.closePort('1');

    // Nothing listens on this port, so opening fails and the Device fact must carry the reason.
    // RFC 2217 can set the baud rate remotely, so here the number itself is shown.
    settings.ports[0].devicePath = "rfc2217://127.0.0.1:" + std::to_string(freeLoopbackPort());
    settings.baud = 9600;
    EXPECT_FALSE(networkPort.openPort(settings.baud, '1'));
    facts = portFacts(networkPort, settings);
    EXPECT_TRUE(fact(facts, "Device").starts_with(settings.ports[0].devicePath + " (disconnected: The device server"))
        << fact(facts, "Device");
    EXPECT_EQ(fact(facts, "Baud"), "9600");
}

}  // namespace
}  // namespace kvx::test
