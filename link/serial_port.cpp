#include "link/serial_port.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "link/network_address.h"

namespace kvx {

namespace {
constexpr std::uint8_t echoProbeByte = 0x04;
}

SerialPort::SerialPort(SerialSettings& settings, DeviceFactory factory)
    : settings_(settings), factory_(std::move(factory))
{
}

SerialPort::~SerialPort()
{
    if (device_)
        device_->close();
}

std::chrono::milliseconds SerialPort::replyTimeout() const
{
    return std::chrono::milliseconds(settings_.replyTimeoutMs) + networkAllowance_;
}

DeviceFacts SerialPort::deviceFacts() const
{
    return device_ ? device_->facts() : DeviceFacts{};
}

bool SerialPort::readyForRequest()
{
    using Clock = std::chrono::steady_clock;
    if (isOpen())
        return true;
    if (lostPort_ == '0' || Clock::now() < retryNotBefore_)
        return false;
    const char port = lostPort_;
    const std::uint32_t baud = lostBaud_;
    if (openPort(baud, port))
        return true;
    lostPort_ = port;  // still gone: try again at the next request
    lostBaud_ = baud;
    return false;
}

bool SerialPort::openPort(std::uint32_t baud, char port)
{
    const auto started = std::chrono::steady_clock::now();
    if (isOpen())
        closePort(openPort_);
    lostPort_ = '0';
    lastError_.clear();
    latencyAdvice_.clear();
    openPort_ = port;
    const PortMapping* mapping = settings_.mapping(port);
    if (!mapping) {
        lastError_ = std::string("There is no serial port ") + port + ".";
        openPort_ = '0';
        return false;
    }
    device_ = factory_ ? factory_(mapping->devicePath) : nullptr;
    if (!device_ || !device_->open(mapping->devicePath)) {
        lastError_ = device_ ? device_->errorText() : "No driver for " + mapping->devicePath + ".";
        return openFailed(port, baud, device_ && device_->openFailureMayPass(), started);
    }
    if (!configure(baud, *mapping)) {
        lastError_ = device_->errorText();
        device_->close();
        return openFailed(port, baud, false, started);
    }
    devicePath_ = mapping->devicePath;
    latencyAdvice_ = device_->latencyAdvice();

    // A two-wire line returns every byte we send: find out whether this one
    // does. Whatever waited in the input queue goes first (dropped at once
    // rather than read until a reply timeout passes: nothing is in flight yet).
    echoOn_ = true;
    echoBuffer_[0] = 0;
    device_->discardInput();
    writeByte(echoProbeByte);
    echoOn_ = echoBuffer_[0] == echoProbeByte;
    return isOpen();
}

// A failure that may pass by itself (a device server that refused the
// connection) leaves the port as a lost one, which a later request tries again.
bool SerialPort::openFailed(char port, std::uint32_t baud, bool mayPass,
                            std::chrono::steady_clock::time_point started)
{
    device_.reset();
    openPort_ = '0';
    if (mayPass) {
        lostPort_ = port;
        lostBaud_ = baud;
        const auto ended = std::chrono::steady_clock::now();
        retryNotBefore_ = ended + (ended - started);
    }
    return false;
}

bool SerialPort::configure(std::uint32_t baud, const PortMapping& mapping)
{
    line_.baud = baud;
    if (settings_.protocolMode == ProtocolMode::NineBit) {
        line_.parity = Parity::Space;
        line_.checkParity = true;
    } else {
        line_.parity = Parity::None;
        line_.checkParity = false;
    }
    settings_.replyTimeoutMs = std::max(settings_.replyTimeoutMs, minimumReplyTimeoutMs);
    // A device server switches its end of the line itself, and the way to it
    // takes time of its own.
    const bool network = isNetworkPath(mapping.devicePath);
    direction_ = network ? DirectionControl::None : mapping.direction;
    networkAllowance_ = std::chrono::milliseconds(network ? mapping.networkAllowanceMs : 0);
    if (!device_->applyLine(line_))
        return false;
    if (direction_ == DirectionControl::KernelRs485 && !device_->enableKernelRs485())
        return false;
    if (direction_ == DirectionControl::Rts)
        device_->setRts(false);
    return true;
}

void SerialPort::closePort(char port)
{
    if (port >= '1' && port <= '8')
        lostPort_ = '0';
    if (port < '1' || port > '8' || !device_)
        return;
    flushInput();
    if (device_)
        device_->close();
    device_.reset();
    openPort_ = '0';
    devicePath_.clear();
    latencyAdvice_.clear();
}

bool SerialPort::setAddressParity(bool mark)
{
    if (!device_)
        return false;
    line_.parity = mark ? Parity::Mark : Parity::Space;
    line_.checkParity = true;
    if (device_->applyLine(line_))
        return true;
    checkDevicePresent();
    return false;
}

bool SerialPort::writeByte(std::uint8_t byte)
{
    return send(std::span<const std::uint8_t>(&byte, 1));
}

bool SerialPort::writeBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > transmitCapacity)
        return false;
    return send(bytes);
}

bool SerialPort::writeByteThenPause(std::uint8_t byte, std::chrono::microseconds pause)
{
    return send(std::span<const std::uint8_t>(&byte, 1), pause);
}

bool SerialPort::send(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause)
{
    if (!device_)
        return false;
    // RTS drops as soon as the transmitter is empty, so that the controller's
    // answer, which follows at once, finds the line free.
    if (direction_ == DirectionControl::Rts)
        device_->setRts(true);
    const bool written = pause.count() > 0 ? device_->writeThenPause(bytes, pause) : device_->write(bytes);
    if (device_ && direction_ == DirectionControl::Rts)
        device_->setRts(false);
    if (!written) {
        if (device_ && device_->errorText().size())
            lastError_ = device_->errorText();
        checkDevicePresent();
        return false;
    }
    if (echoOn_)
        removeEcho(bytes.size());
    return true;
}

void SerialPort::removeEcho(std::size_t count)
{
    for (std::size_t i = 0; i < count && i < echoBuffer_.size(); ++i)
        if (!readByte(echoBuffer_[i]))
            return;
}

bool SerialPort::readByte(std::uint8_t& byte)
{
    if (!device_)
        return false;
    // After the rest of an answer was slept for, the next byte is due within
    // the reply timeout of the byte before the sleep, as it would be without it.
    const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(
        std::max<std::chrono::nanoseconds>(replyTimeout() - std::exchange(slept_, {}), std::chrono::nanoseconds(0)));
    switch (device_->readByte(byte, timeout)) {
    case ReadStatus::Byte: return true;
    case ReadStatus::Timeout: return false;
    case ReadStatus::Gone: deviceLost(); return false;
    }
    return false;
}

void SerialPort::awaitBytes(std::size_t count)
{
    if (!device_)
        return;
    // All but the last: that one is read as it comes, so a late wake-up from
    // the sleep costs no more time than the wait for a byte would.
    const std::size_t waiting = device_->bytesWaiting();
    if (waiting + 1 >= count)
        return;
    const auto rest = byteTime() * static_cast<std::int64_t>(count - waiting - 1);
    slept_ = std::min<std::chrono::nanoseconds>(rest, replyTimeout());
    std::this_thread::sleep_for(slept_);
}

std::chrono::nanoseconds SerialPort::byteTime() const
{
    const std::uint64_t bits = line_.parity == Parity::None ? 10 : 11;
    const std::uint64_t baud = std::max<std::uint32_t>(line_.baud, 1);
    return std::chrono::nanoseconds(bits * 1'000'000'000ULL / baud);
}

std::size_t SerialPort::readBytes(std::span<std::uint8_t> bytes)
{
    std::size_t count = 0;
    while (count < bytes.size() && readByte(bytes[count]))
        ++count;
    return count;
}

void SerialPort::flushInput()
{
    constexpr int flushLimit = 128;
    std::uint8_t dropped = 0;
    int count = 0;
    while (count < flushLimit && readByte(dropped))
        ++count;
    if (count == flushLimit && device_ && direction_ == DirectionControl::Rts)
        device_->setRts(false);
}

void SerialPort::discardInput()
{
    if (device_)
        device_->discardInput();
}

// After a failed write or setting: a device that has gone away reports
// itself gone on a read that does not wait; the port is then closed as lost.
void SerialPort::checkDevicePresent()
{
    std::uint8_t ignored = 0;
    if (device_ && device_->readByte(ignored, std::chrono::milliseconds(0)) == ReadStatus::Gone)
        deviceLost();
}

void SerialPort::deviceLost()
{
    // A vanished adapter: the port is closed instead of waiting on a dead
    // device. Each later request tries to open it again; while it stays away
    // the request is refused as "SERIAL PORT NOT OPEN".
    lastError_ = device_->errorText();
    device_->close();
    device_.reset();
    lostPort_ = openPort_;
    lostBaud_ = line_.baud;
    openPort_ = '0';
    devicePath_.clear();
    retryNotBefore_ = {};
}

}  // namespace kvx
