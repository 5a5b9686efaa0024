// The fault lines (F), the control-word fields (C) and the channel names
// (A, a, D, d, L).
#include "setup/setup_parser.h"

#include <array>

#include "link/controller_types.h"

namespace kvx::setupread {

// The scanner writes straight into the work record, which outlives the line, so even a line
// refused below can leave values that a later short line inherits. The session's fault array is
// filled in two ways: `index` and the group go by line order, the name by fault number.
void SetupParser::faultLine(std::string_view fields)
{
    FaultWork& w = faultWork_;
    const int read =
        FieldScanner(fields).decimal(w.index).literal(';').character(w.flag).literal(';').lineText(w.name).converted();
    if (read == 0) {
        noteHere("no fault index; line ignored");
        return;
    }
    // Big-endian types number their faults 0 to 31, the others 0 to 15. Both limits keep the shift
    // below within its 32 bits.
    const std::int32_t last = bigEndianType(s_.identity.typeCode) ? 31 : 15;
    if (w.index < 0 || w.index > last) {
        noteHere("fault index ", w.index, " is outside 0-", last, "; line ignored");
        return;
    }
    if (s_.faultCount >= static_cast<std::int32_t>(maxFaults)) {
        noteHere(maxFaults, " F lines already; line ignored");
        return;
    }
    noteShort(read, 3, "F", w.seen);
    w.seen = true;
    // From here on P lines join this fault's group instead of the main set. A refused F line
    // returns earlier and so leaves the previous group open.
    currentFaultGroup_ = s_.faultCount;
    s_.faults[static_cast<std::size_t>(s_.faultCount++)].index = w.index;
    // Fault 3 gives the mask 8. A flag other than N clears the bit, so when a fault number is
    // repeated its last line decides.
    const std::uint32_t bit = std::uint32_t{1} << w.index;
    if (w.flag == 'N')
        s_.nonMaskableFaults |= bit;
    else
        s_.nonMaskableFaults &= ~bit;
    storeText(s_.faults[static_cast<std::size_t>(w.index)].name, trimmed(w.name.view()), "fault name");
}

void SetupParser::controlWordLine(std::string_view fields)
{
    ControlWordWork& w = controlWork_;
    // Choices are emptied before each line, so unlike the index and the name they are not
    // inherited.
    for (auto& choice : w.choices)
        choice.clear();
    FieldScanner scanner(fields);
    scanner.decimal(w.index).literal(';').lineText(w.name);
    for (auto& choice : w.choices)
        scanner.literal(';').lineText(choice);
    const int read = scanner.converted();
    if (read == 0) {
        noteHere("no field index; line ignored");
        return;
    }
    if (w.index < 0 || w.index >= static_cast<std::int32_t>(maxControlWordFields)) {
        noteHere("control-word field ", w.index, " is outside 0-", maxControlWordFields - 1, "; line ignored");
        return;
    }
    if (s_.definedFieldCount >= static_cast<std::int32_t>(maxControlWordFields)) {
        noteHere(maxControlWordFields, " C lines already; line ignored");
        return;
    }
    // Only the index and the name are expected; missing choices cause no note.
    noteShort(read, 2, "C", w.seen);
    w.seen = true;
    s_.definedFields[static_cast<std::size_t>(s_.definedFieldCount++)] = w.index;
    ControlWordField& field = s_.controlWordFields[static_cast<std::size_t>(w.index)];
    storeText(field.name, trimmed(w.name.view()), "field name");
    field.choiceCount = 0;
    // The first two choices fall back to ON and OFF, and the first empty text after them ends the
    // list. "A", empty, "C", empty gives A, OFF, C and a count of 3.
    for (std::size_t i = 0; i < maxChoices; ++i) {
        const std::string_view text = trimmed(w.choices[i].view());
        if (!text.empty())
            field.choices[i] = rightAligned(text);
        else if (i == 0)
            field.choices[i] = rightAligned("ON");
        else if (i == 1)
            field.choices[i] = rightAligned("OFF");
        else
            break;
        ++field.choiceCount;
    }
    // An earlier line for the same field may have filled more choices; these must not survive.
    for (std::size_t i = static_cast<std::size_t>(field.choiceCount); i < maxChoices; ++i)
        field.choices[i].clear();
}

FixedText<19> SetupParser::rightAligned(std::string_view text)
{
    constexpr std::size_t width = FixedText<19>::capacity;
    if (text.size() > width) {
        noteHere("choice text cut to ", width, " characters");
        text = text.substr(0, width);
    }
    // The text is copied against the end of a blank-filled buffer: "ON" lands in the last two
    // places.
    std::array<char, width> chars;
    chars.fill(' ');
    std::copy(text.begin(), text.end(), chars.end() - static_cast<std::ptrdiff_t>(text.size()));
    return FixedText<19>(std::string_view(chars.data(), width));
}

// `slots` is a bare pointer, so `slotCount` must be the length of the array the caller passes. A
// repeated slot number replaces the earlier name.
void SetupParser::channelLine(ChannelWork& w, FixedText<27>* slots, std::int32_t slotCount, std::string_view fields)
{
    const int read = FieldScanner(fields).decimal(w.slot).literal(';').lineText(w.name).converted();
    if (read == 0) {
        noteHere("no slot number; line ignored");
        return;
    }
    if (w.slot < 0 || w.slot >= slotCount) {
        noteHere("slot ", w.slot, " is outside 0-", slotCount - 1, "; line ignored");
        return;
    }
    noteShort(read, 2, "channel", w.seen);
    w.seen = true;
    storeText(slots[w.slot], trimmed(w.name.view()), "channel name");
}

}  // namespace kvx::setupread
