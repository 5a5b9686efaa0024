// The devices of this computer behind a configured path: a network port for
// "tcp://" and "rfc2217://" paths, a termios tty for every other one.
#pragma once

#include <filesystem>

#include "link/serial_device.h"
#include "link/usb_latency.h"

namespace kvx {

// `sysfsRoot` is where a USB adapter's latency timer is looked up.
DeviceFactory hostDeviceFactory(const std::filesystem::path& sysfsRoot = defaultSysfsRoot);

}  // namespace kvx
