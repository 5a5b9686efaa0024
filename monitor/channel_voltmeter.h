// The channel voltmeter of types 9 and 10: the monitor page over the setup's
// voltmeter groups (read with the wide command, at most 49 Tab entries), with
// one decorative frame per voltmeter range record.
#pragma once

#include <cstdint>
#include <vector>

#include "link/controller_types.h"
#include "monitor/motion_data.h"

namespace kvx {

// A range frame in character cells of the page: left, top, right, bottom.
struct RangeFrame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const RangeFrame&) const = default;
};

class ChannelVoltmeter : public MonitorPage {
public:
    ChannelVoltmeter(ShellServices& services, std::int64_t nowMs);

    // One frame per range record (n1, n2, n3, n4): from cell (n1, n2), n3 cells
    // wide and n4 rows high; a negative extent reaches left or up.
    const std::vector<RangeFrame>& rangeFrames() const { return frames_; }

private:
    std::vector<RangeFrame> frames_;
};

// Whether the voltmeter command opens the channel voltmeter for this type.
inline bool usesChannelVoltmeter(std::uint8_t typeCode)
{
    return typeCode == typeCodeSzz || typeCode == typeCodeBir;
}

}  // namespace kvx
