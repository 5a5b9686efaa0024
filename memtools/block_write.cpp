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

namespace kvx {

namespace {

constexpr std::size_t maxValueSize = 4;

bool validSize(int size)
{
    return size == 1 || size == 2 || size == 4;
}

}  // namespace

BlockWriter::BlockWriter(ShellServices& shell) : shell_(shell)
{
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
    value_ = parseBlockValue(text, format());
    return valueText();
}

bool BlockWriter::withinReach()
{
    ControllerSession& session = shell_.session();
    const std::uint32_t reach = addressReach(session.identity.typeCode, shell_.link().mode());
    const std::size_t count = static_cast<std::size_t>(size_);
    if (blockWithinReach(session.blockTools.address, count, reach))
        return true;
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
    takeAddress(addressEdit);
    if (!withinReach())
        return false;
    const ControllerSession& session = shell_.session();
    std::array<std::uint8_t, maxValueSize> bytes{};
    const auto memory = std::span(bytes).first(static_cast<std::size_t>(size_));
    const LinkError error = readMemory(shell_.link(), session.identity.stationId, session.blockTools.address, memory);
    if (error != LinkError::None) {
        showLinkFailure(error);
        return false;
    }
    const bool mostSignificantFirst = bigEndianType(session.identity.typeCode);
    for (int i = 0; i < size_; ++i) {
        const std::uint8_t byte = memory[static_cast<std::size_t>(mostSignificantFirst ? size_ - 1 - i : i)];
        value_ = (value_ & ~(std::uint32_t(0xFF) << (8 * i))) | (std::uint32_t(byte) << (8 * i));
    }
    return true;
}

bool BlockWriter::loadValue(std::string_view addressEdit, std::string_view contentsEdit)
{
    takeAddress(addressEdit);
    takeValue(contentsEdit);
    if (!withinReach())
        return false;
    const ControllerSession& session = shell_.session();
    const bool mostSignificantFirst = bigEndianType(session.identity.typeCode);
    std::array<std::uint8_t, maxValueSize> bytes{};
    const auto memory = std::span(bytes).first(static_cast<std::size_t>(size_));
    for (int i = 0; i < size_; ++i)
        memory[static_cast<std::size_t>(mostSignificantFirst ? size_ - 1 - i : i)] =
            static_cast<std::uint8_t>(value_ >> (8 * i));
    const char station = session.identity.stationId;
    const LinkError error = mostSignificantFirst
                                ? writeBlockWide(shell_.link(), station, session.blockTools.address, memory)
                                : writeBlock(shell_.link(), station, session.blockTools.address, memory);
    if (error != LinkError::None)
        showLinkFailure(error);
    shell_.host().beep();
    return error == LinkError::None;
}

bool BlockWriter::setSize(int size, std::string_view addressEdit)
{
    size_ = validSize(size) ? size : 1;
    shell_.session().blockTools.length = static_cast<std::uint8_t>(size_);
    return readValue(addressEdit);
}

bool BlockWriter::setFormat(BlockValueFormat format, std::string_view addressEdit)
{
    shell_.session().blockTools.format = format;
    return readValue(addressEdit);
}

}  // namespace kvx
