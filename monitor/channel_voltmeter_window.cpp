/*
 * Puts a ChannelVoltmeter page into the general monitor frame, hands the page's range frames over
 * for drawing, and keeps the window to one at a time through its registry slot.
 */
#include "monitor/channel_voltmeter_window.h"

#include "link/host.h"
#include "services/shell_services.h"
#include "ui/resource_icon.h"

namespace kvx {

// The base class must hold the page before this body runs, since page() is read at once.
TVoltMeterFrame::TVoltMeterFrame(ShellServices& services, QWidget* parent)
    : MonitorFrame(services, parent, std::make_shared<ChannelVoltmeter>(services, services.clockMs()), Slot::VoltmeterFrame)
{
    // The page was made a ChannelVoltmeter just above.
    setRangeFrames(static_cast<const ChannelVoltmeter&>(page()).rangeFrames());
    setWindowIcon(resourceIcon(QStringLiteral(":/bmp1001.svg")));
}

void openVoltmeterFrame(ShellServices& services, QWidget* parent)
{
    if (services.registry().isOpen(Slot::VoltmeterFrame)) {
        services.host().beep();
        return;
    }
    auto* window = new TVoltMeterFrame(services, parent);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
