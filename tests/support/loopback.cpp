/*
 * Plays the far end of a TCP connection on 127.0.0.1. A listener binds and listens as it is
 * constructed; a scripted peer accepts one connection on its own thread and passes it to the
 * script, and the connection closes when the script returns. Reads hand back whatever came before
 * a timeout, an error or the end of the stream, so a short result is not reported separately.
 */
#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvx::test {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Asks the socket itself, because a bind to port 0 leaves the choice of port to the kernel.
int boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative: poll would take a negative timeout as a wait without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

int freeLoopbackPort()
{
    // The probe closes on return, so nobody listens on the port, but nothing reserves it either.
    const LoopbackListener probe;
    return probe.port();
}

PeerConnection::~PeerConnection()
{
    close();
}

void PeerConnection::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second close harmless and turns later reads and sends into no-ops.
    fd_ = -1;
}

Bytes PeerConnection::read(std::chrono::milliseconds quiet, std::chrono::milliseconds limit)
{
    Bytes bytes;
    const auto deadline = Clock::now() + limit;
    while (fd_ >= 0) {
        pollfd entry{fd_, POLLIN, 0};
        // Each wait ends after `quiet` without data, or sooner when the deadline is nearer: with
        // 50 ms quiet and 20 ms left, it waits 20 ms.
        const int wait = std::min(msLeft(deadline), static_cast<int>(quiet.count()));
        if (::poll(&entry, 1, wait) <= 0)
            break;
        std::uint8_t chunk[512];
        const ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
        if (count <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    return bytes;
}

Bytes PeerConnection::readCount(std::size_t count, std::chrono::milliseconds limit)
{
    Bytes bytes;
    const auto deadline = Clock::now() + limit;
    while (fd_ >= 0 && bytes.size() < count) {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, msLeft(deadline)) <= 0)
            break;
        std::uint8_t chunk[512];
        // Takes no more than is still missing, so surplus bytes stay in the socket for the next
        // read.
        const ssize_t got = ::recv(fd_, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

void PeerConnection::send(const Bytes& bytes)
{
    // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE and could end the
    // test process.
    if (fd_ >= 0)
        ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

LoopbackListener::LoopbackListener(int port, int backlog)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = loopback(port);
    ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(fd_, backlog);
    port_ = boundPort(fd_);
}

LoopbackListener::~LoopbackListener()
{
    ::close(fd_);
}

std::string LoopbackListener::address(const std::string& scheme) const
{
    return scheme + "127.0.0.1:" + std::to_string(port_);
}

int LoopbackListener::accept(std::chrono::milliseconds limit)
{
    pollfd entry{fd_, POLLIN, 0};
    // A caller gets -1 on a timeout, and otherwise owns the descriptor.
    if (::poll(&entry, 1, static_cast<int>(limit.count())) <= 0)
        return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

// The thread starts in the initialiser list, so the members it uses must be declared before
// thread_.
ScriptedPeer::ScriptedPeer(Script script)
    : thread_([this, script = std::move(script)] {
          const int fd = listener_.accept();
          if (fd < 0)
              return;
          connected_ = true;
          PeerConnection connection(fd);
          script(connection);
      })
{
}

ScriptedPeer::~ScriptedPeer()
{
    // Waits for the script to finish, or for accept to give up if nobody connects.
    thread_.join();
}

}  // namespace kvx::test
