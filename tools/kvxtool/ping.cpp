// kvxtool ping ID [-c N] [-i MS]: identification reads of one station, as
// ping sends echo requests: a line per request with its answer time, then a
// summary. The answer times are the ones the link measures for its line health.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "link/identify.h"
#include "tools/kvxtool/command_support.h"

namespace kvx::kvxtool {

namespace {

constexpr std::uint32_t defaultCount = 4;
constexpr std::uint32_t maxCount = 1'000'000;
constexpr std::uint32_t defaultIntervalMs = 1000;
constexpr std::uint32_t maxIntervalMs = 3'600'000;

struct PingOptions {
    char station = 'A';
    std::uint32_t count = defaultCount;
    std::uint32_t intervalMs = defaultIntervalMs;
};

PingOptions parsePing(const std::vector<std::string>& command)
{
    PingOptions ping;
    ping.station = requireStation(command, 1);
    for (std::size_t i = 2; i < command.size(); i += 2) {
        const std::string& flag = command[i];
        const bool known = flag == "-c" || flag == "-i";
        const auto value = i + 1 < command.size()
                               ? parseNumber(command[i + 1], 10, flag == "-c" ? maxCount : maxIntervalMs)
                               : std::nullopt;
        if (!known)
            throw UsageError("kvxtool: ping takes -c N and -i MS, not " + flag);
        if (!value || (flag == "-c" && *value == 0))
            throw UsageError(flag == "-c" ? "kvxtool: ping -c needs a count from 1 to 1000000"
                                          : "kvxtool: ping -i needs milliseconds from 0 to 3600000");
        (flag == "-c" ? ping.count : ping.intervalMs) = *value;
    }
    return ping;
}

std::string milliseconds(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ms);
    return text;
}

double msOf(StationHealth::Duration time)
{
    return static_cast<double>(time.count()) / 1000.0;
}

// The form the station answers (even with a garbled answer), found before
// the pings as ping finds its host's address; the newer one when neither
// brings anything back.
IdentityForm formOf(Link& link, char station)
{
    if (probeIdentity(link, station, IdentityForm::Newer) != LinkError::Timeout)
        return IdentityForm::Newer;
    if (probeIdentity(link, station, IdentityForm::Older) != LinkError::Timeout)
        return IdentityForm::Older;
    return IdentityForm::Newer;
}

// `sent` counts every read asked for, also one that could not go out (a port
// that went away and could not be opened again): it is lost like any other.
void printSummary(std::ostream& out, char station, std::uint32_t sent, const std::vector<double>& times)
{
    const auto answered = static_cast<std::uint32_t>(times.size());
    out << "--- " << station << " ping statistics ---\n"
        << sent << " sent, " << answered << " answered, " << (sent - answered) * 100ull / sent << "% lost\n";
    if (times.empty())
        return;
    double sum = 0, squares = 0;
    for (const double t : times) {
        sum += t;
        squares += t * t;
    }
    const double mean = sum / static_cast<double>(times.size());
    const double mdev = std::sqrt(std::max(0.0, squares / static_cast<double>(times.size()) - mean * mean));
    const auto [least, most] = std::minmax_element(times.begin(), times.end());
    out << "min/avg/max/mdev = " << milliseconds(*least) << "/" << milliseconds(mean) << "/" << milliseconds(*most)
        << "/" << milliseconds(mdev) << " ms\n";
}

}  // namespace

int pingCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    if (command.size() < 2)
        throw UsageError("kvxtool: ping needs a station id");
    const PingOptions ping = parsePing(command);
    requirePort(session);
    Link& link = session.link();
    const IdentityForm form = formOf(link, ping.station);
    out << "PING " << ping.station << ": " << ping.count << " identification reads ("
        << (form == IdentityForm::Newer ? "newer" : "older") << " generation)\n";
    link.health().reset();
    std::vector<double> times;
    for (std::uint32_t sequence = 1; sequence <= ping.count; ++sequence) {
        const auto start = std::chrono::steady_clock::now();
        const LinkError error = probeIdentity(link, ping.station, form);
        out << ping.station << ": seq=" << sequence << ' ';
        if (error == LinkError::None) {
            const double ms = msOf(*link.health().station(ping.station)->lastAnswerTime);
            times.push_back(ms);
            out << "time=" << milliseconds(ms) << " ms\n";
        } else {
            out << linkErrorMessage(ping.station, error) << '\n';
        }
        out.flush();
        if (sequence < ping.count)
            std::this_thread::sleep_until(start + std::chrono::milliseconds(ping.intervalMs));
    }
    printSummary(out, ping.station, ping.count, times);
    return times.size() == ping.count ? 0 : static_cast<int>(ExitStatus::LinkFailed);
}

}  // namespace kvx::kvxtool
