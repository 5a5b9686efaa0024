/*
 * Decides when the trigger fires and converts its level between typed text and number. A value
 * strictly on the far side of the level arms the trigger, and a later value at or past the level
 * fires it once; after that test answers false until rearm is called.
 */
#include "plots/trigger.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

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
        // Rising with level 5: a first value of 7 does nothing, 4 arms, and the next value of 5 or
        // more fires.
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
    // The number the text starts with, as "%f" reads it; what follows it is passed over.
    text = trimBlanks(text);
    // from_chars accepts a leading minus but no plus.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    double read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (end == text.data() || (error != std::errc() && error != std::errc::result_out_of_range))
        return std::nullopt;
    // On this error from_chars leaves read unchanged, so the value has to be chosen here.
    if (error == std::errc::result_out_of_range) {
        // Too small a number reads as 0, too large a one as the largest of its sign.
        const std::string_view digits(text.data(), static_cast<std::size_t>(end - text.data()));
        const bool tiny = digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
        read = tiny ? 0.0 : text.starts_with('-') ? -1.0e300 : 1.0e300;
    }
    if (!std::isfinite(read))
        return std::nullopt;
    constexpr double largest = std::numeric_limits<float>::max();
    // Clamping first keeps the cast within float's range; 1e300 becomes the largest float.
    auto number = static_cast<float>(std::clamp(read, -largest, largest));
    if (isLogical(item))
        return number != 0 ? 1.0f : 0.0f;
    // A range that is empty or reversed is not applied, because std::clamp needs its low bound
    // first.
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
