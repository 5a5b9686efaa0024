#include "link/network_address.h"

#include <algorithm>
#include <charconv>

namespace kvx {

namespace {

bool validPort(std::string_view text, PortZero portZero)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           (value >= 1 || portZero == PortZero::Allowed) && value <= 65535;
}

bool validHostName(std::string_view host)
{
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

// Hexadecimal groups and colons (a dotted IPv4 tail allowed), then an
// optional zone after '%' (an interface name or number).
bool validIpv6(std::string_view host)
{
    const std::size_t percent = host.find('%');
    const std::string_view address = host.substr(0, percent);
    const bool addressOk = !address.empty() && std::all_of(address.begin(), address.end(), [](char c) {
        return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
    });
    if (percent == std::string_view::npos)
        return addressOk;
    return addressOk && validHostName(host.substr(percent + 1));
}

}  // namespace

std::string NetworkAddress::hostAndPort() const
{
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + port;
}

bool isNetworkPath(std::string_view path)
{
    return path.starts_with(rawTcpScheme) || path.starts_with(rfc2217Scheme);
}

std::optional<NetworkAddress> parseNetworkAddress(std::string_view path, PortZero portZero)
{
    NetworkAddress address;
    if (path.starts_with(rawTcpScheme)) {
        path.remove_prefix(rawTcpScheme.size());
    } else if (path.starts_with(rfc2217Scheme)) {
        address.protocol = NetworkProtocol::Rfc2217;
        path.remove_prefix(rfc2217Scheme.size());
    } else {
        return std::nullopt;
    }
    const std::size_t colon = path.rfind(':');
    if (colon == std::string_view::npos || !validPort(path.substr(colon + 1), portZero))
        return std::nullopt;
    std::string_view host = path.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        if (!validIpv6(host))
            return std::nullopt;
    } else if (!validHostName(host)) {
        return std::nullopt;
    }
    address.host = std::string(host);
    address.port = std::string(path.substr(colon + 1));
    return address;
}

}  // namespace kvx
