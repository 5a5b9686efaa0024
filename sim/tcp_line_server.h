// The simulated line on a raw TCP port, beside its pseudo-terminal: one host at
// a time sends requests and takes the answers, as through a device server in
// raw mode. A second host is turned away while one is connected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kvx::sim {

class TcpLineServer {
public:
    TcpLineServer() = default;
    ~TcpLineServer();
    TcpLineServer(const TcpLineServer&) = delete;
    TcpLineServer& operator=(const TcpLineServer&) = delete;

    // Listens at "tcp://HOST:PORT" (HOST a numeric address; port 0 picks a
    // free one). False with the reason in errorText().
    bool listen(const std::string& address);
    // Where it listens, with the port it got: "tcp://127.0.0.1:40123".
    const std::string& address() const { return address_; }
    const std::string& errorText() const { return error_; }

    int listenFd() const { return listen_; }
    // The connected host, or -1.
    int clientFd() const { return client_; }
    // A host knocks at the listening socket.
    void acceptClient();
    // What the connected host sent, without waiting; 0 when nothing came or
    // the host has gone (the connection is closed then).
    std::size_t takeFromClient(std::span<std::uint8_t> into);
    // Sends to the connected host; bytes it does not take within about a
    // second are dropped, so that a host that stops reading cannot stall the line.
    void sendToClient(std::span<const std::uint8_t> bytes);

private:
    void dropClient();

    int listen_ = -1;
    int client_ = -1;
    std::string address_;
    std::string error_;
};

}  // namespace kvx::sim
