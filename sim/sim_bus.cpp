/*
 * Passes the host's bytes one at a time to the controllers and the flash receiver, and turns what
 * comes back into a queue of arrivals that the host side takes from the front. With the timing
 * model on, lineFreeAt_ keeps queued transmissions from overlapping. Nothing runs by itself here:
 * the caller passes in the current time, and nextArrival() tells it when to come back.
 */
#include "sim/sim_bus.h"

#include <algorithm>

namespace kvx::sim {

SimController& SimBus::add(char station, std::uint32_t baud, ProtocolMode mode, Generation generation)
{
    return controllers_.emplace_back(station, baud, mode, generation);
}

FlashReceiver& SimBus::addFlashReceiver(std::uint32_t baud, FlashSchedule schedule)
{
    return flashReceiver_.emplace(baud, schedule);
}

SimController* SimBus::find(char station)
{
    for (auto& controller : controllers_)
        if (controller.station() == station)
            return &controller;
    return nullptr;
}

void SimBus::powerCycle()
{
    for (auto& controller : controllers_)
        controller.powerCycle();
}

bool SimBus::claim()
{
    if (claimed_)
        return false;
    claimed_ = true;
    return true;
}

std::chrono::nanoseconds SimBus::byteTime() const
{
    const long bits = hostLine_.parity == Parity::None ? 10 : 11;
    // At least 1, so a baud rate of zero cannot divide by zero; 9600 baud without parity gives
    // 1,041,666 ns a byte.
    const auto baud = std::max<std::uint32_t>(hostLine_.baud, 1);
    return std::chrono::nanoseconds(bits * 1'000'000'000LL / baud);
}

void SimBus::record(WireEvent event)
{
    if (recording)
        wire_.push_back(event);
}

void SimBus::hostRts(bool on)
{
    rtsOn_ = on;
    record({on ? WireEvent::Kind::RtsOn : WireEvent::Kind::RtsOff});
    if (!on) {
        // Bytes held back while the host drove the line enter the log after RtsOff, in the order
        // they were queued.
        for (const auto& event : whileDriving_)
            record(event);
        whileDriving_.clear();
    }
}

Clock::time_point SimBus::hostSends(std::span<const std::uint8_t> bytes, Clock::time_point now)
{
    const bool ninthBit = hostLine_.parity == Parity::Mark;
    const auto perByte = byteTime();
    auto end = timingModel ? std::max(now, lineFreeAt_) : now;
    if (flashReceiver_)
        flashReceiver_->beginWrite(hostLine_);
    for (auto byte : bytes) {
        record({WireEvent::Kind::Host, byte, ninthBit});
        if (flashReceiver_)
            flashReceiver_->receive(byte, ninthBit);
        // The echo is on the line together with the byte itself, so it starts here; starting it at
        // the new end would bring it in one byte time late.
        const auto byteStart = end;
        if (timingModel)
            end += perByte;
        if (echo)
            deliver(std::span<const std::uint8_t>(&byte, 1), byteStart);
        for (auto& controller : controllers_)
            if (auto answer = controller.receive(byte, ninthBit, hostLine_)) {
                const auto at = end + (timingModel ? turnaround : std::chrono::microseconds(0));
                deliver(*answer, at);
                // Both copies ask for the same start, but with the timing model on deliver() puts
                // the second behind the first, because lineFreeAt_ has moved on.
                if (repeatAnswers)
                    deliver(*answer, at);
            }
    }
    // An answer may already have booked the line beyond end; the maximum keeps that booking.
    lineFreeAt_ = std::max(lineFreeAt_, end);
    if (flashReceiver_)
        for (const auto& reply : flashReceiver_->endWrite()) {
            const auto delay = timingModel ? turnaround + reply.delay : std::chrono::microseconds(0);
            deliver(std::span<const std::uint8_t>(&reply.byte, 1), end + delay);
        }
    return end;
}

// Queues bytes whose transmission starts at `start`; each arrives once its
// last bit is on the line.
void SimBus::deliver(std::span<const std::uint8_t> bytes, Clock::time_point start)
{
    const auto perByte = byteTime();
    auto at = std::max(start, timingModel ? lineFreeAt_ : start);
    for (auto byte : bytes) {
        if (timingModel)
            at += perByte;
        if (rtsOn_ && recording)
            whileDriving_.push_back({WireEvent::Kind::Line, byte, false});
        else
            record({WireEvent::Kind::Line, byte, false});
        // Without the timing model the clock's epoch serves as the arrival time, so the byte
        // counts as arrived at once.
        toHost_.push_back({byte, timingModel ? at : Clock::time_point{}});
    }
    if (timingModel)
        lineFreeAt_ = std::max(lineFreeAt_, at);
}

std::optional<Clock::time_point> SimBus::nextArrival() const
{
    if (toHost_.empty())
        return std::nullopt;
    return toHost_.front().at;
}

std::optional<std::uint8_t> SimBus::takeForHost(Clock::time_point now)
{
    // A byte due exactly at now is taken; one still on its way stays queued.
    if (toHost_.empty() || toHost_.front().at > now)
        return std::nullopt;
    const auto byte = toHost_.front().byte;
    toHost_.pop_front();
    return byte;
}

std::size_t SimBus::arrivedForHost(Clock::time_point now) const
{
    // In the order they arrive: the first that has not arrived ends the count.
    std::size_t count = 0;
    while (count < toHost_.size() && toHost_[count].at <= now)
        ++count;
    return count;
}

// Built from the event log, so it lacks bytes sent while recording was off.
std::vector<std::uint8_t> SimBus::hostBytes() const
{
    std::vector<std::uint8_t> bytes;
    for (const auto& event : wire_)
        if (event.kind == WireEvent::Kind::Host)
            bytes.push_back(event.byte);
    return bytes;
}

}  // namespace kvx::sim
