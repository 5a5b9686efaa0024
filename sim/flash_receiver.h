// A controller in its boot loader, taking a program into its flash memory: it
// takes the host's writes as they come, without framing, and answers every
// piece of the program with one flow-control byte, XON to go on or XOFF to
// wait, on a schedule that can also leave the host waiting for ever.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/serial_device.h"

namespace kvx::sim {

inline constexpr std::uint8_t flashXon = 0x11;
inline constexpr std::uint8_t flashXoff = 0x13;

// How the receiver answers the pieces, counted from 1.
struct FlashSchedule {
    // Every xoffEvery-th piece is answered XOFF, then XON follows xonDelay
    // later (0: every piece is answered XON at once).
    std::size_t xoffEvery = 0;
    std::chrono::milliseconds xonDelay{200};
    // This piece is answered XOFF and no XON follows (0: none).
    std::size_t stuckAt = 0;
    // From this piece on nothing is answered (0: never; 1: the receiver is silent).
    std::size_t silentFrom = 0;
};

class FlashReceiver {
public:
    // One answer byte, due `delay` after the end of the host's write.
    struct Reply {
        std::uint8_t byte;
        std::chrono::milliseconds delay;
    };

    FlashReceiver(std::uint32_t baud, FlashSchedule schedule) : schedule(schedule), baud_(baud) {}

    // The host's writes, as the line carries them. A write is program text
    // unless it is a framed request (SOH mode: it starts with 0x01; nine-bit
    // mode: an address byte, and the write after it) or a lone control byte
    // (the echo probe at opening). A piece ends with a line feed, or with the
    // write that carried it.
    void beginWrite(const LineSettings& line);
    void receive(std::uint8_t byte, bool ninthBit);
    // The answers to the pieces that the write completed.
    std::vector<Reply> endWrite();

    FlashSchedule schedule;
    // The program text taken so far, and the pieces counted.
    const std::string& program() const { return program_; }
    std::size_t pieces() const { return pieces_; }
    void clear();

private:
    enum class WriteKind { Unknown, Program, Ignored };
    void endPiece();

    std::uint32_t baud_;
    bool hears_ = false;
    WriteKind kind_ = WriteKind::Unknown;
    bool frameRestFollows_ = false;
    bool pieceOpen_ = false;
    std::string program_;
    std::size_t pieces_ = 0;
    std::vector<Reply> replies_;
};

}  // namespace kvx::sim
