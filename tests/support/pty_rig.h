// A PtyServer serving a simulated bus in a thread of its own, for the tests
// and benchmarks that reach the simulated line through a real device (the
// termios driver, ser2net). While it serves, only that thread touches the
// bus: stop it to read or change the bus, start it again after.
#pragma once

#include <atomic>
#include <thread>

#include "sim/pty_server.h"

namespace kvx::test {

class PtyRig {
public:
    explicit PtyRig(sim::SimBus& bus) : server_(bus) {}
    ~PtyRig() { stop(); }
    PtyRig(const PtyRig&) = delete;
    PtyRig& operator=(const PtyRig&) = delete;

    bool open() { return server_.open(); }
    const sim::PtyServer& server() const { return server_; }
    void start()
    {
        stop_ = false;
        thread_ = std::thread([this] { server_.serve(stop_); });
    }
    void stop()
    {
        if (!thread_.joinable())
            return;
        stop_ = true;
        thread_.join();
    }

private:
    sim::PtyServer server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kvx::test
