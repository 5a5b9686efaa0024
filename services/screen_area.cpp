/*
 * Fits a frame into an area one axis at a time, size before position, because the last allowed
 * start depends on the clamped length.
 */
#include "services/screen_area.h"

#include <algorithm>

namespace kvx {

namespace {

// One axis: the length within 1..areaLength, the start within the area.
void clampAxis(int& start, int& length, int areaStart, int areaLength)
{
    length = std::clamp(length, 1, areaLength);
    // With an area of 0 to 1920 and length 800, last is 1120, so a start of 1500 becomes 1120.
    const long long last = static_cast<long long>(areaStart) + areaLength - length;
    start = static_cast<int>(std::clamp<long long>(start, areaStart, last));
}

}  // namespace

ScreenRect clampToArea(const ScreenRect& frame, const ScreenRect& area)
{
    if (area.width <= 0 || area.height <= 0)
        return frame;
    ScreenRect clamped = frame;
    clampAxis(clamped.left, clamped.width, area.left, area.width);
    clampAxis(clamped.top, clamped.height, area.top, area.height);
    return clamped;
}

}  // namespace kvx
