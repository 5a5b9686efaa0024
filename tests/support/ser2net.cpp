/*
 * Writes a configuration file, launches ser2net on it as a child process and polls the kernel's
 * socket table until the port listens. The port is settled at construction, so the address is
 * known before the start and stays the same over a stop and another start. Configuration, log and
 * pid file share one folder, and the log supplies the reason when starting fails.
 */
#include "support/ser2net.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/loopback.h"

namespace kvx::test {

namespace {

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Takes the first candidate this user may execute, in the order listed.
std::string Ser2net::program()
{
    for (const char* candidate : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"})
        if (::access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

Ser2net::Ser2net(std::string device, Mode mode, std::filesystem::path folder, int port, std::uint32_t baud)
    : device_(std::move(device)), mode_(mode), folder_(std::move(folder)), port_(port == 0 ? freeLoopbackPort() : port),
      baud_(baud)
{
}

Ser2net::~Ser2net()
{
    stop();
}

std::string Ser2net::address() const
{
    return (mode_ == Mode::Rfc2217 ? "rfc2217://127.0.0.1:" : "tcp://127.0.0.1:") + std::to_string(port_);
}

bool Ser2net::start(std::string& why)
{
    const auto configuration = folder_ / "ser2net.yaml";
    const auto log = folder_ / "ser2net.log";
    {
        // The enclosing block closes the stream, which flushes the file before the process that
        // reads it is launched.
        std::ofstream out(configuration);
        out << "connection: &kvx\n"
            << "    accepter: " << (mode_ == Mode::Rfc2217 ? "telnet(rfc2217),tcp(nodelay)," : "tcp(nodelay),") << "127.0.0.1,"
            << port_ << "\n"
            << "    connector: serialdev," << device_ << "," << baud_ << "n81,local\n"
            << "    options:\n"
            << "      kickolduser: true\n"
            << "      chardelay: false\n";
    }
    // -n: stay in the foreground; -u: no UUCP lock files.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{program(), "-n", "-u", "-c", configuration.string(), "-P",
                                 (folder_ / "ser2net.pid").string()},
        log);
    // 250 tries of 20 ms give about 5 s; the loop ends sooner if the process is no longer running.
    for (int tries = 0; tries < 250 && process_->started(); ++tries) {
        if (listening())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why = "ser2net did not listen on port " + std::to_string(port_) + ": " + readText(log);
    return false;
}

// Does nothing without a process, so the destructor may call it after an explicit stop.
void Ser2net::stop()
{
    if (process_)
        process_->stop();
    process_.reset();
}

// Whether a socket listens at 127.0.0.1:port, read from the kernel's table
// rather than by connecting (a connection would make ser2net open the device).
bool Ser2net::listening() const
{
    std::ifstream table("/proc/net/tcp");
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", static_cast<unsigned>(port_));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is LISTEN; without that check a connection using the same local port would
        // match too. The table's heading line fails the address comparison.
        if (local == wanted && state == "0A")
            return true;
    }
    return false;
}

}  // namespace kvx::test
