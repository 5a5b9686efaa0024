// One simulated controller on the bus: a station id, the baud rate and framing
// it listens at, a memory map, and the behaviour of the real firmware for every
// command of the protocol, with faults that can be switched on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "link/protocol_mode.h"
#include "link/serial_device.h"

namespace kvx::sim {

// Which commands the firmware understands.
enum class Generation {
    Older,  // 16-bit map: '4' read, '7' write
    Newer,  // wide map: 'R' and 'W' as well as '4' and '7' (the low 64 KiB)
};

// Misbehaviour on purpose, for the tests of the host's error handling.
struct Faults {
    bool silent = false;         // never answers
    bool corruptCheck = false;   // the answer's check byte is wrong
    bool undoubledSoh = false;   // SOH-mode answers send a data 0x01 once instead of twice
    bool truncate = false;       // the last byte of every answer is missing
    bool nak = false;            // acknowledged commands answer 0x15
    std::vector<std::uint8_t> strayBytes;  // sent after every answer
    // Writes that do not take, for rehearsing the host's read-back:
    bool keepOld = false;                  // a write is acknowledged, memory keeps what it held
    std::optional<std::int32_t> clampLimit;  // a written value (1, 2 or 4 bytes, signed) held within +-limit
    bool forgetUnstored = false;           // a power cycle brings back what the last store kept
};

class SimController {
public:
    SimController(char station, std::uint32_t baud, ProtocolMode mode, Generation generation);

    char station() const { return station_; }
    std::uint32_t baud() const { return baud_; }
    ProtocolMode mode() const { return mode_; }
    Generation generation() const { return generation_; }
    void setBaud(std::uint32_t baud) { baud_ = baud; }
    void setMode(ProtocolMode mode) { mode_ = mode; }

    void poke(std::uint32_t address, std::span<const std::uint8_t> bytes);
    // SZZ and BIR keep values most significant byte first (for clampLimit).
    bool mostSignificantFirst = false;
    // Switched off and on again (the reset code '0' does it too): with
    // forgetUnstored, whatever was written since the last store is lost.
    void powerCycle();
    void pokeText(std::uint32_t address, std::string_view text);
    void fill(std::uint32_t address, std::size_t count, std::uint8_t value);
    std::vector<std::uint8_t> peek(std::uint32_t address, std::size_t count) const;

    // Called before a block is read, so that live values can move.
    using ReadHook = std::function<void(SimController&, std::uint32_t address, std::size_t count)>;
    void setReadHook(ReadHook hook) { readHook_ = std::move(hook); }
    // The hook in place, so that a new one can call it first.
    ReadHook readHookForChaining() const { return readHook_; }
    // Called before a host's write lands, with the old values still in
    // memory, so that firmware whose state follows a value can catch up first.
    using WriteHook = std::function<void(SimController&, std::uint32_t address, std::size_t count)>;
    void setWriteHook(WriteHook hook) { writeHook_ = std::move(hook); }
    WriteHook writeHookForChaining() const { return writeHook_; }
    // Called after a command code has been received, so that the firmware can
    // act on it (enter a mode, capture a value).
    using CodeHook = std::function<void(SimController&, char code)>;
    void setCodeHook(CodeHook hook) { codeHook_ = std::move(hook); }

    Faults faults;
    std::vector<char> codesReceived;              // command codes, in order
    std::vector<std::uint8_t> storesReceived;     // store selectors, in order
    std::size_t requestsAnswered = 0;

    // Feeds one byte as the controller's receiver sees it; returns the framed
    // answer once a complete request for this station has arrived.
    std::optional<std::vector<std::uint8_t>> receive(std::uint8_t byte, bool ninthBit, const LineSettings& line);

private:
    bool hears(const LineSettings& line) const;
    void receiveSoh(std::uint8_t byte);
    void receiveNineBit(std::uint8_t byte, bool ninthBit);
    void collect(std::uint8_t byte);
    std::optional<std::size_t> expectedLength() const;
    std::optional<std::vector<std::uint8_t>> answer();
    std::optional<std::vector<std::uint8_t>> execute();
    std::vector<std::uint8_t> frame(std::vector<std::uint8_t> data) const;
    std::vector<std::uint8_t> acknowledge() const;
    std::vector<std::uint8_t> readAnswer(std::uint32_t address, std::size_t count);
    std::vector<std::uint8_t> codeReceived(char code);
    std::vector<std::uint8_t> writeReceived(std::uint32_t address, std::span<const std::uint8_t> data);
    std::vector<std::uint8_t> storeReceived(std::uint8_t selector);

    char station_;
    std::uint32_t baud_;
    ProtocolMode mode_;
    Generation generation_;
    std::map<std::uint32_t, std::array<std::uint8_t, 256>> pages_;
    ReadHook readHook_;
    WriteHook writeHook_;
    CodeHook codeHook_;
    // What each byte written since the last store held before (forgetUnstored).
    std::map<std::uint32_t, std::uint8_t> beforeStore_;

    // Receiver state: the request collected so far (station byte first, 0x01
    // doubling undone), and whether it is addressed to us.
    std::vector<std::uint8_t> request_;
    bool collecting_ = false;
    bool sohPending_ = false;
    std::optional<std::vector<std::uint8_t>> pendingAnswer_;
};

}  // namespace kvx::sim
