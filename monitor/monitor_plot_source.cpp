/*
 * Lets the plots use the monitor page without knowing it: its kind, selection and groups are read
 * through here, and a selection handed back goes to the page.
 */
#include "monitor/monitor_plot_source.h"

#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

PlotSourceKind MonitorPlotSource::kind() const
{
    return page_.voltmeter() ? PlotSourceKind::VoltMeter : PlotSourceKind::MotionData;
}

PlotSelection MonitorPlotSource::selection() const
{
    PlotSelection slots{};
    for (std::size_t s = 0; s < slots.size(); ++s)
        slots[s] = {page_.selection()[s].group, page_.selection()[s].item};
    return slots;
}

void MonitorPlotSource::takeSelection(const PlotSelection& slots)
{
    // The slots start as freeSlot, so a plot slot that is not used frees the page's slot instead
    // of naming group 0.
    std::array<MonitorPage::ItemRef, MonitorPage::selectionSlots> refs{};
    for (std::size_t s = 0; s < refs.size(); ++s)
        if (slots[s].used())
            refs[s] = {slots[s].group, slots[s].item};
    page_.setSelection(refs);
}

MonitorGroups& MonitorPlotSource::groups()
{
    ControllerSession& session = shell_.session();
    auto& groups = page_.voltmeter() ? session.voltmeterGroups : session.motionGroups;
    // Created on first use, so the reference always has an object behind it.
    if (!groups)
        groups = std::make_unique<MonitorGroups>();
    return *groups;
}

}  // namespace kvx
