/*
 * Turns the line's health counters and the port's state into text rows for display. lineRows()
 * gives one row per station that was asked something, and portFacts() gives name and value pairs
 * about the port in use. Both only read what they are passed and build a fresh list at each call,
 * so nothing is kept between calls.
 */
#include "discovery/line_report.h"

#include <cstdio>

#include "link/network_address.h"
#include "link/serial_port.h"
#include "link/serial_settings.h"

namespace kvx {

namespace {

std::string millisecondsText(double ms, int decimals = 1)
{
    std::array<char, 32> text{};
    // snprintf cuts a number that does not fit the array instead of writing past it.
    std::snprintf(text.data(), text.size(), "%.*f", decimals, ms);
    return text.data();
}

std::string deviceText(const SerialPort& port, const SerialSettings& settings)
{
    // An open port names its own path, even if the settings have since chosen another port.
    if (port.isOpen())
        return port.devicePath();
    const PortMapping* mapping = settings.mapping(settings.port);
    if (!mapping)
        return "None (no port chosen)";
    const std::string why = port.lastError().empty() ? std::string() : ": " + port.lastError();
    if (port.deviceVanished())
        return mapping->devicePath + " (disconnected" + why + ")";
    return mapping->devicePath + " (not open" + why + ")";
}

std::string framingText(const SerialSettings& settings)
{
    if (settings.protocolMode == ProtocolMode::NineBit)
        return "Nine bit: 8 data bits, mark parity on the station byte, space parity after it, 1 stop bit";
    return "SOH: 8 data bits, no parity, 1 stop bit";
}

}  // namespace

// The count is divided by 1000 and shown with one decimal, so 12345 reads "12.3"; without a time
// the text is "-".
std::string answerTimeText(const std::optional<StationHealth::Duration>& time)
{
    if (!time)
        return "-";
    return millisecondsText(static_cast<double>(time->count()) / 1000.0);
}

std::vector<LineRow> lineRows(const LineHealth& health)
{
    std::vector<LineRow> rows;
    for (std::size_t i = 0; i < LineHealth::stationCount; ++i) {
        const char id = LineHealth::stationAt(i);
        const StationHealth& station = *health.station(id);
        // Stations never asked are skipped, so a row's position is not its station's index; the
        // row carries the id for that.
        if (station.requests == 0)
            continue;
        // The minimum and maximum are plain values that mean nothing before a first timed answer,
        // so they show "-" until then.
        const bool timed = station.lastAnswerTime.has_value();
        rows.push_back({id,
                        {std::string(1, id), std::to_string(station.requests), std::to_string(station.answers),
                         std::to_string(station.retries), std::to_string(station.timeouts),
                         std::to_string(station.checkErrors), std::to_string(station.naks),
                         answerTimeText(station.lastAnswerTime),
                         answerTimeText(timed ? std::optional(station.minAnswerTime) : std::nullopt),
                         answerTimeText(station.meanAnswerTime()),
                         answerTimeText(timed ? std::optional(station.maxAnswerTime) : std::nullopt)}});
    }
    return rows;
}

std::vector<PortFact> portFacts(const SerialPort& port, const SerialSettings& settings)
{
    const PortMapping* mapping = settings.mapping(settings.port);
    // The open port's path comes first, then the chosen mapping's; with neither, the path is
    // empty.
    const std::string path = port.isOpen() ? port.devicePath() : mapping ? mapping->devicePath : std::string();
    const auto address = parseNetworkAddress(path);
    const bool rawTcp = address && address->protocol == NetworkProtocol::RawTcp;

    std::vector<PortFact> facts;
    facts.push_back({"Device", deviceText(port, settings)});
    // Over raw TCP no baud is shown, only where it is set. Otherwise an open port's actual rate
    // wins over the one in the settings.
    facts.push_back({"Baud", rawTcp ? "set at the device server (raw TCP)"
                                    : std::to_string(port.isOpen() ? port.baud() : settings.baud)});
    facts.push_back({"Framing", framingText(settings)});
    std::string timeout = std::to_string(settings.replyTimeoutMs) + " ms";
    // A network path lists its allowance as a separate term, for example "250 ms + 100 ms network
    // allowance".
    if (address && mapping)
        timeout += " + " + std::to_string(mapping->networkAllowanceMs) + " ms network allowance";
    facts.push_back({"Reply timeout", timeout});
    const DeviceFacts device = port.deviceFacts();
    // This row and the next appear only when the port reports the figure, so the number of facts
    // varies.
    if (device.latencyTimerMs)
        facts.push_back({"Latency timer", std::to_string(*device.latencyTimerMs) + " ms"});
    if (device.roundTrip)
        facts.push_back({"Network round trip",
                         millisecondsText(static_cast<double>(device.roundTrip->count()) / 1000.0, 3) + " ms"});
    return facts;
}

}  // namespace kvx
