// The multi-plot's trigger: the display is held until a chosen variable
// crosses a level in a chosen direction, after it was first on the far side
// of the level (armed); then the recording restarts at that instant.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plots/plot_trace.h"

namespace kvx {

enum class TriggerEdge { Rising = 1, Falling = 2 };

struct Trigger {
    bool on = false;
    bool set = false;  // a variable has been chosen
    TriggerEdge edge = TriggerEdge::Rising;
    float level = 0;
    PlotTrace trace;
    bool fired = false;
    bool armedRising = false;
    bool armedFalling = false;

    // Whether the chart waits for the trigger (samples are recorded, not shown).
    bool waiting() const { return on && !fired; }
    // A new recording waits for the trigger again.
    void rearm();
    // One value of the trigger variable; true when the trigger fires now.
    bool test(float value);
};

// A typed level as the trigger takes it: the number the text starts with, a
// scaled item's clamped into its range, a logical item's 1 for any non-zero
// number. Nothing when the text starts with no number.
std::optional<float> triggerLevel(const MonitorItem& item, std::string_view text);
// The level's text: a scaled item's own format, a logical item's "%d".
std::string triggerLevelText(const MonitorItem& item, float level);

}  // namespace kvx
