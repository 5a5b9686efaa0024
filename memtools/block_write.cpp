/*
 * Moves one value of 1, 2 or 4 bytes between the contents edit and the controller's memory.
 * Address, size and format live in the session's shared settings, while the value itself and a
 * copy of the size are kept here. Reads and loads first take the edits' texts, then test the block
 * against the controller's reach, and only then use the link. A change of size or format ends in a
 * fresh read.
 */
#include "memtools/block_write.h"

#include <array>
#include <span>

#include "link/commands.h"
#include "link/controller_types.h"
#include "link/host.h"
#include "link/link.h"
#include "memtools/block_value.h"
#include "memtools/memory_access.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/read_back.h"

namespace kvx {

namespace {

constexpr std::size_t maxValueSize = 4;

bool validSize(int size)
{
    return size == 1 || size == 2 || size == 4;
}

// The value that `size` bytes in memory order stand for; SZZ and BIR keep the
// most significant byte first.
std::uint32_t valueOfBytes(std::span<const std::uint8_t> bytes, int size, bool mostSignificantFirst)
{
    // With the bytes 12 34 and size 2, most significant first takes 34 as the low byte and gives
    // 1234; the other order gives 3412.
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= std::uint32_t(bytes[static_cast<std::size_t>(mostSignificantFirst ? size - 1 - i : i)]) << (8 * i);
    return value;
}

}  // namespace

BlockWriter::BlockWriter(ShellServices& shell) : shell_(shell)
{
    // The corrected size is written back, so the shared setting and size_ start out equal.
    BlockToolSettings& tools = shell_.session().blockTools;
    if (!validSize(tools.length))
        tools.length = 1;
    size_ = tools.length;
}

std::string BlockWriter::caption() const
{
    const ControllerSession& session = shell_.session();
    return windowCaption(session, shell_.settings().names, blockWriteCaptionPrefix, session.identity.stationId);
}

BlockValueFormat BlockWriter::format() const
{
    return shell_.session().blockTools.format;
}

std::string BlockWriter::valueText() const
{
    return formatBlockValue(value_, size_, format());
}

std::string BlockWriter::addressText() const
{
    return kvx::addressText(shell_.session().blockTools.address);
}

std::string BlockWriter::takeAddress(std::string_view text)
{
    if (const auto address = parseAddressText(text))
        shell_.session().blockTools.address = *address;
    return addressText();
}

std::string BlockWriter::takeValue(std::string_view text)
{
    // The whole parsed value is kept, but the returned text shows only the current size: at size 1
    // in hexadecimal, "1234" is kept as 1234 and comes back as "34".
    value_ = parseBlockValue(text, format());
    return valueText();
}

bool BlockWriter::withinReach()
{
    ControllerSession& session = shell_.session();
    // The reach depends on the controller's type and on the link's mode, so it is worked out again
    // for each request.
    const std::uint32_t reach = addressReach(session.identity.typeCode, shell_.link().mode());
    const std::size_t count = static_cast<std::size_t>(size_);
    if (blockWithinReach(session.blockTools.address, count, reach))
        return true;
    // The hold lives until the function returns, so it covers the whole time the box is open.
    const PollingHold hold(session);
    shell_.host().ask(unreachableText(session.blockTools.address, count, reach), blockWriteCaption, Buttons::Ok,
                      Icon::Warning);
    return false;
}

void BlockWriter::showLinkFailure(LinkError error)
{
    const PollingHold hold(shell_.session());
    showLinkError(shell_.host(), shell_.session().identity.stationId, error);
}

bool BlockWriter::readValue(std::string_view addressEdit)
{
    // The address is stored before the reach is tested, so a refused address stays in the settings
    // and in the edit.
    takeAddress(addressEdit);
    if (!withinReach())
        return false;
    const ControllerSession& session = shell_.session();
    // The bytes land in a local buffer first, which lets a failed read return with value_
    // untouched.
    std::array<std::uint8_t, maxValueSize> bytes{};
    const auto memory = std::span(bytes).first(static_cast<std::size_t>(size_));
    const LinkError error = readMemory(shell_.link(), session.identity.stationId, session.blockTools.address, memory);
    if (error != LinkError::None) {
        showLinkFailure(error);
        return false;
    }
    // Only the low size bytes are read; the others keep their value.
    const std::uint32_t kept = size_ == 4 ? 0 : value_ & ~((std::uint32_t(1) << (8 * size_)) - 1);
    // At size 1, a value of 12345678 and a byte FF read give 123456FF.
    value_ = kept | valueOfBytes(memory, size_, bigEndianType(session.identity.typeCode));
    return true;
}

bool BlockWriter::loadValue(std::string_view addressEdit, std::string_view contentsEdit)
{
    takeAddress(addressEdit);
    // Both texts are taken before the reach test, so a refused load still keeps what was typed.
    takeValue(contentsEdit);
    if (!withinReach())
        return false;
    const ControllerSession& session = shell_.session();
    const bool mostSignificantFirst = bigEndianType(session.identity.typeCode);
    std::array<std::uint8_t, maxValueSize> bytes{};
    const auto memory = std::span(bytes).first(static_cast<std::size_t>(size_));
    // The reverse of valueOfBytes: 1234 at size 2 goes out as 12 34 when the most significant byte
    // is first, otherwise as 34 12.
    for (int i = 0; i < size_; ++i)
        memory[static_cast<std::size_t>(mostSignificantFirst ? size_ - 1 - i : i)] =
            static_cast<std::uint8_t>(value_ >> (8 * i));
    const char station = session.identity.stationId;
    const LinkError error = mostSignificantFirst
                                ? writeBlockWide(shell_.link(), station, session.blockTools.address, memory)
                                : writeBlock(shell_.link(), station, session.blockTools.address, memory);
    if (error != LinkError::None)
        showLinkFailure(error);
    // The check runs only after a successful write. After a failed one heldText_ may still hold an
    // earlier load's text, so checked has to be tested before it is shown.
    const bool checked = error == LinkError::None && checkLoadedValue(memory, mostSignificantFirst);
    shell_.host().beep();
    if (checked && !heldText_.empty()) {
        const PollingHold hold(shell_.session());
        // The line needs a name of its own because the span passed on only points to it.
        const std::string line = loadCheckLine("Address " + addressText(), valueText(), heldText_);
        shell_.host().ask(loadCheckText(std::span(&line, 1)), loadCheckCaption, Buttons::Ok, Icon::Warning);
    }
    return checked;
}

bool BlockWriter::checkLoadedValue(std::span<const std::uint8_t> memory, bool mostSignificantFirst)
{
    // Cleared before the early return, so that with the check switched off no old difference is
    // shown.
    heldText_.clear();
    if (!shell_.settings().loadCheck)
        return true;
    ControllerSession& session = shell_.session();
    WrittenSpan span;
    span.kind = SpanKind::Memory;
    span.address = session.blockTools.address;
    // A value that ends past FFFF (nine-bit mode reaches 24 bits on every type) takes the wide read.
    const bool pastShortReach = std::uint64_t(span.address) + memory.size() > 0x10000;
    // Four bytes at FFFE end at 10002 and go wide; two bytes there end exactly at 10000 and stay
    // short. The sum is made in 64 bits so that a high address cannot wrap round to a small one.
    span.form = mostSignificantFirst || pastShortReach ? AddressForm::Wide : AddressForm::Short;
    span.sent.size = memory.size();
    std::copy(memory.begin(), memory.end(), span.sent.bytes.begin());
    const ReadBackResult check = readBack(shell_.link(), session, shell_.host(), std::span(&span, 1));
    // Only one span was handed over, so the first difference is the one for this value. It is
    // formatted like valueText() so that the two can be compared in the box.
    if (!check.differences.empty())
        heldText_ = formatBlockValue(valueOfBytes(check.differences.front().held.view(), size_, mostSignificantFirst),
                                     size_, format());
    return !check.failed();
}

bool BlockWriter::setSize(int size, std::string_view addressEdit)
{
    // The new size stays in force even when the read that follows fails; the old value is then
    // shown at that size.
    size_ = validSize(size) ? size : 1;
    shell_.session().blockTools.length = static_cast<std::uint8_t>(size_);
    return readValue(addressEdit);
}

bool BlockWriter::setFormat(BlockValueFormat format, std::string_view addressEdit)
{
    // Set before the read, so a failed read still leaves the old value shown in the new format.
    shell_.session().blockTools.format = format;
    return readValue(addressEdit);
}

}  // namespace kvx
