// Debian's ser2net as the device server of the tests: started on a free
// loopback port with a configuration file written for it, serving one serial
// device in raw TCP or RFC 2217, and stopped again by its process id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "support/child_process.h"

namespace kvx::test {

class Ser2net {
public:
    enum class Mode { RawTcp, Rfc2217 };

    // The installed ser2net, or empty (the tests that need it then skip).
    static std::string program();
    static constexpr const char* missingText =
        "ser2net is not installed: the network port tests need Debian's ser2net "
        "(apt-get install ser2net; scripts/common.sh installs it)";

    // Serves `device` (at `baud`, 8N1, until an RFC 2217 client sets
    // another) from `folder`, where the configuration and ser2net's messages
    // are kept; port 0 picks a free one.
    Ser2net(std::string device, Mode mode, std::filesystem::path folder, int port = 0, std::uint32_t baud = 19200);
    ~Ser2net();

    // Starts it and waits until it listens; false (with its messages in
    // `why`) when it does not.
    bool start(std::string& why);
    void stop();

    int port() const { return port_; }
    // "tcp://127.0.0.1:PORT" or "rfc2217://127.0.0.1:PORT".
    std::string address() const;

private:
    bool listening() const;

    std::string device_;
    Mode mode_;
    std::filesystem::path folder_;
    int port_;
    std::uint32_t baud_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace kvx::test
