/*
 * Requests arrive one byte at a time through receive(), which follows the framing of the current
 * mode and gathers them in request_ until the length worked out from their own header is reached.
 * A request whose check byte holds is then carried out, and its framed answer travels back to
 * receive() in pendingAnswer_. Memory is a sparse map of 256-byte pages that poke, fill and peek
 * share with the protocol commands. Faults act at separate points along this path, so some change
 * memory while others change just the answer. Hooks run before a read or write touches memory, and
 * after a code has been recorded.
 */
#include "sim/sim_controller.h"

#include <algorithm>
#include <utility>

namespace kvx::sim {

namespace {

constexpr std::uint8_t soh = 0x01;
constexpr std::uint8_t ack = 0x06;
constexpr std::uint8_t nak = 0x15;
// The longest request is a 'W' in SOH mode with 255 data bytes: 8 + 255 = 263.
constexpr std::size_t requestLimit = 300;  // longer than any request; a runaway frame is dropped

std::uint8_t xorOf(std::span<const std::uint8_t> bytes)
{
    std::uint8_t check = 0;
    for (auto b : bytes)
        check ^= b;
    return check;
}

std::uint32_t littleEndian(std::span<const std::uint8_t> bytes)
{
    std::uint32_t value = 0;
    // The index is tested before it is decremented, so the unsigned count stops at zero instead of
    // wrapping. Bytes 34 12 (hex) give 0x1234.
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes)
{
    std::uint32_t value = 0;
    for (auto b : bytes)
        value = (value << 8) | b;
    return value;
}

}  // namespace

SimController::SimController(char station, std::uint32_t baud, ProtocolMode mode, Generation generation)
    : station_(station), baud_(baud), mode_(mode), generation_(generation)
{
}

void SimController::poke(std::uint32_t address, std::span<const std::uint8_t> bytes)
{
    for (auto b : bytes) {
        // The first write to a page creates it filled with zeros. A run may cross pages: 0x1FF is
        // offset 0xFF of page 1, and the next byte goes to offset 0 of page 2.
        pages_[address >> 8][address & 0xFF] = b;
        ++address;
    }
}

void SimController::pokeText(std::uint32_t address, std::string_view text)
{
    for (char c : text) {
        pages_[address >> 8][address & 0xFF] = static_cast<std::uint8_t>(c);
        ++address;
    }
}

void SimController::fill(std::uint32_t address, std::size_t count, std::uint8_t value)
{
    for (std::size_t i = 0; i < count; ++i, ++address)
        pages_[address >> 8][address & 0xFF] = value;
}

std::vector<std::uint8_t> SimController::peek(std::uint32_t address, std::size_t count) const
{
    std::vector<std::uint8_t> bytes(count, 0);
    for (std::size_t i = 0; i < count; ++i, ++address) {
        // find() rather than operator[], so that reading creates no page; addresses in pages that
        // do not exist read as zero.
        const auto page = pages_.find(address >> 8);
        if (page != pages_.end())
            bytes[i] = page->second[address & 0xFF];
    }
    return bytes;
}

bool SimController::hears(const LineSettings& line) const
{
    // A wrong baud rate or a frame of the other size is noise to the UART.
    const bool ninthBitFrames = line.parity != Parity::None;
    return line.baud == baud_ && ninthBitFrames == (mode_ == ProtocolMode::NineBit);
}

std::optional<std::vector<std::uint8_t>> SimController::receive(std::uint8_t byte, bool ninthBit,
                                                                 const LineSettings& line)
{
    // A byte at the wrong line settings also abandons a half-collected request, so the host has to
    // start the frame again once the settings match.
    if (!hears(line)) {
        collecting_ = false;
        sohPending_ = false;
        return std::nullopt;
    }
    pendingAnswer_.reset();
    if (mode_ == ProtocolMode::Soh)
        receiveSoh(byte);
    else
        receiveNineBit(byte, ninthBit);
    // exchange() leaves the member empty; merely moving from the optional would leave it engaged.
    return std::exchange(pendingAnswer_, std::nullopt);
}

void SimController::receiveSoh(std::uint8_t byte)
{
    // What 0x01 means depends on the byte after it, so it is held over in sohPending_. For station
    // 'A', 01 41 begins a request, while 01 01 inside one adds a single data byte 01.
    if (sohPending_) {
        sohPending_ = false;
        if (byte == soh) {
            if (collecting_)
                collect(soh);
            return;
        }
        // A single 0x01 starts a frame; the station byte follows it.
        request_.clear();
        // Another station's byte ends collecting here, and its data is skipped until the next
        // frame start.
        collecting_ = byte == static_cast<std::uint8_t>(station_);
        if (collecting_)
            collect(byte);
        return;
    }
    if (byte == soh)
        sohPending_ = true;
    else if (collecting_)
        collect(byte);
}

void SimController::receiveNineBit(std::uint8_t byte, bool ninthBit)
{
    // Only a byte with the ninth bit set can start a frame, so a data byte equal to the station
    // byte does not restart the request.
    if (ninthBit) {
        request_.clear();
        collecting_ = byte == static_cast<std::uint8_t>(station_);
        if (collecting_)
            collect(byte);
    } else if (collecting_) {
        collect(byte);
    }
}

void SimController::collect(std::uint8_t byte)
{
    request_.push_back(byte);
    const auto length = expectedLength();
    // An empty optional means an unknown command, whereas a length of 0 means that more bytes are
    // needed; the two must stay distinct.
    if (!length || request_.size() > requestLimit) {
        collecting_ = false;  // a command this firmware does not know: ignore the frame
        return;
    }
    if (*length != 0 && request_.size() == *length) {
        collecting_ = false;
        pendingAnswer_ = answer();
    }
}

// The full request length (station byte to check byte), 0 while not yet
// known, nothing for a command the firmware does not understand.
std::optional<std::size_t> SimController::expectedLength() const
{
    if (request_.size() < 2)
        return 0;
    const std::uint8_t command = request_[1];
    // The count byte must have arrived before it can be used. A '7' request is station, command,
    // two address bytes, count, data and check, so a count of 3 gives 6 + 3 = 9 bytes.
    auto withCount = [this](std::size_t countIndex, std::size_t header) -> std::size_t {
        return request_.size() <= countIndex ? 0 : header + request_[countIndex];
    };
    const bool wide = generation_ == Generation::Newer;
    if (mode_ == ProtocolMode::Soh) {
        switch (command) {
        case '4': return 6;
        case '7': return withCount(4, 6);
        // The break leaves the switch for the nullopt below it, so an older controller stays
        // silent on the wide commands.
        case 'R': if (wide) return 8; break;
        case 'W': if (wide) return withCount(6, 8); break;
        case '1': return 4;
        case '2': return 4;
        }
        return std::nullopt;
    }
    switch (command) {
    case 'R': return 7;
    case 'W': return withCount(2, 7);
    case '1': return 4;
    case 'S': return 4;
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> SimController::answer()
{
    // In SOH mode the leading 0x01 is part of the checked span.
    const std::uint8_t check = xorOf(request_) ^ (mode_ == ProtocolMode::Soh ? soh : 0);
    // This comes before execute(), so a bad check or the silent fault leaves memory untouched,
    // runs no hook and counts no answer.
    if (check != 0 || faults.silent)
        return std::nullopt;
    auto reply = execute();
    if (reply)
        ++requestsAnswered;
    return reply;
}

std::optional<std::vector<std::uint8_t>> SimController::execute()
{
    // The fixed indexes below rely on expectedLength() having let through just complete requests.
    // A new command needs its length there and its case here, with the same layout.
    const std::span<const std::uint8_t> r(request_);
    const std::uint8_t command = r[1];
    if (mode_ == ProtocolMode::Soh) {
        switch (command) {
        case '4': return readAnswer(littleEndian(r.subspan(2, 2)), r[4]);
        case 'R': return readAnswer(littleEndian(r.subspan(2, 4)), r[6]);
        case '7': return writeReceived(littleEndian(r.subspan(2, 2)), r.subspan(5, r[4]));
        case 'W': return writeReceived(littleEndian(r.subspan(2, 4)), r.subspan(7, r[6]));
        case '1': return codeReceived(static_cast<char>(r[2]));
        case '2': return storeReceived(r[2]);
        }
        return std::nullopt;
    }
    switch (command) {
    case 'R': return readAnswer(bigEndian(r.subspan(3, 3)), r[2]);
    case 'W': return writeReceived(bigEndian(r.subspan(3, 3)), r.subspan(6, r[2]));
    case '1': return codeReceived(static_cast<char>(r[2]));
    case 'S': return storeReceived(r[2]);
    }
    return std::nullopt;
}

namespace {

// A value of one, two or four bytes held within -limit..limit, in the
// controller's byte order; longer writes are left alone.
void clampValue(std::vector<std::uint8_t>& bytes, std::int32_t limit, bool mostSignificantFirst)
{
    const std::size_t size = bytes.size();
    if (size != 1 && size != 2 && size != 4)
        return;
    // Sixty-four bits leave room for the sign arithmetic of a four-byte value. With a limit of
    // 100, the two-byte value 0xFF38 reads as 65336, becomes 65336 - 65536 = -200, is held at -100
    // and is stored as 0xFF9C. The limit must not be negative, because std::clamp needs its lower
    // bound first.
    std::int64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= std::int64_t(bytes[mostSignificantFirst ? size - 1 - i : i]) << (8 * i);
    const std::int64_t signBit = std::int64_t(1) << (8 * size - 1);
    if (value & signBit)
        value -= 2 * signBit;
    value = std::clamp<std::int64_t>(value, -std::int64_t(limit), limit);
    for (std::size_t i = 0; i < size; ++i)
        bytes[mostSignificantFirst ? size - 1 - i : i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> SimController::writeReceived(std::uint32_t address, std::span<const std::uint8_t> data)
{
    // Returning here also skips the write hook and the record for a power cycle.
    if (faults.keepOld)
        return acknowledge();
    std::vector<std::uint8_t> bytes(data.begin(), data.end());
    if (faults.clampLimit)
        clampValue(bytes, *faults.clampLimit, mostSignificantFirst);
    // The old bytes must be noted before poke() replaces them. try_emplace keeps the first note: a
    // byte holding 5 that is written as 7 and then as 9 goes back to 5.
    if (faults.forgetUnstored)
        for (std::size_t i = 0; i < bytes.size(); ++i)
            beforeStore_.try_emplace(address + static_cast<std::uint32_t>(i), peek(address + std::uint32_t(i), 1)[0]);
    if (writeHook_)
        writeHook_(*this, address, bytes.size());
    poke(address, bytes);
    return acknowledge();
}

std::vector<std::uint8_t> SimController::storeReceived(std::uint8_t selector)
{
    storesReceived.push_back(selector);
    // Whatever the selector, the present memory becomes the state that a power cycle returns to.
    beforeStore_.clear();
    return acknowledge();
}

void SimController::powerCycle()
{
    // poke() does not touch beforeStore_, so the map can be walked while memory is restored.
    for (const auto& [address, byte] : beforeStore_)
        poke(address, std::span(&byte, 1));
    beforeStore_.clear();
}

std::vector<std::uint8_t> SimController::codeReceived(char code)
{
    codesReceived.push_back(code);
    // Memory is restored before the code hook runs, so the hook sees the values as they are after
    // the reset.
    if (code == '0')
        powerCycle();
    if (codeHook_)
        codeHook_(*this, code);
    return acknowledge();
}

std::vector<std::uint8_t> SimController::readAnswer(std::uint32_t address, std::size_t count)
{
    if (readHook_)
        readHook_(*this, address, count);
    auto data = peek(address, count);
    // Unlike a request's check, this one leaves out the leading 0x01. It is taken before framing,
    // so a doubled 0x01 counts once.
    data.push_back(static_cast<std::uint8_t>(xorOf(data) ^ (faults.corruptCheck ? 0x5A : 0)));
    return frame(std::move(data));
}

std::vector<std::uint8_t> SimController::acknowledge() const
{
    // The nak fault changes the answer alone; the write, store or code has already taken effect.
    return frame({faults.nak ? nak : ack});
}

// SOH mode: a leading 0x01, and every data 0x01 doubled. Nine-bit mode: the bytes as they are.
std::vector<std::uint8_t> SimController::frame(std::vector<std::uint8_t> data) const
{
    // Cutting before the doubling removes one whole data byte. A truncated acknowledgement is a
    // lone 0x01 in SOH mode and empty in nine-bit mode.
    if (faults.truncate && !data.empty())
        data.pop_back();
    std::vector<std::uint8_t> out;
    if (mode_ == ProtocolMode::Soh) {
        out.push_back(soh);
        // Data 05 01 with check 04 goes out as 01 05 01 01 04.
        for (auto b : data) {
            out.push_back(b);
            if (b == soh && !faults.undoubledSoh)
                out.push_back(soh);
        }
    } else {
        out = std::move(data);
    }
    out.insert(out.end(), faults.strayBytes.begin(), faults.strayBytes.end());
    return out;
}

}  // namespace kvx::sim
