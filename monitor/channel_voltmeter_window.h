// The channel voltmeter of types 9 and 10: the motion data window's frame,
// menu, tool box, keys and pointer over the voltmeter groups, with an etched
// frame drawn for each range record of the setup.
#pragma once

#include "monitor/motion_window.h"

namespace kvx {

class ShellServices;

// Enters Slot::VoltmeterFrame; its data log logs the voltmeter groups.
class TVoltMeterFrame final : public MonitorFrame {
public:
    TVoltMeterFrame(ShellServices& services, QWidget* parent);
};

// The main window's command 10002 on types 9 and 10: opens the channel
// voltmeter; one already open makes a beep.
void openVoltmeterFrame(ShellServices& services, QWidget* parent);

}  // namespace kvx
