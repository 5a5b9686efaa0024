#include "plots/trigger.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "plots/plot_axis.h"

namespace kvx {

namespace {

bool scaledItem(const MonitorItem& item)
{
    return item.itemType == 'F' || item.itemType == 'f';
}

}  // namespace

void Trigger::rearm()
{
    fired = false;
    armedRising = false;
    armedFalling = false;
}

bool Trigger::test(float value)
{
    if (fired)
        return false;
    bool fire = false;
    if (edge == TriggerEdge::Rising) {
        if (value < level)
            armedRising = true;
        else
            fire = armedRising;
    } else {
        if (value > level)
            armedFalling = true;
        else
            fire = armedFalling;
    }
    if (fire) {
        fired = true;
        armedRising = false;
        armedFalling = false;
    }
    return fire;
}

std::optional<float> triggerLevel(const MonitorItem& item, std::string_view text)
{
    text = trimBlanks(text);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (isLogical(item)) {
        long long number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return number != 0 ? 1.0f : 0.0f;
    }
    float number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    if (scaledItem(item) && item.max > item.min)
        number = std::clamp(number, item.min, item.max);
    return number;
}

std::string triggerLevelText(const MonitorItem& item, float level)
{
    if (isLogical(item))
        return formatNumber("%.0f", level != 0 ? 1.0 : 0.0);
    const std::string text = formatMonitorFloat(item.format.view(), level);
    return text.empty() ? formatNumber("%g", level) : trimmedLabel(text);
}

}  // namespace kvx
