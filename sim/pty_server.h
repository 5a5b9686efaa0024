// Serves a simulated bus on a pseudo-terminal, so that any serial program (and
// our own termios driver) can talk to the simulated controllers, and on a raw
// TCP port as well when given one. A pseudo-terminal carries neither parity
// nor RTS: only SOH mode works on it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "sim/sim_bus.h"
#include "sim/tcp_line_server.h"

namespace kvx::sim {

class PtyServer {
public:
    explicit PtyServer(SimBus& bus) : bus_(bus) {}
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal; its device path is path() afterwards.
    bool open();
    const std::string& path() const { return path_; }
    const std::string& errorText() const { return error_; }

    // Pulls the adapter once the controllers have sent `answers` answers in
    // all: the last of them still reaches the host, then the pseudo-terminal
    // hangs up, as a USB adapter does when it is pulled out.
    void unplugAfter(std::size_t answers) { unplugAfter_ = answers; }
    bool hungUp() const { return master_ < 0 && !path_.empty(); }

    // Serves the line on `tcp` too (which must outlive the serving): the
    // answers go to whichever side sent the last request.
    void alsoServe(TcpLineServer& tcp) { tcp_ = &tcp; }

    // Serves until `stop` is set or the line has hung up.
    void serve(const std::atomic<bool>& stop);
    // Waits at most `maxWait` for bytes from the host, feeds them to the bus
    // and sends back every answer byte that is due.
    void step(std::chrono::milliseconds maxWait);

private:
    void takeHostBytes();
    void takeTcpBytes();
    void sendDueBytes();
    void writeToPty(std::span<const std::uint8_t> bytes);
    void followHostLine();
    bool unplugDue() const;
    void finishUnplugging();
    void hangUp();

    SimBus& bus_;
    int master_ = -1;
    int slave_ = -1;  // held open so the line survives the host closing it
    std::string path_;
    std::string error_;
    std::optional<std::size_t> unplugAfter_;
    std::optional<Clock::time_point> unplugStarted_;
    TcpLineServer* tcp_ = nullptr;
    bool answerOverTcp_ = false;
};

}  // namespace kvx::sim
