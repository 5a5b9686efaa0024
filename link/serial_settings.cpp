/*
 * Converts direction controls to and from their text names and finds a port's device mapping, with
 * port characters '1' to '8' standing for array slots 0 to 7.
 */
#include "link/serial_settings.h"

#include <utility>

namespace kvx {

std::string_view directionName(DirectionControl control)
{
    switch (control) {
    case DirectionControl::Rts: return "rts";
    case DirectionControl::KernelRs485: return "rs485";
    case DirectionControl::None: return "none";
    }
    return "rts";
}

std::optional<DirectionControl> directionFromName(std::string_view name)
{
    // Searching through directionName keeps one spelling for both ways; a new enumerator has to
    // join this list to be found.
    for (auto control : {DirectionControl::Rts, DirectionControl::KernelRs485, DirectionControl::None})
        if (directionName(control) == name)
            return control;
    return std::nullopt;
}

std::string defaultDevicePath(char port)
{
    // Port '3' gives '3' - '1' = 2, so /dev/ttyS2.
    return "/dev/ttyS" + std::to_string(port - '1');
}

std::array<PortMapping, portCount> SerialSettings::defaultPorts()
{
    std::array<PortMapping, portCount> ports;
    for (std::size_t i = 0; i < portCount; ++i)
        ports[i].devicePath = defaultDevicePath(static_cast<char>('1' + i));
    return ports;
}

const PortMapping* SerialSettings::mapping(char port) const
{
    if (port < '1' || port > '8')
        return nullptr;
    return &ports[static_cast<std::size_t>(port - '1')];
}

PortMapping* SerialSettings::mapping(char port)
{
    // The const overload does the range check; const may be dropped because this object is itself
    // non-const.
    return const_cast<PortMapping*>(std::as_const(*this).mapping(port));
}

}  // namespace kvx
