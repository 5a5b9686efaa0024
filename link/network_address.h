// Device paths that name a serial device server on the network instead of a
// tty: "tcp://HOST:PORT" (the bytes as they are, the server's own line
// settings apply) and "rfc2217://HOST:PORT" (telnet with the COM port option,
// which carries the baud rate and framing too). HOST is a name, an IPv4
// address or an IPv6 address in brackets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvx {

enum class NetworkProtocol { RawTcp, Rfc2217 };

struct NetworkAddress {
    NetworkProtocol protocol = NetworkProtocol::RawTcp;
    std::string host;  // without the brackets of an IPv6 address
    std::string port;  // decimal, 1..65535

    // "host:port" as the user wrote it, for messages.
    std::string hostAndPort() const;
};

inline constexpr std::string_view rawTcpScheme = "tcp://";
inline constexpr std::string_view rfc2217Scheme = "rfc2217://";

// Whether the path starts with one of the two schemes (well formed or not).
bool isNetworkPath(std::string_view path);

// Port 0 asks a listening server to pick a free port; a client cannot connect to it.
enum class PortZero { Refused, Allowed };

// The address of a well-formed network path; nothing for any other path.
std::optional<NetworkAddress> parseNetworkAddress(std::string_view path, PortZero portZero = PortZero::Refused);

}  // namespace kvx
