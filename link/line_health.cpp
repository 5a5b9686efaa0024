#include "link/line_health.h"

#include <algorithm>

namespace kvx {

namespace {

std::optional<std::size_t> indexOf(char id)
{
    if (id >= '0' && id <= '9')
        return static_cast<std::size_t>(id - '0');
    if (id >= 'A' && id <= 'Z')
        return static_cast<std::size_t>(id - 'A' + 10);
    return std::nullopt;
}

}  // namespace

std::optional<StationHealth::Duration> StationHealth::meanAnswerTime() const
{
    if (answers == 0 || !lastAnswerTime)
        return std::nullopt;
    return totalAnswerTime / static_cast<std::int64_t>(answers);
}

char LineHealth::stationAt(std::size_t index)
{
    return index < 10 ? static_cast<char>('0' + index) : static_cast<char>('A' + index - 10);
}

const StationHealth* LineHealth::station(char id) const
{
    const auto index = indexOf(id);
    return index ? &stations_[*index] : nullptr;
}

StationHealth* LineHealth::slot(char id)
{
    const auto index = indexOf(id);
    return index ? &stations_[*index] : nullptr;
}

void LineHealth::reset()
{
    stations_.fill({});
    ++revision_;
}

void LineHealth::requestSent(char id)
{
    if (StationHealth* health = slot(id)) {
        ++health->requests;
        ++revision_;
    }
}

void LineHealth::attemptFailed(char id, LinkError error, bool retried)
{
    StationHealth* health = slot(id);
    if (!health)
        return;
    if (error == LinkError::Timeout)
        ++health->timeouts;
    else if (error == LinkError::Checksum)
        ++health->checkErrors;
    if (retried)
        ++health->retries;
    ++revision_;
}

void LineHealth::answered(char id, StationHealth::Duration time, bool notAcknowledged)
{
    StationHealth* health = slot(id);
    if (!health)
        return;
    const bool first = !health->lastAnswerTime;
    ++health->answers;
    health->naks += notAcknowledged ? 1 : 0;
    health->lastAnswerTime = time;
    health->minAnswerTime = first ? time : std::min(health->minAnswerTime, time);
    health->maxAnswerTime = first ? time : std::max(health->maxAnswerTime, time);
    health->totalAnswerTime += time;
    ++revision_;
}

}  // namespace kvx
