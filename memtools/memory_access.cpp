/*
 * Decides which addresses a controller's requests can carry, reads memory with the narrow or the
 * wide request, and turns addresses into edit text and back. The limit from addressReach is what
 * blockWithinReach tests a block against and what unreachableText names to the user. No state is
 * kept here: the type that picks the request comes from the link's session.
 */
#include "memtools/memory_access.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "link/commands.h"
#include "link/controller_types.h"
#include "link/link.h"
#include "link/session_identity.h"

namespace kvx {

namespace {

constexpr std::uint32_t reach16 = 0xFFFF;
constexpr std::uint32_t reach24 = 0xFFFFFF;
constexpr std::uint32_t reach32 = 0xFFFFFFFF;
constexpr std::size_t addressTextLimit = 8;

std::string hexText(const char* format, std::uint32_t value)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper >= 'A' && upper <= 'F')
        return upper - 'A' + 10;
    return -1;
}

}  // namespace

std::uint32_t addressReach(std::uint8_t typeCode, ProtocolMode mode)
{
    if (mode == ProtocolMode::NineBit)
        return reach24;
    return bigEndianType(typeCode) ? reach32 : reach16;
}

bool blockWithinReach(std::uint32_t address, std::size_t count, std::uint32_t reach)
{
    // The sum is made in 64 bits so that it cannot wrap: two bytes from FFFFFFFF end at 100000000,
    // which is beyond every reach. A count of 0 is tested as the address itself.
    const std::uint64_t last = std::uint64_t(address) + (count == 0 ? 0 : count - 1);
    return last <= reach;
}

std::string unreachableText(std::uint32_t address, std::size_t count, std::uint32_t reach)
{
    const std::uint64_t last = std::uint64_t(address) + (count == 0 ? 0 : count - 1);
    const auto lastShown = static_cast<std::uint32_t>(std::min<std::uint64_t>(last, reach32));
    const std::string where =
        count <= 1 ? "Address " + addressText(address) : addressText(address) + " to " + addressText(lastShown);
    return where + " lies beyond " + hexText("%X", reach) + ", the highest address this controller's commands reach.";
}

LinkError readMemory(Link& link, char station, std::uint32_t address, std::span<std::uint8_t> destination)
{
    const bool wideType = bigEndianType(link.session().typeCode);
    // A narrow type still takes the wide read when the block ends above FFFF, because the cast
    // below would cut the address to 16 bits.
    if (wideType || !blockWithinReach(address, destination.size(), reach16))
        return readBlock(link, station, address, destination);
    return readBlock16(link, station, static_cast<std::uint16_t>(address), destination);
}

std::optional<std::uint32_t> parseAddressText(std::string_view text)
{
    // Eight hexadecimal digits just fill 32 bits, so the value below cannot overflow. A prefix
    // uses up two of the eight: "0x1234567" is read as 123456.
    text = text.substr(0, addressTextLimit);
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const bool prefixed = text.substr(at, 2) == "0x" || text.substr(at, 2) == "0X";
    // The prefix is skipped only before a digit. "0x" alone keeps its 0 as the number and gives
    // address 0.
    if (prefixed && at + 2 < text.size() && hexDigit(text[at + 2]) >= 0)
        at += 2;
    if (at >= text.size() || hexDigit(text[at]) < 0)
        return std::nullopt;
    std::uint32_t value = 0;
    for (; at < text.size() && hexDigit(text[at]) >= 0; ++at)
        value = value * 16 + static_cast<std::uint32_t>(hexDigit(text[at]));
    return value;
}

std::string addressText(std::uint32_t address)
{
    return hexText("%6.6X", address);
}

}  // namespace kvx
