#include "link/device_factory.h"

#include "link/network_address.h"
#include "link/network_serial_device.h"
#include "link/posix_serial_device.h"

namespace kvx {

DeviceFactory hostDeviceFactory(const std::filesystem::path& sysfsRoot)
{
    return [sysfsRoot](const std::string& path) -> std::unique_ptr<SerialDevice> {
        if (isNetworkPath(path))
            return std::make_unique<NetworkSerialDevice>();
        return std::make_unique<PosixSerialDevice>(sysfsRoot);
    };
}

}  // namespace kvx
