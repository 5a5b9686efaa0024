/*
 * Reads a controller's status block over the link, decodes it into a fault word and a warning
 * word, and writes one state word per named bit to a text page. A tick first passes the
 * live-screen gate and a station check, then polls, decodes and applies; the last state drawn for
 * each row is kept so that only changes reach the page. The controller type code picks the block's
 * address, length and byte order, and a reset uses the same choice. Link errors from a poll or a
 * reset share one path, which marks the screen for closing and reports the error.
 */
#include "monitor/status.h"

#include <algorithm>

#include "access/access_rules.h"
#include "link/commands.h"
#include "link/controller_types.h"
#include "link/host.h"
#include "link/link.h"
#include "link/memory_map.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/session.h"
#include "setup/trace.h"

namespace kvx {

namespace {

constexpr std::uint8_t resetByte = 0x80;
constexpr char resetCode = '0';

constexpr PageColour ink = PageColour::Black;
constexpr PageColour paper = PageColour::LightGrey;

// Needs at least four bytes. Each byte is widened before its shift, because a plain byte promotes
// to a signed int and 0x80 << 24 would not fit it.
std::uint32_t bigEndianWord(std::span<const std::uint8_t> bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

}  // namespace

StatusBlockPlace statusBlockPlace(std::uint8_t typeCode)
{
    if (typeCode == typeCodeSzz)
        return {memory::statusBlockSzz, 8, true};
    if (typeCode == typeCodeBir)
        return {memory::statusBlockBir, 8, true};
    return {memory::statusBlock, 4, false};
}

StatusWords decodeStatusBlock(std::span<const std::uint8_t> block)
{
    // Bytes 01 80 00 02 give fault 0x8001 and warning 0x0200. Bits 16 to 31 stay clear in this
    // form, so rows for those bits read OK.
    if (block.size() == 4)
        return {std::uint32_t(block[0]) | std::uint32_t(block[1]) << 8,
                std::uint32_t(block[2]) | std::uint32_t(block[3]) << 8};
    if (block.size() == 8)
        return {bigEndianWord(block.subspan(4, 4)), bigEndianWord(block.subspan(0, 4))};
    return {};
}

StatusState statusOf(const StatusWords& words, int bit)
{
    // A shift by a negative count or by 32 and more is undefined, so such bits are answered before
    // the mask is built.
    if (bit < 0 || bit > 31)
        return StatusState::Ok;
    const std::uint32_t mask = std::uint32_t{1} << bit;
    if (words.fault & mask)
        return StatusState::Fault;
    if (words.warning & mask)
        return StatusState::Warning;
    return StatusState::Ok;
}

std::string_view statusStateWord(StatusState state, std::uint8_t typeCode)
{
    // Every word is padded to eight characters, so a new one fully covers the old one and ends
    // just before the dash column.
    const bool bir = typeCode == typeCodeBir;
    switch (state) {
    case StatusState::Fault: return bir ? "SHUTDOWN" : "    FAIL";
    case StatusState::Warning: return bir ? "   ALERT" : " WARNING";
    case StatusState::Ok: return "      OK";
    case StatusState::Unknown: break;
    }
    return "        ";
}

StatusMonitor::StatusMonitor(ShellServices& services)
    : services_(services), station_(services.session().identity.stationId)
{
    redrawAll();
}

void StatusMonitor::buildRows()
{
    const ControllerSession& session = services_.session();
    // The limit counts named bits, not bit positions: with a count of 2 and names at bits 0, 5 and
    // 9, the rows are 0 and 5. A negative count becomes 0 before the cast, which would otherwise
    // turn it into a huge limit.
    const auto limit = static_cast<std::size_t>(std::clamp(session.faultCount, 0, static_cast<int>(maxFaults)));
    rows_.clear();
    for (int bit = 0; bit < static_cast<int>(maxFaults) && rows_.size() < limit; ++bit)
        if (!session.faults[static_cast<std::size_t>(bit)].name.empty())
            rows_.push_back(bit);
}

void StatusMonitor::redrawAll()
{
    buildRows();
    const ControllerSession& session = services_.session();
    const std::string blank(static_cast<std::size_t>(pageColumns), ' ');
    // Blanks the whole page first, since the rebuilt list may be shorter than the one drawn
    // before.
    for (int row = 0; row < pageRows; ++row)
        page_.write(0, row, blank, ink, paper);
    // statusOf never returns Unknown, so the next apply finds every row changed and draws it.
    rowState_.fill(StatusState::Unknown);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int row = static_cast<int>(i);
        page_.write(dashColumn, row, "--", ink, paper);
        page_.write(nameColumn, row, session.faults[static_cast<std::size_t>(rows_[i])].name.view(), ink, paper);
    }
}

std::string StatusMonitor::caption() const
{
    const ControllerSession& session = services_.session();
    return windowCaption(session, services_.settings().names, statusCaptionPrefix, session.identity.stationId);
}

bool StatusMonitor::requestClose()
{
    return live_.requestClose();
}

void StatusMonitor::tick()
{
    traceLine("status update_window a");
    const ControllerSession& session = services_.session();
    if (live_.beginTick(session.identity.online) != LiveScreen::Tick::Poll)
        return;
    if (session.identity.stationId != station_) {
        // Only capture the new station; the next tick polls it. Its setup may
        // name other bits, so the rows are built again.
        station_ = session.identity.stationId;
        redrawAll();
        return;
    }
    poll();
}

bool StatusMonitor::poll()
{
    const std::uint8_t typeCode = services_.session().identity.typeCode;
    const StatusBlockPlace place = statusBlockPlace(typeCode);
    // The span is cut to the place's length because decodeStatusBlock tells the two layouts apart
    // by size alone; passing all of raw_ would make a 4-byte block decode as an 8-byte one.
    const std::span<std::uint8_t> block(raw_.data(), place.length);
    LinkError error = LinkError::None;
    if (typeCode == typeCodeSzz)
        traceLine("status update_window b");
    if (place.wide)
        error = readBlock(services_.link(), station_, place.address, block);
    else
        error = readBlock16(services_.link(), station_, static_cast<std::uint16_t>(place.address), block);
    if (error != LinkError::None) {
        if (typeCode == typeCodeSzz)
            traceLine("status update_window error");
        fail(error);
        return false;
    }
    apply(decodeStatusBlock(block));
    return true;
}

void StatusMonitor::apply(const StatusWords& words)
{
    const std::uint8_t typeCode = services_.session().identity.typeCode;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const StatusState state = statusOf(words, rows_[i]);
        // A row going from OK to Warning is written once, then skipped on later polls until its
        // state differs again.
        if (state == rowState_[i])
            continue;
        rowState_[i] = state;
        page_.write(stateColumn, static_cast<int>(i), statusStateWord(state, typeCode), ink, paper);
        ++stateWordsDrawn_;
    }
}

// Leaves the rows as last drawn and only marks the close, so callers can still return through this
// object.
void StatusMonitor::fail(LinkError error)
{
    lastError_ = error;
    live_.closeOnNextTick();
    showLinkError(services_.host(), station_, error);
}

void StatusMonitor::reset()
{
    Host& host = services_.host();
    const std::uint8_t typeCode = services_.session().identity.typeCode;
    // Both refusals, by type and then by access level, return before anything is sent on the link.
    if (typeCode == typeCodeYat) {
        host.ask(statusResetTypeText, statusResetTypeCaption, Buttons::Ok, Icon::Information);
        return;
    }
    if (!security::mayResetController(services_.accessLevel())) {
        host.ask(security::resetRefusedText, security::resetRefusedCaption, Buttons::Ok, Icon::Information);
        return;
    }
    const std::array<std::uint8_t, 1> reset{resetByte};
    const StatusBlockPlace place = statusBlockPlace(typeCode);
    // A wide controller takes the reset as one byte written at the start of its status block; the
    // others take a code. Success changes no row here; the next poll shows the result.
    const LinkError error = place.wide ? writeBlock(services_.link(), station_, place.address, reset)
                                       : sendCode(services_.link(), station_, resetCode);
    if (error != LinkError::None)
        fail(error);
}

}  // namespace kvx
