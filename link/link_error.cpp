#include "link/link_error.h"

#include <array>

namespace kvx {

std::string linkErrorText(LinkError code)
{
    static constexpr std::array<const char*, 9> texts = {
        "NO ERROR",           "TRANSMIT ERROR", "SINGLE SOH RECEIVED",  "LRC CHECKSUM ERROR",
        "TIMEOUT",            "SERIAL PORT NOT OPEN", "OUTPUT LENGTH = 0", "ACK NOT RECEIVED",
        "SERIAL PORT DISCONNECTED",
    };
    const auto index = static_cast<std::size_t>(code);
    return index < texts.size() ? texts[index] : std::string();
}

std::string linkErrorMessage(char stationId, LinkError code)
{
    const auto number = static_cast<unsigned>(code);
    if (number <= static_cast<unsigned>(LinkError::Disconnected))
        return std::string("KVX ") + stationId + ": " + linkErrorText(code);
    return "UNKNOWN ERROR " + std::to_string(number);
}

}  // namespace kvx
