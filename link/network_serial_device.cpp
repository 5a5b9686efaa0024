#include "link/network_serial_device.h"

#include <netdb.h>
#include <netinet/in.h>
#include <linux/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace kvx {

namespace {

using namespace std::chrono_literals;

// Handing bytes to the connection may take 10 ms per byte plus 10 ms, as on a tty.
constexpr auto writeTimePerByte = 10ms;
constexpr auto writeTimeBase = 10ms;
// Reads that discarding input makes at most, against a server that never stops sending.
constexpr int discardReadLimit = 16;
// Bytes the server has not acknowledged for this long end the connection, so
// that a dead network turns into a lost connection rather than endless time-outs.
constexpr unsigned unacknowledgedLimitMs = 10000;

std::string nineBitRefusal()
{
    return "Nine-bit mode cannot run on a network port: it switches the parity between the station byte and "
           "the rest of every request, which a device server cannot be relied on to do within one request. "
           "Use SOH mode, or a serial port of this computer.";
}

std::string durationText(std::chrono::milliseconds time)
{
    const auto count = time.count();
    if (count % 1000 == 0)
        return std::to_string(count / 1000) + " s";
    return std::to_string(count) + " ms";
}

std::array<std::uint8_t, 4> bigEndian(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A lookup of the server's name, run by the C library beside this thread.
// Its request has to stay where it is until the library is done with it.
struct NameLookup {
    std::string host;
    std::string port;
    addrinfo hints{};
    gaicb request{};
};

// Lookups given up on while the library still runs them, freed by a later
// lookup once they have ended. Never destroyed: at exit one may still run.
std::vector<std::unique_ptr<NameLookup>>& strandedLookups()
{
    static auto* stranded = new std::vector<std::unique_ptr<NameLookup>>;
    return *stranded;
}

void freeEndedLookups()
{
    std::erase_if(strandedLookups(), [](const std::unique_ptr<NameLookup>& lookup) {
        if (::gai_error(&lookup->request) == EAI_INPROGRESS)
            return false;
        if (lookup->request.ar_result)
            ::freeaddrinfo(lookup->request.ar_result);
        return true;
    });
}

// The server's addresses (to be freed with freeaddrinfo), else the C
// library's error (EAI_...), else neither: the deadline passed first. A name
// is looked up while this thread waits no longer than the deadline, however
// long a name server that does not answer would keep the library busy; a
// numeric address needs no lookup and comes back at once.
struct LookupResult {
    addrinfo* found = nullptr;
    int error = 0;
};

LookupResult lookUp(const NetworkAddress& address, PollClock::time_point deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG | AI_NUMERICHOST;
    LookupResult result;
    result.error = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &result.found);
    if (result.error != EAI_NONAME)
        return result;
    freeEndedLookups();
    auto lookup = std::make_unique<NameLookup>(NameLookup{address.host, address.port, hints, {}});
    lookup->hints.ai_flags &= ~AI_NUMERICHOST;
    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_service = lookup->port.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* requests[] = {&lookup->request};
    if (const int started = ::getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr); started != 0)
        return {nullptr, started};
    while (::gai_error(&lookup->request) == EAI_INPROGRESS) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - PollClock::now());
        if (left.count() <= 0) {
            if (::gai_cancel(&lookup->request) != EAI_NOTCANCELED)
                break;  // cancelled, or it ended just now
            strandedLookups().push_back(std::move(lookup));
            return {nullptr, 0};
        }
        const timespec wait{static_cast<time_t>(left.count() / 1'000'000'000),
                            static_cast<long>(left.count() % 1'000'000'000)};
        ::gai_suspend(requests, 1, &wait);  // on an end, a time-out or a signal: looked at again above
    }
    const int ended = ::gai_error(&lookup->request);
    if (ended == EAI_CANCELED)
        return {nullptr, 0};
    return {lookup->request.ar_result, ended};
}

}  // namespace

NetworkSerialDevice::~NetworkSerialDevice()
{
    close();
}

bool NetworkSerialDevice::fail(std::string why)
{
    error_ = std::move(why);
    return false;
}

ReadStatus NetworkSerialDevice::lose(std::string why)
{
    gone_ = true;
    error_ = std::move(why);
    return ReadStatus::Gone;
}

std::string NetworkSerialDevice::serverName() const
{
    return "The device server " + (address_ ? address_->hostAndPort() : std::string("?"));
}

bool NetworkSerialDevice::open(const std::string& path)
{
    close();
    error_.clear();
    failureMayPass_ = false;
    address_ = parseNetworkAddress(path);
    if (!address_)
        return fail(path + " is not a network port: write tcp://HOST:PORT or rfc2217://HOST:PORT.");
    if (!connectTo(*address_)) {
        close();
        return false;
    }
    tuneSocket();
    if (rfc2217() && !startComPort()) {
        close();
        return false;
    }
    return true;
}

void NetworkSerialDevice::close()
{
    readAhead_.clear();
    codec_ = Rfc2217Codec{};
    gone_ = false;
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
}

// The connect time-out covers finding the server's name as well.
bool NetworkSerialDevice::connectTo(const NetworkAddress& address)
{
    const auto deadline = PollClock::now() + timing_.connect;
    const LookupResult lookup = lookUp(address, deadline);
    addrinfo* found = lookup.found;
    if (!found) {
        // A name server that does not answer, or answers "try again", may be back later.
        failureMayPass_ = lookup.error == 0 || lookup.error == EAI_AGAIN;
        if (lookup.error == 0)
            return fail("Cannot find the device server " + address.host + ": its name was not found within " +
                        durationText(timing_.connect) + " (the name server does not answer).");
        return fail("Cannot find the device server " + address.host + ": " + ::gai_strerror(lookup.error) + ".");
    }
    int error = ETIMEDOUT;
    bool connected = false;
    for (const addrinfo* candidate = found; candidate && !connected; candidate = candidate->ai_next)
        connected = connectOne(*candidate, deadline, error);
    ::freeaddrinfo(found);
    if (connected)
        return true;
    failureMayPass_ = true;
    if (error == ECONNREFUSED)
        return fail(serverName() + " refused the connection: nothing listens on that port.");
    if (error == ETIMEDOUT)
        return fail(serverName() + " did not answer within " + durationText(timing_.connect) + ".");
    return fail("Cannot reach the device server " + address.hostAndPort() + ": " + std::strerror(error) + ".");
}

// One address of the server's name; `error` says why it failed.
bool NetworkSerialDevice::connectOne(const addrinfo& candidate, PollClock::time_point deadline, int& error)
{
    fd_ = ::socket(candidate.ai_family, candidate.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, candidate.ai_protocol);
    if (fd_ < 0) {
        error = errno;
        return false;
    }
    if (::connect(fd_, candidate.ai_addr, candidate.ai_addrlen) == 0)
        return true;
    error = errno;
    if (error == EINPROGRESS) {
        const PollResult result = waitFor(fd_, POLLOUT, deadline);
        socklen_t length = sizeof error;
        if (result == PollResult::TimedOut)
            error = ETIMEDOUT;
        else if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error == 0)
            return true;
    }
    ::close(fd_);
    fd_ = -1;
    return false;
}

// Each request goes out at once, not held back to be merged with the next.
void NetworkSerialDevice::tuneSocket()
{
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    const unsigned limit = unacknowledgedLimitMs;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_USER_TIMEOUT, &limit, sizeof limit);
}

bool NetworkSerialDevice::startComPort()
{
    outgoing_.clear();
    codec_.start(outgoing_);
    const std::uint8_t dtrOn = comport::controlDtrOn;
    Rfc2217Codec::appendCommand(ComPortCommand::SetControl, std::span(&dtrOn, 1), outgoing_);
    const auto deadline = PollClock::now() + timing_.optionAnswer;
    if (!sendRaw(outgoing_, deadline))
        return false;
    constexpr ComPortCommand control[] = {ComPortCommand::SetControl};
    if (!awaitAnswers(control, deadline))
        return false;
    // A server that never takes up the option is no RFC 2217 server (a raw
    // TCP port, say): the line would get the negotiation as data and keep
    // whatever settings it has. It is given the connect time-out to answer.
    if (codec_.comPort() == Rfc2217Codec::ComPortState::Asked &&
        !awaitAnswers({}, PollClock::now() + timing_.connect))
        return false;
    const std::string rawInstead =
        "; to use the settings it has, name it " + std::string(rawTcpScheme) + address_->hostAndPort() + ".";
    if (codec_.comPort() == Rfc2217Codec::ComPortState::Refused)
        return fail(serverName() + " does not take serial settings (RFC 2217)" + rawInstead);
    if (codec_.comPort() == Rfc2217Codec::ComPortState::Asked)
        return fail(serverName() + " did not answer the request for serial settings (RFC 2217) within " +
                    durationText(timing_.optionAnswer + timing_.connect) + rawInstead);
    return true;
}

bool NetworkSerialDevice::applyLine(const LineSettings& line)
{
    if (fd_ < 0)
        return fail("The network port is not open.");
    if (line.parity != Parity::None)
        return fail(nineBitRefusal());
    if (!rfc2217())
        return true;
    constexpr ComPortCommand settings[] = {ComPortCommand::SetBaudRate, ComPortCommand::SetDataSize,
                                           ComPortCommand::SetParity, ComPortCommand::SetStopSize};
    outgoing_.clear();
    const auto baud = bigEndian(line.baud);
    const std::uint8_t dataSize = comport::eightDataBits;
    const std::uint8_t parity = comport::parityNone;
    const std::uint8_t stopSize = comport::oneStopBit;
    Rfc2217Codec::appendCommand(ComPortCommand::SetBaudRate, baud, outgoing_);
    Rfc2217Codec::appendCommand(ComPortCommand::SetDataSize, std::span(&dataSize, 1), outgoing_);
    Rfc2217Codec::appendCommand(ComPortCommand::SetParity, std::span(&parity, 1), outgoing_);
    Rfc2217Codec::appendCommand(ComPortCommand::SetStopSize, std::span(&stopSize, 1), outgoing_);
    for (const ComPortCommand command : settings)
        codec_.forgetAnswer(command);
    const auto deadline = PollClock::now() + timing_.optionAnswer;
    if (!sendRaw(outgoing_, deadline) || !awaitAnswers(settings, deadline))
        return false;
    return checkAnswer(ComPortCommand::SetBaudRate, line.baud, std::to_string(line.baud) + " baud") &&
           checkAnswer(ComPortCommand::SetDataSize, dataSize, "8 data bits") &&
           checkAnswer(ComPortCommand::SetParity, parity, "no parity") &&
           checkAnswer(ComPortCommand::SetStopSize, stopSize, "1 stop bit");
}

// A value the server answered differently was not taken; no answer at all is tolerated.
bool NetworkSerialDevice::checkAnswer(ComPortCommand command, std::uint32_t wanted, const std::string& what)
{
    const auto answer = codec_.answer(command);
    if (!answer || *answer == wanted)
        return true;
    return fail(serverName() + " did not accept " + what + ".");
}

// Waits until the server has answered every command, the negotiation of the
// COM port option is settled, or the deadline passed. Data that arrives
// meanwhile is kept for reading.
bool NetworkSerialDevice::awaitAnswers(std::span<const ComPortCommand> commands, PollClock::time_point deadline)
{
    const auto settled = [&] {
        if (codec_.comPort() == Rfc2217Codec::ComPortState::Refused)
            return true;
        if (codec_.comPort() == Rfc2217Codec::ComPortState::Asked)
            return false;
        for (const ComPortCommand command : commands)
            if (!codec_.answer(command))
                return false;
        return true;
    };
    while (!settled()) {
        switch (waitFor(fd_, POLLIN, deadline)) {
        case PollResult::Ready: break;
        case PollResult::TimedOut: return true;
        case PollResult::HungUp: lose(serverName() + " closed the connection."); return false;
        case PollResult::Failed: lose(serverName() + ": " + std::strerror(errno) + "."); return false;
        }
        if (takeInput() == ReadStatus::Gone)
            return false;
    }
    return true;
}

bool NetworkSerialDevice::enableKernelRs485()
{
    return fail("A network port has no RS-485 mode of this computer's kernel: the device server switches the line.");
}

bool NetworkSerialDevice::write(std::span<const std::uint8_t> bytes)
{
    if (fd_ < 0 || gone_)
        return fail(gone_ ? error_ : "The network port is not open.");
    outgoing_.clear();
    if (rfc2217())
        Rfc2217Codec::appendData(bytes, outgoing_);
    else
        outgoing_.assign(bytes.begin(), bytes.end());
    const auto deadline =
        PollClock::now() + writeTimePerByte * static_cast<std::int64_t>(bytes.size()) + writeTimeBase;
    return sendRaw(outgoing_, deadline);
}

bool NetworkSerialDevice::sendRaw(std::span<const std::uint8_t> bytes, PollClock::time_point deadline)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            lose("The connection to the device server " + address_->hostAndPort() + " was lost (" +
                 std::strerror(errno) + ").");
            return false;
        }
        switch (waitFor(fd_, POLLOUT, deadline)) {
        case PollResult::Ready: break;
        case PollResult::TimedOut: return fail(serverName() + " did not take the bytes to send in time.");
        case PollResult::HungUp: lose(serverName() + " closed the connection."); return false;
        case PollResult::Failed: return fail(serverName() + ": " + std::strerror(errno) + ".");
        }
    }
    return true;
}

ReadStatus NetworkSerialDevice::readByte(std::uint8_t& byte, std::chrono::milliseconds timeout)
{
    return readAhead_.next(byte, [&] { return fillReadAhead(PollClock::now() + timeout); });
}

std::size_t NetworkSerialDevice::bytesWaiting() const
{
    int queued = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &queued) != 0 || queued < 0)
        queued = 0;
    return readAhead_.size() + static_cast<std::size_t>(queued);
}

ReadStatus NetworkSerialDevice::fillReadAhead(PollClock::time_point deadline)
{
    if (fd_ < 0)
        return lose("The network port is not open.");
    if (gone_)
        return ReadStatus::Gone;
    for (;;) {
        switch (waitFor(fd_, POLLIN, deadline)) {
        case PollResult::Ready: break;
        case PollResult::TimedOut: return ReadStatus::Timeout;
        case PollResult::HungUp: return lose(serverName() + " closed the connection.");
        case PollResult::Failed: return lose(serverName() + ": " + std::strerror(errno) + ".");
        }
        const ReadStatus taken = takeInput();
        if (taken == ReadStatus::Gone || !readAhead_.empty())
            return taken == ReadStatus::Gone ? taken : ReadStatus::Byte;
        // Only negotiation or notifications came: the answer is still due.
    }
}

// One read of what the connection holds, without waiting: its data goes to
// the read-ahead, what the negotiation owes the server goes back at once.
// Timeout when nothing was there.
ReadStatus NetworkSerialDevice::takeInput()
{
    const ssize_t count = ::recv(fd_, received_.data(), received_.size(), MSG_DONTWAIT);
    if (count == 0)
        return lose(serverName() + " closed the connection.");
    if (count < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return ReadStatus::Timeout;
        return lose("The connection to the device server " + address_->hostAndPort() + " was lost (" +
                    std::strerror(errno) + ").");
    }
    const auto input = std::span(received_.data(), static_cast<std::size_t>(count));
    // Data nobody reads while the read-ahead is full (a server that keeps
    // sending between requests) is dropped, as the next request would.
    if (readAhead_.room().size() < input.size())
        readAhead_.clear();
    const auto room = readAhead_.room();
    if (!rfc2217()) {
        std::copy(input.begin(), input.end(), room.begin());
        readAhead_.added(input.size());
        return ReadStatus::Byte;
    }
    replies_.clear();
    readAhead_.added(codec_.receive(input, room, replies_));
    if (!replies_.empty() && !sendRaw(replies_, PollClock::now() + writeTimeBase) && gone_)
        return ReadStatus::Gone;
    return ReadStatus::Byte;
}

void NetworkSerialDevice::discardInput()
{
    readAhead_.clear();
    if (fd_ < 0 || gone_)
        return;
    for (int read = 0; read < discardReadLimit && takeInput() == ReadStatus::Byte; ++read)
        readAhead_.clear();
    readAhead_.clear();
}

// The fastest round trip the connection has seen: the smoothed figure also
// holds the time a server's acknowledgement waits for the controller's answer.
DeviceFacts NetworkSerialDevice::facts() const
{
    DeviceFacts facts;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (fd_ >= 0 && ::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_min_rtt > 0 &&
        info.tcpi_min_rtt != ~0U)
        facts.roundTrip = std::chrono::microseconds(info.tcpi_min_rtt);
    return facts;
}

}  // namespace kvx
