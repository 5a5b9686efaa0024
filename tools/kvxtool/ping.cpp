// kvxtool ping ID [-c N] [-i MS] [--json]: identification reads of one
// station, as ping sends echo requests: a line per request with its answer
// time, then a summary (or all of it as one JSON document at the end). The
// answer times are the ones the link measures for its line health.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "link/identify.h"
#include "tools/kvxtool/command_support.h"
#include "tools/kvxtool/json_output.h"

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

struct PingRead {
    std::uint32_t sequence = 0;
    std::optional<double> ms;  // the answer time; nothing for a lost read
    LinkError error = LinkError::None;
};

// `sent` counts every read asked for, also one that could not go out (a port
// that went away and could not be opened again): it is lost like any other.
struct PingSummary {
    std::uint32_t sent = 0;
    std::uint32_t answered = 0;
    unsigned long long lostPercent = 0;
    // min/avg/max/mdev in milliseconds, when any read was answered.
    std::optional<std::array<double, 4>> times;
};

PingSummary summarize(const std::vector<PingRead>& reads)
{
    PingSummary summary;
    summary.sent = static_cast<std::uint32_t>(reads.size());
    std::vector<double> times;
    for (const PingRead& read : reads)
        if (read.ms)
            times.push_back(*read.ms);
    summary.answered = static_cast<std::uint32_t>(times.size());
    summary.lostPercent = summary.sent == 0 ? 0 : (summary.sent - summary.answered) * 100ull / summary.sent;
    if (times.empty())
        return summary;
    double sum = 0, squares = 0;
    for (const double t : times) {
        sum += t;
        squares += t * t;
    }
    const double mean = sum / static_cast<double>(times.size());
    const double mdev = std::sqrt(std::max(0.0, squares / static_cast<double>(times.size()) - mean * mean));
    const auto [least, most] = std::minmax_element(times.begin(), times.end());
    summary.times = {*least, mean, *most, mdev};
    return summary;
}

void printRead(std::ostream& out, char station, const PingRead& read)
{
    out << station << ": seq=" << read.sequence << ' ';
    if (read.ms)
        out << "time=" << milliseconds(*read.ms) << " ms\n";
    else
        out << linkErrorMessage(station, read.error) << '\n';
    out.flush();
}

void printSummary(std::ostream& out, char station, const PingSummary& summary)
{
    out << "--- " << station << " ping statistics ---\n"
        << summary.sent << " sent, " << summary.answered << " answered, " << summary.lostPercent << "% lost\n";
    if (!summary.times)
        return;
    const auto& [least, mean, most, mdev] = *summary.times;
    out << "min/avg/max/mdev = " << milliseconds(least) << "/" << milliseconds(mean) << "/" << milliseconds(most)
        << "/" << milliseconds(mdev) << " ms\n";
}

// Times to the microsecond the link measures them in.
double microsecondsRounded(double ms)
{
    return std::round(ms * 1000.0) / 1000.0;
}

Json pingJson(char station, IdentityForm form, const std::vector<PingRead>& reads, const PingSummary& summary)
{
    Json readsJson = Json::array();
    for (const PingRead& read : reads)
        readsJson.push_back({
            {"sequence", read.sequence},
            {"answered", read.ms.has_value()},
            {"timeMs", read.ms ? Json(microsecondsRounded(*read.ms)) : Json()},
            {"error", read.ms ? Json() : Json(linkErrorMessage(station, read.error))},
        });
    Json summaryJson = {{"sent", summary.sent}, {"answered", summary.answered}, {"lostPercent", summary.lostPercent}};
    const char* names[] = {"minMs", "avgMs", "maxMs", "mdevMs"};
    for (std::size_t i = 0; i < 4; ++i)
        summaryJson[names[i]] = summary.times ? Json(microsecondsRounded((*summary.times)[i])) : Json();
    return {{"station", std::string(1, station)},
            {"generation", form == IdentityForm::Newer ? "newer" : "older"},
            {"reads", readsJson},
            {"summary", summaryJson}};
}

}  // namespace

int pingCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    std::vector<std::string> words = command;
    const bool json = takeJsonFlag(words);
    if (words.size() < 2)
        throw UsageError("kvxtool: ping needs a station id");
    const PingOptions ping = parsePing(words);
    requirePort(session);
    Link& link = session.link();
    const IdentityForm form = formOf(link, ping.station);
    if (!json)
        out << "PING " << ping.station << ": " << ping.count << " identification reads ("
            << (form == IdentityForm::Newer ? "newer" : "older") << " generation)\n";
    link.health().reset();
    std::vector<PingRead> reads;
    for (std::uint32_t sequence = 1; sequence <= ping.count; ++sequence) {
        const auto start = std::chrono::steady_clock::now();
        PingRead& read = reads.emplace_back(PingRead{sequence, std::nullopt, probeIdentity(link, ping.station, form)});
        if (read.error == LinkError::None)
            read.ms = msOf(*link.health().station(ping.station)->lastAnswerTime);
        if (!json)
            printRead(out, ping.station, read);
        if (sequence < ping.count)
            std::this_thread::sleep_until(start + std::chrono::milliseconds(ping.intervalMs));
    }
    const PingSummary summary = summarize(reads);
    if (json)
        printJson(out, pingJson(ping.station, form, reads, summary));
    else
        printSummary(out, ping.station, summary);
    return summary.answered == summary.sent ? 0 : static_cast<int>(ExitStatus::LinkFailed);
}

}  // namespace kvx::kvxtool
