#include "link/posix_serial_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "link/poll_wait.h"

namespace kvx {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Handing bytes to the driver may take 10 ms per byte plus 10 ms.
constexpr auto writeTimePerByte = 10ms;
constexpr auto writeTimeBase = 10ms;
// Beyond twice the frame time, a transmitter that has not emptied is stuck.
constexpr auto drainAllowance = 100ms;

struct BaudCode {
    std::uint32_t baud;
    speed_t code;
};

constexpr BaudCode baudCodes[] = {
    {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},
    {38400, B38400},     {57600, B57600},     {115200, B115200},   {230400, B230400},
    {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> speedCode(std::uint32_t baud)
{
    for (const BaudCode& entry : baudCodes)
        if (entry.baud == baud)
            return entry.code;
    return std::nullopt;
}

std::optional<std::uint32_t> baudOf(speed_t code)
{
    for (const BaudCode& entry : baudCodes)
        if (entry.code == code)
            return entry.baud;
    return std::nullopt;
}

constexpr tcflag_t parityBits = PARENB | CMSPAR | PARODD;

tcflag_t parityFlags(Parity parity)
{
    switch (parity) {
    case Parity::None: return 0;
    case Parity::Mark: return PARENB | CMSPAR | PARODD;
    case Parity::Space: return PARENB | CMSPAR;
    }
    return 0;
}

std::string deviceName(const std::string& path)
{
    return "The serial device " + path;
}

std::string busyText(const std::string& path)
{
    return deviceName(path) + " is in use by another program.";
}

std::string openErrorText(const std::string& path, int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return deviceName(path) + " does not exist.";
    case ENXIO:
    case ENODEV:
    case EIO:
        return "There is no serial port hardware behind " + path + ".";
    case EACCES:
    case EPERM:
        return "No permission to use " + path +
               ": your user must be in the dialout group (sudo usermod -aG dialout $USER),"
               " or is in it but has not logged in again since.";
    case EBUSY:
        return busyText(path);
    default:
        return "Cannot open " + path + ": " + std::strerror(error) + ".";
    }
}

std::string goneText(const std::string& path)
{
    return deviceName(path) + " was disconnected.";
}

// The text for a failing call on an open device: a vanished adapter answers EIO.
std::string deviceErrorText(const std::string& path, int error)
{
    if (error == EIO || error == ENXIO || error == ENODEV || error == EBADF)
        return goneText(path);
    return deviceName(path) + " failed: " + std::strerror(error) + ".";
}

std::string notOpenText()
{
    return "The serial device is not open.";
}

// Why the settings read back differ from those applied, or empty when they match.
std::string droppedSetting(const std::string& path, const termios& applied, const termios& readBack,
                           const LineSettings& line)
{
    if ((readBack.c_cflag & parityBits) != (applied.c_cflag & parityBits)) {
        if (line.parity == Parity::None)
            return deviceName(path) + " did not turn parity off.";
        return deviceName(path) + " cannot send mark and space parity, which nine-bit mode needs.";
    }
    if (cfgetospeed(&readBack) != cfgetospeed(&applied) || cfgetispeed(&readBack) != cfgetispeed(&applied))
        return deviceName(path) + " did not accept " + std::to_string(line.baud) + " baud.";
    return {};
}

// Sleeps for `step`, but not past the deadline.
void sleepAtMost(std::chrono::nanoseconds step, Clock::time_point deadline)
{
    std::this_thread::sleep_until(std::min(Clock::now() + step, deadline));
}

// The transmitter-empty bit, or nothing where the driver does not report it
// (USB adapters, pseudo-terminals).
std::optional<bool> transmitterEmpty(int fd)
{
    unsigned int lineStatus = 0;
    if (::ioctl(fd, TIOCSERGETLSR, &lineStatus) != 0)
        return std::nullopt;
    return (lineStatus & TIOCSER_TEMT) != 0;
}

bool drainBlocking(int fd)
{
    while (::tcdrain(fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

}  // namespace

PosixSerialDevice::~PosixSerialDevice()
{
    close();
}

bool PosixSerialDevice::fail(const std::string& what)
{
    error_ = what;
    return false;
}

bool PosixSerialDevice::open(const std::string& path)
{
    close();
    error_.clear();
    latencyAdvice_.clear();
    latencyTimerMs_.reset();
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return fail(openErrorText(path, errno));
    if (!lockExclusively() || !makeRaw()) {
        close();
        return false;
    }
    int dtr = TIOCM_DTR;
    ::ioctl(fd_, TIOCMBIS, &dtr);  // pseudo-terminals have no modem lines
    requestLowLatency();
    checkLatencyTimer();
    return true;
}

// Lets the driver hand on received bytes at once instead of batching them.
// Pseudo-terminals and some drivers have no such setting; a refusal leaves
// the driver as it was.
void PosixSerialDevice::requestLowLatency()
{
    serial_struct serial{};
    if (::ioctl(fd_, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY))
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(fd_, TIOCSSERIAL, &serial);
}

// After the low-latency request, which some drivers turn into a 1 ms timer.
void PosixSerialDevice::checkLatencyTimer()
{
    if (const auto timer = findLatencyTimer(sysfsRoot_, path_)) {
        latencyAdvice_ = kvx::latencyAdvice(path_, *timer);
        latencyTimerMs_ = timer->milliseconds;
    }
}

bool PosixSerialDevice::lockExclusively()
{
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? busyText(path_) : deviceErrorText(path_, errno));
    // Later opens by other programs fail with EBUSY (root is exempt; the flock still holds).
    ::ioctl(fd_, TIOCEXCL);
    return true;
}

bool PosixSerialDevice::makeRaw()
{
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        return fail(errno == ENOTTY ? path_ + " is not a serial device." : deviceErrorText(path_, errno));
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS | parityBits);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0)
        return fail(deviceErrorText(path_, errno));
    ::tcflush(fd_, TCIOFLUSH);
    line_ = LineSettings{};
    line_.baud = baudOf(::cfgetospeed(&settings)).value_or(line_.baud);
    return true;
}

void PosixSerialDevice::close()
{
    readAhead_.clear();
    if (fd_ < 0)
        return;
    ::ioctl(fd_, TIOCNXCL);  // the flag outlives us on a pseudo-terminal whose master stays open
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

bool PosixSerialDevice::applyLine(const LineSettings& line)
{
    if (fd_ < 0)
        return fail(notOpenText());
    const std::optional<speed_t> speed = speedCode(line.baud);
    if (!speed)
        return fail(deviceName(path_) + " cannot run at " + std::to_string(line.baud) + " baud.");
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        return fail(deviceErrorText(path_, errno));
    ::cfsetispeed(&settings, *speed);
    ::cfsetospeed(&settings, *speed);
    settings.c_cflag = (settings.c_cflag & ~parityBits) | parityFlags(line.parity);
    // A byte with bad parity reads as 0, which the frame's check byte catches.
    settings.c_iflag &= ~(INPCK | PARMRK | IGNPAR);
    if (line.checkParity && line.parity != Parity::None)
        settings.c_iflag |= INPCK;
    // TCSADRAIN: bytes already queued leave with the parity they were written with.
    while (::tcsetattr(fd_, TCSADRAIN, &settings) != 0)
        if (errno != EINTR)
            return fail(deviceErrorText(path_, errno));
    termios readBack{};
    if (::tcgetattr(fd_, &readBack) != 0)
        return fail(deviceErrorText(path_, errno));
    if (std::string dropped = droppedSetting(path_, settings, readBack, line); !dropped.empty())
        return fail(dropped);
    line_ = line;
    return true;
}

bool PosixSerialDevice::enableKernelRs485()
{
    if (fd_ < 0)
        return fail(notOpenText());
    const std::string refused = deviceName(path_) + " does not offer the kernel's RS-485 mode;"
                                                    " switch its direction by RTS or let the adapter do it.";
    serial_rs485 rs485{};
    if (::ioctl(fd_, TIOCGRS485, &rs485) != 0)
        return fail(refused);
    rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    rs485.flags &= ~SER_RS485_RTS_AFTER_SEND;
    rs485.delay_rts_before_send = 0;
    rs485.delay_rts_after_send = 0;  // the answer follows the request at once
    if (::ioctl(fd_, TIOCSRS485, &rs485) != 0)
        return fail(refused);
    serial_rs485 readBack{};
    if (::ioctl(fd_, TIOCGRS485, &readBack) != 0)
        return fail(refused);
    const bool enabled = (readBack.flags & SER_RS485_ENABLED) && (readBack.flags & SER_RS485_RTS_ON_SEND) &&
                         !(readBack.flags & SER_RS485_RTS_AFTER_SEND);
    return enabled || fail(refused);
}

bool PosixSerialDevice::write(std::span<const std::uint8_t> bytes)
{
    return send(bytes, {});
}

bool PosixSerialDevice::writeThenPause(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause)
{
    return send(bytes, pause);
}

bool PosixSerialDevice::send(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause)
{
    if (fd_ < 0)
        return fail(notOpenText());
    const auto start = Clock::now();
    const auto deadline = start + writeTimePerByte * static_cast<std::int64_t>(bytes.size()) + writeTimeBase;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return fail(deviceErrorText(path_, errno));
        // The output queue is full: wait for room.
        switch (waitFor(fd_, POLLOUT, deadline)) {
        case PollResult::Ready: break;
        case PollResult::TimedOut: return fail(deviceName(path_) + " did not take the bytes to send in time.");
        case PollResult::HungUp: return fail(goneText(path_));
        case PollResult::Failed: return fail(deviceErrorText(path_, errno));
        }
    }
    return waitTransmitterEmpty(bytes.size(), start, pause);
}

bool PosixSerialDevice::waitTransmitterEmpty(std::size_t byteCount, Clock::time_point writeStart,
                                             std::chrono::microseconds pause)
{
    const auto frameTime = byteTime() * static_cast<std::int64_t>(byteCount);
    const auto deadline = writeStart + 2 * frameTime + drainAllowance;
    if (!drainOutputQueue(deadline))
        return false;
    if (transmitterEmpty(fd_)) {
        if (!waitShiftRegisterEmpty(deadline))
            return false;
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
        return true;
    }
    // No transmitter state from the driver: the last stop bit cannot leave
    // before the frame time of the bytes has passed since the write began.
    std::this_thread::sleep_until(writeStart + frameTime + pause);
    return true;
}

bool PosixSerialDevice::drainOutputQueue(Clock::time_point deadline)
{
    for (;;) {
        int queued = 0;
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0)
            return drainBlocking(fd_) || fail(deviceErrorText(path_, errno));
        if (queued <= 0)
            return true;
        if (Clock::now() >= deadline)
            return fail(deviceName(path_) + " did not finish sending.");
        // At least `queued` characters are still to go, so sleeping for one
        // less than that never passes the last stop bit.
        sleepAtMost(byteTime() * std::max(queued - 1, 1), deadline);
    }
}

bool PosixSerialDevice::waitShiftRegisterEmpty(Clock::time_point deadline)
{
    for (;;) {
        const std::optional<bool> empty = transmitterEmpty(fd_);
        if (!empty)
            return fail(deviceErrorText(path_, errno));
        if (*empty)
            return true;
        if (Clock::now() >= deadline)
            return fail(deviceName(path_) + " did not finish sending.");
        // One character time at most, so RTS drops soon after the last stop bit.
        sleepAtMost(byteTime(), deadline);
    }
}

ReadStatus PosixSerialDevice::readByte(std::uint8_t& byte, std::chrono::milliseconds timeout)
{
    return readAhead_.next(byte, [&] { return fillReadAhead(Clock::now() + timeout); });
}

std::size_t PosixSerialDevice::bytesWaiting() const
{
    int queued = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &queued) != 0 || queued < 0)
        queued = 0;
    return readAhead_.size() + static_cast<std::size_t>(queued);
}

ReadStatus PosixSerialDevice::fillReadAhead(Clock::time_point deadline)
{
    if (fd_ < 0) {
        fail(notOpenText());
        return ReadStatus::Gone;
    }
    for (;;) {
        switch (waitFor(fd_, POLLIN, deadline)) {
        case PollResult::Ready: break;
        case PollResult::TimedOut: return ReadStatus::Timeout;
        case PollResult::HungUp: fail(goneText(path_)); return ReadStatus::Gone;
        case PollResult::Failed: fail(deviceErrorText(path_, errno)); return ReadStatus::Gone;
        }
        const auto room = readAhead_.room();
        const ssize_t count = ::read(fd_, room.data(), room.size());
        if (count > 0) {
            readAhead_.added(static_cast<std::size_t>(count));
            return ReadStatus::Byte;
        }
        // Readable yet empty: the tty was hung up (with VMIN = 0 a live one
        // only reads 0 bytes when poll did not report input).
        if (count == 0) {
            fail(goneText(path_));
            return ReadStatus::Gone;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            fail(deviceErrorText(path_, errno));
            return ReadStatus::Gone;
        }
    }
}

void PosixSerialDevice::setRts(bool on)
{
    if (fd_ < 0)
        return;
    int rts = TIOCM_RTS;
    ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &rts);  // pseudo-terminals have no modem lines
}

void PosixSerialDevice::discardInput()
{
    readAhead_.clear();
    if (fd_ >= 0)
        ::tcflush(fd_, TCIFLUSH);
}

std::chrono::nanoseconds PosixSerialDevice::byteTime() const
{
    // Start bit, 8 data bits, the parity bit if any, one stop bit.
    const std::uint64_t bits = line_.parity == Parity::None ? 10 : 11;
    const std::uint64_t baud = std::max<std::uint32_t>(line_.baud, 1);
    return std::chrono::nanoseconds((bits * 1'000'000'000ULL + baud - 1) / baud);
}

DeviceFactory posixDeviceFactory(const std::filesystem::path& sysfsRoot)
{
    return [sysfsRoot](const std::string&) -> std::unique_ptr<SerialDevice> {
        return std::make_unique<PosixSerialDevice>(sysfsRoot);
    };
}

}  // namespace kvx
