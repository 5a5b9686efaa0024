// A shared line with simulated controllers on it. The host side sends bytes
// (with the ninth bit of mark parity) and takes the bytes the line carries back:
// its own echo on a two-wire line, the addressed controller's answer, stray
// bytes. With the timing model on, every byte costs its bit time at the host's
// baud rate and arrives when it would on a real wire.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <span>
#include <vector>

#include "link/serial_device.h"
#include "sim/flash_receiver.h"
#include "sim/sim_controller.h"

namespace kvx::sim {

using Clock = std::chrono::steady_clock;

// One event on the line, as a logic analyser would show it.
struct WireEvent {
    enum class Kind { Host, Line, RtsOn, RtsOff };
    Kind kind;
    std::uint8_t byte = 0;
    bool ninthBit = false;

    bool operator==(const WireEvent&) const = default;
};

class SimBus {
public:
    SimController& add(char station, std::uint32_t baud, ProtocolMode mode, Generation generation);
    SimController* find(char station);
    std::list<SimController>& controllers() { return controllers_; }
    // A controller in its boot loader that takes a program (none until added;
    // adding again replaces it).
    FlashReceiver& addFlashReceiver(std::uint32_t baud, FlashSchedule schedule = {});
    FlashReceiver* flashReceiver() { return flashReceiver_ ? &*flashReceiver_ : nullptr; }
    // Switches every controller off and on again (SimController::powerCycle).
    void powerCycle();
    void removeFlashReceiver() { flashReceiver_.reset(); }

    // A two-wire line on which the host hears every byte it sends.
    bool echo = false;
    // Every byte costs its bit time (10 bits, 11 with a parity bit).
    bool timingModel = false;
    // Time from the end of a request to the first answer byte.
    std::chrono::microseconds turnaround{0};
    // The adapter was pulled: reads report it gone and writes fail.
    bool unplugged = false;
    // Every answer reaches the host twice, whole (an echoing converter or a
    // repeater on the line).
    bool repeatAnswers = false;
    // The adapter refuses to change its parity while it keeps sending (a
    // driver that stops taking mark parity).
    bool parityStuck = false;

    // Host side.
    void setHostLine(const LineSettings& line) { hostLine_ = line; }
    const LineSettings& hostLine() const { return hostLine_; }
    // Sends bytes that started leaving the host at `now`; returns when the last
    // one has left (now itself without the timing model).
    Clock::time_point hostSends(std::span<const std::uint8_t> bytes, Clock::time_point now);
    void hostRts(bool on);
    // When the next byte for the host arrives; nothing when none is coming.
    std::optional<Clock::time_point> nextArrival() const;
    // Takes the next byte that has arrived by `now`.
    std::optional<std::uint8_t> takeForHost(Clock::time_point now);
    // How many bytes for the host have arrived by `now`.
    std::size_t arrivedForHost(Clock::time_point now) const;
    void discardHostInput() { toHost_.clear(); }

    // Exclusive use of the host side, as a real port gives it.
    bool claim();
    void release() { claimed_ = false; }

    // Everything that happened on the line since the last clearWire().
    bool recording = true;
    const std::vector<WireEvent>& wire() const { return wire_; }
    // Only what the host sent, in order.
    std::vector<std::uint8_t> hostBytes() const;
    void clearWire() { wire_.clear(); }

    std::chrono::nanoseconds byteTime() const;

private:
    struct Arrival {
        std::uint8_t byte;
        Clock::time_point at;
    };
    void record(WireEvent event);
    void deliver(std::span<const std::uint8_t> bytes, Clock::time_point start);

    std::list<SimController> controllers_;  // stable addresses for callers
    std::optional<FlashReceiver> flashReceiver_;
    LineSettings hostLine_;
    std::deque<Arrival> toHost_;
    Clock::time_point lineFreeAt_{};
    std::vector<WireEvent> wire_;
    // What the line carries while the host drives it shows up once RTS drops.
    std::vector<WireEvent> whileDriving_;
    bool rtsOn_ = false;
    bool claimed_ = false;
};

}  // namespace kvx::sim
