#include "monitor/channel_voltmeter_window.h"

#include <QIcon>

#include <chrono>

#include "link/host.h"
#include "services/shell_services.h"

namespace kvx {

namespace {

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TVoltMeterFrame::TVoltMeterFrame(ShellServices& services, QWidget* parent)
    : MonitorFrame(services, parent, std::make_shared<ChannelVoltmeter>(services, steadyMs()), Slot::VoltmeterFrame)
{
    // The page was made a ChannelVoltmeter just above.
    setRangeFrames(static_cast<const ChannelVoltmeter&>(page()).rangeFrames());
    setWindowIcon(QIcon(QStringLiteral(":/bmp1001.svg")));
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
