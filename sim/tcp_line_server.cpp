/*
 * Carries raw bytes between one TCP client and its owner, which watches the two descriptors and
 * calls in when they are ready. listen() has to succeed before acceptClient() is of use. A
 * descriptor of -1 means none, and a client that hangs up or fails is dropped, which makes room
 * for the next one.
 */
#include "sim/tcp_line_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "link/network_address.h"

namespace kvx::sim {

namespace {

constexpr int backlog = 4;
constexpr int sendStallLimit = 100;
constexpr int sendStallWaitMs = 10;

}  // namespace

TcpLineServer::~TcpLineServer()
{
    dropClient();
    if (listen_ >= 0)
        ::close(listen_);
}

bool TcpLineServer::listen(const std::string& text)
{
    const auto parsed = parseNetworkAddress(text, PortZero::Allowed);
    if (!parsed || parsed->protocol != NetworkProtocol::RawTcp) {
        error_ = text + " is not an address to listen at: write tcp://HOST:PORT, such as tcp://127.0.0.1:4001.";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The numeric flags keep getaddrinfo from asking a name server, so a host name fails at once
    // instead of waiting for a lookup.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (const int lookup = ::getaddrinfo(parsed->host.c_str(), parsed->port.c_str(), &hints, &found); lookup != 0) {
        error_ = "Cannot listen at " + text + ": " + ::gai_strerror(lookup) + " (HOST must be a numeric address).";
        return false;
    }
    listen_ = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    const int on = 1;
    // Lets a restarted server bind its port again while old connections still linger in TIME_WAIT.
    if (listen_ >= 0)
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool listening = listen_ >= 0 && ::bind(listen_, found->ai_addr, found->ai_addrlen) == 0 &&
                           ::listen(listen_, backlog) == 0;
    ::freeaddrinfo(found);
    if (!listening) {
        error_ = "Cannot listen at " + text + ": " + std::strerror(errno) + ".";
        return false;
    }
    sockaddr_storage bound{};
    // Port 0 is replaced by a real one at bind time, so the port has to be read back from the
    // socket.
    socklen_t length = sizeof bound;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&bound), &length);
    std::array<char, 64> boundPort{};
    ::getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, nullptr, 0, boundPort.data(), boundPort.size(),
                  NI_NUMERICSERV);
    NetworkAddress shown = *parsed;
    shown.port = boundPort.data();
    address_ = std::string(rawTcpScheme) + shown.hostAndPort();
    return true;
}

void TcpLineServer::acceptClient()
{
    // The non-blocking flag applies to the new connection, not to listen_, so call this once
    // listen_ is readable or it can wait for a client.
    const int knocking = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (knocking < 0)
        return;
    // A second client is accepted and closed at once, so that it sees the refusal instead of
    // hanging in the backlog.
    if (client_ >= 0) {
        ::close(knocking);
        return;
    }
    client_ = knocking;
    // Small answers go out at once instead of being held back by Nagle's algorithm.
    const int on = 1;
    ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

std::size_t TcpLineServer::takeFromClient(std::span<std::uint8_t> into)
{
    if (client_ < 0)
        return 0;
    const ssize_t count = ::recv(client_, into.data(), into.size(), MSG_DONTWAIT);
    if (count > 0)
        return static_cast<std::size_t>(count);
    // A count of zero is the client's orderly close. An empty span would give zero too, so the
    // caller must offer room for at least one byte.
    if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        dropClient();
    return 0;
}

void TcpLineServer::sendToClient(std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    // Stalls add up over the whole call and are not reset by progress: 100 waits of up to 10 ms
    // make about one second. dropClient() sets client_ to -1, which also ends the loop.
    for (int stalls = 0; client_ >= 0 && done < bytes.size() && stalls < sendStallLimit;) {
        const ssize_t count = ::send(client_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            pollfd entry{client_, POLLOUT, 0};
            ::poll(&entry, 1, sendStallWaitMs);
            ++stalls;
        } else {
            dropClient();
        }
    }
}

void TcpLineServer::dropClient()
{
    if (client_ >= 0)
        ::close(client_);
    client_ = -1;
}

}  // namespace kvx::sim
