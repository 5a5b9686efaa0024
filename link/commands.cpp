/*
 * Turns each memory read, write, command code and store selection into one request in the link's
 * buffer, then lets the link transact it and judges the answer. An operation checks the port
 * first, then the byte count if it has one, so a closed port is reported even for an empty span.
 * Nine-bit requests begin with the station and put the count before a 24-bit address, high byte
 * first; SOH requests begin with 0x01 and put the address low byte first, the count after it.
 * Request and answer buffers belong to the link, so one operation must finish before the next
 * begins.
 */
#include "link/commands.h"

#include <algorithm>

#include "link/controller_types.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "link/session_identity.h"

namespace kvx {

namespace {

constexpr std::uint8_t soh = 0x01;

// Fills the request buffer byte by byte; the check byte's place is reserved.
class RequestWriter {
public:
    explicit RequestWriter(Link& link) : request_(link.request) {}
    RequestWriter& add(std::uint8_t byte)
    {
        // Nothing is checked here, so callers must bound the data: the longest request is an
        // 8-byte header with 240 data bytes, 248 of the 256.
        bytes_[size_++] = byte;
        return *this;
    }
    RequestWriter& add(std::span<const std::uint8_t> bytes)
    {
        for (auto byte : bytes)
            add(byte);
        return *this;
    }
    // Copies the request with room for the check byte.
    void finish()
    {
        std::copy_n(bytes_.begin(), size_, request_.bytes.begin());
        // The length includes the check byte, which is not filled in here; the longest request
        // gives 249, which still fits a byte.
        request_.length = static_cast<std::uint8_t>(size_ + 1);
    }

private:
    RequestBuffer& request_;
    std::array<std::uint8_t, 256> bytes_{};
    std::size_t size_ = 0;
};

// Why a request cannot go out: the port is closed, or the device that was
// open has gone away (a USB adapter pulled out) and is not back yet.
LinkError portRefusal(Link& link)
{
    // Meaningful only after readyForRequest() has said no; it merely picks which refusal to
    // report.
    return link.port().deviceVanished() ? LinkError::Disconnected : LinkError::PortNotOpen;
}

bool nineBit(Link& link)
{
    return link.mode() == ProtocolMode::NineBit;
}

// Goes by the session's controller type, not by the station a request addresses.
bool wideInSoh(Link& link)
{
    return link.session().typeCode == typeCodeSzz;
}

// Index 0 is the lowest byte: for 0x1234, index 0 gives 0x34 and index 1 gives 0x12.
std::uint8_t byteOf(std::uint32_t value, int index)
{
    return static_cast<std::uint8_t>(value >> (8 * index));
}

int attemptCount(Attempts attempts)
{
    return attempts == Attempts::Single ? 1 : 3;
}

LinkError readAnswer(Link& link, std::span<std::uint8_t> destination, Attempts attempts)
{
    // A read of 255 bytes answers 256 (with the check byte), which the
    // answer buffer holds; the length must not wrap in a byte.
    const std::size_t count = destination.size();
    const LinkError error = link.transact(count + 1, attemptCount(attempts));
    if (error == LinkError::None)
        std::copy_n(link.answer.bytes.begin(), count, destination.begin());
    return error;
}

// The answer is a single byte with no check byte after it, hence a length of 1. A different byte
// that arrives without a link error is not retried here but reported as AckNotReceived.
LinkError acknowledged(Link& link)
{
    const LinkError error = link.transact(1, 3);
    if (error != LinkError::None)
        return error;
    return link.answer.bytes[0] == acknowledgement ? LinkError::None : LinkError::AckNotReceived;
}

// Requests are at most 8 data bytes in practice; the request buffer holds 255
// bytes with the header, so longer writes are refused rather than cut.
constexpr std::size_t maxWriteData = 240;

// The count travels in one byte, so 256 would go out as 0.
bool validCount(std::size_t count)
{
    return count >= 1 && count <= 255;
}

}  // namespace

LinkError readBlock(Link& link, char station, std::uint32_t address, std::span<std::uint8_t> destination,
                    Attempts attempts)
{
    if (!link.port().readyForRequest())
        return portRefusal(link);
    if (!validCount(destination.size()))
        return LinkError::EmptyRequest;
    const auto count = static_cast<std::uint8_t>(destination.size());
    RequestWriter request(link);
    // Address 0x012345 goes out as 01 23 45 after the count in nine-bit mode, and as 45 23 01 00
    // before it in SOH mode. Nine-bit mode drops bits 24 to 31, so addresses there must stay below
    // 0x1000000.
    if (nineBit(link))
        request.add(station).add('R').add(count).add(byteOf(address, 2)).add(byteOf(address, 1)).add(byteOf(address, 0));
    else
        request.add(soh).add(station).add('R').add(byteOf(address, 0)).add(byteOf(address, 1))
            .add(byteOf(address, 2)).add(byteOf(address, 3)).add(count);
    request.finish();
    return readAnswer(link, destination, attempts);
}

LinkError readBlock16(Link& link, char station, std::uint16_t address, std::span<std::uint8_t> destination,
                      Attempts attempts)
{
    // Only the SOH case is decided here; readBlock16Older picks the wide command itself in
    // nine-bit mode.
    if (wideInSoh(link))
        return readBlock(link, station, address, destination, attempts);
    return readBlock16Older(link, station, address, destination, attempts);
}

LinkError readBlock16Older(Link& link, char station, std::uint16_t address, std::span<std::uint8_t> destination,
                           Attempts attempts)
{
    if (nineBit(link))
        return readBlock(link, station, address, destination, attempts);
    if (!link.port().readyForRequest())
        return portRefusal(link);
    if (!validCount(destination.size()))
        return LinkError::EmptyRequest;
    RequestWriter request(link);
    request.add(soh).add(station).add('4').add(byteOf(address, 0)).add(byteOf(address, 1))
        .add(static_cast<std::uint8_t>(destination.size()));
    request.finish();
    return readAnswer(link, destination, attempts);
}

namespace {

enum class WriteForm { ByType, Wide };

LinkError writeRequest(Link& link, char station, std::uint32_t address, std::span<const std::uint8_t> source,
                       WriteForm form)
{
    if (!link.port().readyForRequest())
        return portRefusal(link);
    // EmptyRequest also reports a write that is too long: 240 bytes pass, 241 do not.
    if (source.empty() || source.size() > maxWriteData)
        return LinkError::EmptyRequest;
    const auto count = static_cast<std::uint8_t>(source.size());
    RequestWriter request(link);
    // The form matters only in SOH mode. The '7' request carries just the low 16 bits of the
    // address, so anything above 0xFFFF needs the wide form.
    if (nineBit(link))
        request.add(station).add('W').add(count).add(byteOf(address, 2)).add(byteOf(address, 1)).add(byteOf(address, 0));
    else if (form == WriteForm::Wide || wideInSoh(link))
        request.add(soh).add(station).add('W').add(byteOf(address, 0)).add(byteOf(address, 1))
            .add(byteOf(address, 2)).add(byteOf(address, 3)).add(count);
    else
        request.add(soh).add(station).add('7').add(byteOf(address, 0)).add(byteOf(address, 1)).add(count);
    request.add(source).finish();
    return acknowledged(link);
}

}  // namespace

LinkError writeBlock(Link& link, char station, std::uint32_t address, std::span<const std::uint8_t> source)
{
    return writeRequest(link, station, address, source, WriteForm::ByType);
}

LinkError writeBlockWide(Link& link, char station, std::uint32_t address, std::span<const std::uint8_t> source)
{
    return writeRequest(link, station, address, source, WriteForm::Wide);
}

LinkError sendCode(Link& link, char station, char code)
{
    if (!link.port().readyForRequest())
        return portRefusal(link);
    RequestWriter request(link);
    // Both framings share the rest of the request; only the leading 0x01 differs.
    if (!nineBit(link))
        request.add(soh);
    request.add(station).add('1').add(code).finish();
    return acknowledged(link);
}

LinkError storeSelection(Link& link, char station, std::uint8_t selector)
{
    if (!link.port().readyForRequest())
        return portRefusal(link);
    RequestWriter request(link);
    if (nineBit(link))
        request.add(station).add('S');
    else
        request.add(soh).add(station).add('2');
    request.add(selector).finish();
    return acknowledged(link);
}

}  // namespace kvx
