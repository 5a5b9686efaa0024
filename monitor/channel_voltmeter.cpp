/*
 * Turns the session's voltmeter range records into frames once, at construction, so later changes
 * to the records do not move them.
 */
#include "monitor/channel_voltmeter.h"

#include <algorithm>

#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

ChannelVoltmeter::ChannelVoltmeter(ShellServices& services, std::int64_t nowMs) : MonitorPage(services, true, nowMs)
{
    const ControllerSession& session = services.session();
    const int count = std::clamp<int>(session.voltmeterRangeCount, 0, static_cast<int>(maxVoltmeterRanges));
    for (int r = 0; r < count; ++r) {
        const auto& n = session.voltmeterRanges[static_cast<std::size_t>(r)].values;
        // Both edges in character cells; bounded so that a wild record cannot
        // make a huge rectangle.
        auto cell = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -1000, 1000)); };
        const int x1 = cell(n[0]);
        const int y1 = cell(n[1]);
        const int x2 = cell(std::int64_t(n[0]) + n[2]);
        const int y2 = cell(std::int64_t(n[1]) + n[3]);
        // Sorted so that left and top are never the larger: the record 10, 5, -4, 2 has x edges 10
        // and 6 and gives left 6, top 5, right 10, bottom 7.
        frames_.push_back({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
    }
}

}  // namespace kvx
