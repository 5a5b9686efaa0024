#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace kvx::sim {

namespace {

std::uint32_t baudOf(speed_t speed)
{
    static constexpr std::array<std::pair<speed_t, std::uint32_t>, 14> rates = {{
        {B1200, 1200}, {B2400, 2400}, {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B500000, 500000},
        {B921600, 921600}, {B1000000, 1000000}, {B2000000, 2000000},
    }};
    for (auto [code, baud] : rates)
        if (code == speed)
            return baud;
    return 0;
}

}  // namespace

PtyServer::~PtyServer()
{
    hangUp();
}

void PtyServer::hangUp()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

bool PtyServer::open()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error_ = std::string("Cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    std::array<char, 128> name{};
    if (ptsname_r(master_, name.data(), name.size()) != 0) {
        error_ = std::string("Cannot name the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    path_ = name.data();
    // The slave's line discipline must be raw before the host opens it, or it
    // would echo our answers back to us.
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave_ < 0 || tcgetattr(slave_, &raw) != 0) {
        error_ = std::string("Cannot open the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    cfmakeraw(&raw);
    cfsetispeed(&raw, B19200);
    cfsetospeed(&raw, B19200);
    tcsetattr(slave_, TCSANOW, &raw);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    followHostLine();
    return true;
}

void PtyServer::serve(const std::atomic<bool>& stop)
{
    while (!stop.load() && !hungUp())
        step(std::chrono::milliseconds(50));
}

void PtyServer::step(std::chrono::milliseconds maxWait)
{
    if (master_ < 0)
        return;
    if (unplugDue()) {
        finishUnplugging();
        return;
    }
    // Wake exactly when the next answer byte is due: a wait rounded up to whole
    // milliseconds would hand answers to the host up to 1 ms late.
    std::chrono::nanoseconds wait = maxWait;
    if (const auto next = bus_.nextArrival())
        wait = std::clamp<std::chrono::nanoseconds>(*next - Clock::now(), std::chrono::nanoseconds(0), maxWait);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(wait);
    const timespec timeout{static_cast<time_t>(seconds.count()), static_cast<long>((wait - seconds).count())};
    std::array<pollfd, 3> fds{{{master_, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}}};
    if (tcp_) {
        fds[1].fd = tcp_->listenFd();
        fds[2].fd = tcp_->clientFd();  // -1 (ignored) while no host is connected
    }
    if (ppoll(fds.data(), fds.size(), &timeout, nullptr) > 0) {
        if (fds[0].revents & POLLIN)
            takeHostBytes();
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR))
            takeTcpBytes();
        if (fds[1].revents & POLLIN)
            tcp_->acceptClient();
    }
    sendDueBytes();
}

bool PtyServer::unplugDue() const
{
    if (!unplugAfter_)
        return false;
    std::size_t answered = 0;
    for (const auto& controller : bus_.controllers())
        answered += controller.requestsAnswered;
    return answered >= *unplugAfter_;
}

// Takes no more requests; once the last answer has left and the host has read
// it (a hang-up drops what the host has not read yet), the line hangs up.
void PtyServer::finishUnplugging()
{
    constexpr auto readAllowance = std::chrono::seconds(1);
    constexpr auto pollStep = std::chrono::milliseconds(2);
    bus_.unplugged = true;
    if (!unplugStarted_)
        unplugStarted_ = Clock::now();
    sendDueBytes();
    int unread = 0;
    if (::ioctl(slave_, TIOCINQ, &unread) != 0)
        unread = 0;
    const bool answerOut = !bus_.nextArrival() && unread == 0;
    if (answerOut || Clock::now() - *unplugStarted_ > readAllowance)
        hangUp();
    else
        std::this_thread::sleep_for(pollStep);
}

// The host sets the line through the slave; the master sees the same settings.
void PtyServer::followHostLine()
{
    termios line{};
    if (tcgetattr(master_, &line) != 0)
        return;
    LineSettings settings = bus_.hostLine();
    if (const auto baud = baudOf(cfgetospeed(&line)))
        settings.baud = baud;
    settings.parity = Parity::None;
    bus_.setHostLine(settings);
}

void PtyServer::takeHostBytes()
{
    followHostLine();
    std::array<std::uint8_t, 256> bytes{};
    const auto n = ::read(master_, bytes.data(), bytes.size());
    if (n > 0) {
        answerOverTcp_ = false;
        bus_.hostSends(std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(n)), Clock::now());
    }
}

void PtyServer::takeTcpBytes()
{
    std::array<std::uint8_t, 256> bytes{};
    const std::size_t n = tcp_->takeFromClient(bytes);
    if (n > 0) {
        answerOverTcp_ = true;
        bus_.hostSends(std::span<const std::uint8_t>(bytes.data(), n), Clock::now());
    }
}

void PtyServer::sendDueBytes()
{
    std::vector<std::uint8_t> due;
    const auto now = Clock::now();
    while (const auto byte = bus_.takeForHost(now))
        due.push_back(*byte);
    if (answerOverTcp_ && tcp_)
        tcp_->sendToClient(due);
    else
        writeToPty(due);
}

void PtyServer::writeToPty(std::span<const std::uint8_t> due)
{
    // A host that stops reading must not stall the server: give up on the
    // bytes after about a second of a full queue.
    std::size_t done = 0;
    for (int stalls = 0; done < due.size() && stalls < 100;) {
        const auto n = ::write(master_, due.data() + done, due.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EINTR) {
            pollfd fd{master_, POLLOUT, 0};
            poll(&fd, 1, 10);
            ++stalls;
        } else {
            return;
        }
    }
}

}  // namespace kvx::sim
