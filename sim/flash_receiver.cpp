/*
 * Judges each host write at the matching baud rate by its first byte, either collecting it as
 * program text or ignoring it, and queues the answers until the write ends. The calls must come as
 * beginWrite, receive for each byte, then endWrite, which hands the answers over.
 */
#include "sim/flash_receiver.h"

#include <utility>

namespace kvx::sim {

namespace {

constexpr std::uint8_t soh = 0x01;

// Text a program line may start with: printable characters and the line's own controls.
bool startsText(std::uint8_t byte)
{
    return (byte >= 0x20 && byte < 0x7F) || byte == '\r' || byte == '\n' || byte == '\t';
}

}  // namespace

void FlashReceiver::beginWrite(const LineSettings& line)
{
    hears_ = line.baud == baud_;
    kind_ = WriteKind::Unknown;
}

void FlashReceiver::receive(std::uint8_t byte, bool ninthBit)
{
    if (!hears_)
        return;
    if (kind_ == WriteKind::Unknown) {
        if (ninthBit) {
            kind_ = WriteKind::Ignored;
            frameRestFollows_ = true;  // the station byte goes alone; the request follows in the next write
        } else if (frameRestFollows_ || byte == soh || !startsText(byte)) {
            kind_ = WriteKind::Ignored;
            frameRestFollows_ = false;
        } else {
            kind_ = WriteKind::Program;
        }
    }
    // Once a write counts as program text its later bytes are not judged again, so a control byte
    // inside it is stored too.
    if (kind_ != WriteKind::Program)
        return;
    program_ += static_cast<char>(byte);
    pieceOpen_ = true;
    if (byte == '\n')
        endPiece();
}

std::vector<FlashReceiver::Reply> FlashReceiver::endWrite()
{
    // Text after the last line feed is a piece of its own: "ab", line feed, "cd" makes two pieces,
    // "ab" and a line feed just one.
    if (pieceOpen_)
        endPiece();
    kind_ = WriteKind::Unknown;
    return std::exchange(replies_, {});
}

void FlashReceiver::endPiece()
{
    pieceOpen_ = false;
    const std::size_t piece = ++pieces_;
    // Silence wins over stuckAt, and stuckAt over xoffEvery. Pieces are counted even when
    // unanswered; with xoffEvery = 3, pieces 3 and 6 get XOFF, then XON.
    if (schedule.silentFrom != 0 && piece >= schedule.silentFrom)
        return;
    if (schedule.stuckAt == piece) {
        replies_.push_back({flashXoff, std::chrono::milliseconds(0)});
        return;
    }
    if (schedule.xoffEvery != 0 && piece % schedule.xoffEvery == 0) {
        replies_.push_back({flashXoff, std::chrono::milliseconds(0)});
        replies_.push_back({flashXon, schedule.xonDelay});
        return;
    }
    replies_.push_back({flashXon, std::chrono::milliseconds(0)});
}

void FlashReceiver::clear()
{
    program_.clear();
    pieces_ = 0;
    pieceOpen_ = false;
    replies_.clear();
}

}  // namespace kvx::sim
