/*
 * Translates between the bits of up to three mask parameters and the choice a user sees for a
 * fault. maskCoding decides which scheme applies, and reading, writing and the choice texts all
 * start from its answer, so the three agree. The choice number is the index into the text array of
 * that coding. faultRows is separate: it turns the setup's fault lines into rows with checked
 * indices.
 */
#include "editors/fault_masks.h"

#include <algorithm>
#include <array>

namespace kvx {

namespace {

constexpr int slowFastFault = 2;
constexpr std::uint32_t slowBit = 1u << 15;
constexpr int wordBits = 16;

// The order of each array fixes the choice numbers; the enums below and the 0 and 1 of the masked
// and enabled coding must follow it.
constexpr std::array<std::string_view, 1> nonMaskableTexts{"NONMASKABLE"};
constexpr std::array<std::string_view, 2> maskedEnabledTexts{"MASKED", "ENABLED"};
constexpr std::array<std::string_view, 3> slowFastTexts{"MASKED", "SLOW", "FAST"};
constexpr std::array<std::string_view, 4> typeTenTexts{"OFF", "ALERT", "ALERT W/ ACK", "SHUTDOWN"};

enum TypeTenChoice { Off, Alert, AlertAck, Shutdown };
enum SlowFastChoice { Masked, Slow, Fast };

bool typeTen(const ControllerSession& session)
{
    return session.identity.typeCode == typeCodeBir;
}

// The mask parameter's cell index, or -1 when the setup has none there.
int maskCell(const ControllerSession& session, int which)
{
    const int cell = session.maskParams[static_cast<std::size_t>(which)];
    // The count is clamped as well as the cell, so a bad parameter count in the session cannot let
    // an index past maxParams through.
    const int count = std::clamp<int>(session.paramCount, 0, static_cast<int>(maxParams));
    return cell >= 0 && cell < count ? cell : -1;
}

std::uint32_t maskBits(const ControllerSession& session, std::span<const ValueCell> values, int which)
{
    const int cell = maskCell(session, which);
    // A missing mask word reads as all bits clear.
    if (cell < 0 || static_cast<std::size_t>(cell) >= values.size())
        return 0;
    const std::uint32_t bits = values[static_cast<std::size_t>(cell)].bits;
    // Other types use only the low 16 bits, so anything above them in the cell is ignored.
    return typeTen(session) ? bits : bits & 0xFFFFu;
}

}  // namespace

MaskCoding maskCoding(const ControllerSession& session, int bit)
{
    // Must precede the shift below, which is undefined for a negative count.
    if (bit < 0 || bit >= static_cast<int>(maxFaults))
        return MaskCoding::NotDecoded;
    // Tested before the mask parameter, so a non-maskable fault keeps its text even in a setup
    // that has none.
    if ((session.nonMaskableFaults >> bit) & 1u)
        return MaskCoding::NonMaskable;
    if (maskCell(session, 0) < 0)
        return MaskCoding::NotDecoded;
    if (typeTen(session))
        return MaskCoding::TypeTen;
    if (bit >= wordBits)
        return MaskCoding::NotDecoded;
    const std::uint8_t type = session.identity.typeCode;
    if (bit == slowFastFault && (type == typeCodeLuf || type == typeCodeHoy || type == typeCodeSef))
        return MaskCoding::SlowFast;
    return MaskCoding::MaskedEnabled;
}

std::span<const std::string_view> maskChoiceTexts(MaskCoding coding)
{
    switch (coding) {
    case MaskCoding::NonMaskable: return nonMaskableTexts;
    case MaskCoding::MaskedEnabled: return maskedEnabledTexts;
    case MaskCoding::SlowFast: return slowFastTexts;
    case MaskCoding::TypeTen: return typeTenTexts;
    case MaskCoding::NotDecoded: break;
    }
    return {};
}

int maskChoice(const ControllerSession& session, std::span<const ValueCell> values, int bit)
{
    const MaskCoding coding = maskCoding(session, bit);
    // The & 31 keeps the shift defined for a bit out of range; such a fault is NotDecoded and the
    // mask goes unused.
    const std::uint32_t mask = 1u << (bit & 31);
    const std::uint32_t m0 = maskBits(session, values, 0);
    switch (coding) {
    case MaskCoding::NonMaskable: return 0;
    case MaskCoding::MaskedEnabled: return (m0 & mask) ? 1 : 0;
    case MaskCoding::SlowFast:
        if (!(m0 & mask))
            return Masked;
        return (m0 & slowBit) ? Slow : Fast;
    case MaskCoding::TypeTen:
        // The first word decides alone whether the fault is off: bits left in the other two have
        // no effect while it is clear.
        if (!(m0 & mask))
            return Off;
        if (maskBits(session, values, 2) & mask)
            return Shutdown;
        return (maskBits(session, values, 1) & mask) ? AlertAck : Alert;
    case MaskCoding::NotDecoded: break;
    }
    return -1;
}

std::string_view maskChoiceText(const ControllerSession& session, std::span<const ValueCell> values, int bit)
{
    const int choice = maskChoice(session, values, bit);
    const auto texts = maskChoiceTexts(maskCoding(session, bit));
    return choice >= 0 && static_cast<std::size_t>(choice) < texts.size() ? texts[static_cast<std::size_t>(choice)]
                                                                          : std::string_view();
}

std::vector<int> setMaskChoice(const ControllerSession& session, std::span<ValueCell> values, int bit, int choice)
{
    const MaskCoding coding = maskCoding(session, bit);
    const auto texts = maskChoiceTexts(coding);
    if (coding == MaskCoding::NonMaskable || choice < 0 || static_cast<std::size_t>(choice) >= texts.size())
        return {};
    const std::uint32_t mask = 1u << (bit & 31);
    std::array<std::uint32_t, 3> set{};
    std::array<std::uint32_t, 3> clear{};
    if (coding == MaskCoding::TypeTen) {
        // m0 marks the fault as watched; m1 asks for an acknowledgement, m2 shuts down.
        set[0] = choice == Off ? 0 : mask;
        clear[0] = choice == Off ? mask : 0;
        set[1] = choice == AlertAck ? mask : 0;
        clear[1] = choice == AlertAck ? 0 : mask;
        set[2] = choice == Shutdown ? mask : 0;
        clear[2] = choice == Shutdown ? 0 : mask;
    } else if (coding == MaskCoding::SlowFast) {
        // For fault 2 the mask is 0x0004: SLOW sets 0x8004, FAST sets 0x0004 and clears 0x8000,
        // and MASKED clears 0x0004 and leaves bit 15 as it was.
        set[0] = choice == Masked ? 0 : mask | (choice == Slow ? slowBit : 0);
        clear[0] = choice == Masked ? mask : (choice == Fast ? slowBit : 0);
    } else {
        set[0] = choice == 1 ? mask : 0;
        clear[0] = choice == 1 ? 0 : mask;
    }
    std::vector<int> changed;
    for (int which = 0; which < 3; ++which) {
        const int cell = maskCell(session, which);
        if (cell < 0 || static_cast<std::size_t>(cell) >= values.size())
            continue;
        ValueCell& target = values[static_cast<std::size_t>(cell)];
        const std::uint32_t before = target.bits;
        // Clearing comes before setting, and bits in neither pattern survive. ALERT W/ ACK for
        // fault 5 sets 0x20 in the first two words and clears it in the third. Codings that use
        // one word have zero patterns for the others, which stay unchanged.
        target.bits = (before & ~clear[static_cast<std::size_t>(which)]) | set[static_cast<std::size_t>(which)];
        // Two mask entries may name the same cell, which is then reported once.
        if (target.bits != before && std::find(changed.begin(), changed.end(), cell) == changed.end())
            changed.push_back(cell);
    }
    return changed;
}

std::vector<FaultRow> faultRows(const ControllerSession& session)
{
    std::vector<FaultRow> rows;
    const int lines = std::clamp<int>(session.faultCount, 0, static_cast<int>(maxFaults));
    const int count = std::clamp<int>(session.paramCount, 0, static_cast<int>(maxParams));
    for (int k = 0; k < lines; ++k) {
        const FaultDef& line = session.faults[static_cast<std::size_t>(k)];
        if (line.index < 0 || line.index >= static_cast<int>(maxFaults))
            continue;
        FaultRow row;
        row.line = k;
        row.bit = line.index;
        row.name = session.faults[static_cast<std::size_t>(line.index)].name.view();
        const int members = std::clamp<int>(line.groupLength, 0, static_cast<int>(maxFaultGroupMembers));
        for (int m = 0; m < members; ++m) {
            const int index = line.group[static_cast<std::size_t>(m)];
            if (index >= 0 && index < count)
                row.group.push_back(index);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool faultsOutOfOrder(const std::vector<FaultRow>& rows)
{
    for (std::size_t k = 1; k < rows.size(); ++k)
        if (rows[k].bit <= rows[k - 1].bit)
            return true;
    return false;
}

}  // namespace kvx
