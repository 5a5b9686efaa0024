// TCP on the loopback interface for the tests of network ports: a free port,
// a listener, and a peer that runs a script on the one connection it takes,
// in a thread of its own (a device server that misbehaves on purpose).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kvx::test {

using Bytes = std::vector<std::uint8_t>;

// A port on 127.0.0.1 that nothing listened on a moment ago.
int freeLoopbackPort();

// One accepted connection, seen from the server's side.
class PeerConnection {
public:
    explicit PeerConnection(int fd) : fd_(fd) {}
    ~PeerConnection();
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    // Whatever arrives until `quiet` passes without a byte, or `limit` in all.
    Bytes read(std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
               std::chrono::milliseconds limit = std::chrono::milliseconds(2000));
    // Reads until `count` bytes came or `limit` passed.
    Bytes readCount(std::size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(2000));
    void send(const Bytes& bytes);
    void close();

private:
    int fd_ = -1;
};

class LoopbackListener {
public:
    // Listens on 127.0.0.1 at `port` (0: a free one), with room for `backlog`
    // connections that nobody has accepted yet.
    explicit LoopbackListener(int port = 0, int backlog = 4);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    // "tcp://127.0.0.1:PORT" or "rfc2217://127.0.0.1:PORT".
    std::string address(const std::string& scheme = "tcp://") const;
    // The next connection within `limit`, or -1.
    int accept(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

private:
    int fd_ = -1;
    int port_ = 0;
};

// Takes one connection and runs `script` on it in a thread; the destructor
// waits for the script to end.
class ScriptedPeer {
public:
    using Script = std::function<void(PeerConnection&)>;
    explicit ScriptedPeer(Script script);
    ~ScriptedPeer();

    std::string address(const std::string& scheme = "tcp://") const { return listener_.address(scheme); }
    // The script took a connection.
    bool connected() const { return connected_; }

private:
    LoopbackListener listener_;
    std::atomic<bool> connected_{false};
    std::thread thread_;
};

}  // namespace kvx::test
