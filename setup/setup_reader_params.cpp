// The parameter lines (P and 2, and the heading P line with a negative
// number), the ES number (J) and the window placement (W).
#include "setup/setup_parser.h"

#include "link/controller_types.h"

namespace kvx::setupread {

// Tells heading lines from parameters by a first scan of the number alone, which leaves the work
// record untouched. Lines of the second set skip this test, so a negative number there is an
// ordinary parameter number.
void SetupParser::paramLine(std::string_view fields, bool secondSet)
{
    if (!secondSet) {
        std::int32_t first = 0;
        if (FieldScanner(fields).decimal(first).converted() == 0) {
            noteHere("no parameter number; line ignored");
            return;
        }
        if (first < 0) {
            headerLine(fields);
            return;
        }
    }
    // Checked after the heading test, so a heading is still accepted when the parameter table is
    // full.
    if (s_.paramCount >= static_cast<std::int32_t>(maxParams)) {
        noteHere(maxParams, " parameters already; line ignored");
        return;
    }
    // Each set has its own work record, so a short 2 line never inherits from a P line.
    ParamWork& w = secondSet ? secondWork_ : paramWork_;
    const int read = FieldScanner(fields)
                         .decimal(w.number).literal(';')
                         .text(w.kind).literal(';')
                         .text(w.name).literal(';')
                         .text(w.units).literal(';')
                         .decimal(w.precision).literal(';')
                         .real(w.offset).literal(';')
                         .real(w.scale).literal(';')
                         .real(w.maximum).literal(';')
                         .real(w.minimum)
                         .converted();
    if (read == 0) {
        noteHere("no parameter number; line ignored");
        return;
    }
    noteShort(read, 9, secondSet ? "2" : "P", w.seen);
    w.seen = true;
    const char kind = firstLetter(w.kind.view());
    if (kind == '\0') {
        noteHere("no parameter kind; line ignored");
        return;
    }
    storeParam(w, kind, secondSet);
}

// "-1;1A00;4" sets the base address to 1A00 hex and the first shown parameter to 4. Without the
// third field the default depends on the controller type; without the second the base address
// stays as it was.
void SetupParser::headerLine(std::string_view fields)
{
    std::int32_t negative = 0;
    std::uint32_t base = 0;
    std::int32_t shown = 0;
    const int read = FieldScanner(fields).decimal(negative).literal(';').hex(base).literal(';').decimal(shown).converted();
    if (read >= 2) {
        // Only the low 16 bits are kept: 12345 hex becomes 2345.
        if (base > 0xFFFF)
            noteHere("base address cut to 16 bits");
        s_.paramBaseAddress = static_cast<std::uint16_t>(base);
    }
    if (read < 3) {
        s_.firstShownParam = s_.identity.typeCode == typeCodeSek ? 8 : 2;
    } else if (shown < 0 || shown > static_cast<std::int32_t>(maxParams)) {
        noteHere("first shown parameter ", shown, " is outside 0-", maxParams, "; 0 used");
        s_.firstShownParam = 0;
    } else {
        s_.firstShownParam = shown;
    }
}

// Appends one parameter. Kinds A, M and O mark a role: the session remembers the parameter's index
// for it, and the stored kind becomes a plain data kind. Other letters are stored unchanged.
void SetupParser::storeParam(const ParamWork& w, char kind, bool secondSet)
{
    const std::int32_t index = s_.paramCount;
    ParamDescriptor& d = s_.params[static_cast<std::size_t>(index)];
    d.number = w.number;
    switch (kind) {
    case 'A':
        d.kind = 'W';
        // A later A line takes over the role; the same holds for O below.
        s_.stationIdParam = index;
        break;
    case 'M':
        d.kind = s_.identity.typeCode == typeCodeBir ? 'D' : 'W';
        // Mask parameters fill their slots in file order. One too many is still stored as a
        // parameter and only lacks a slot.
        if (maskSlots_ < s_.maskParams.size())
            s_.maskParams[maskSlots_++] = index;
        else
            noteHere("a fourth mask parameter is not recorded (three slots)");
        break;
    case 'O':
        d.kind = 'W';
        s_.controlWordParam = index;
        break;
    default: d.kind = kind; break;
    }
    storeText(d.name, trimmed(w.name.view()), "name");
    storeText(d.units, trimmed(w.units.view()), "units");
    d.precision = w.precision;
    d.offset = w.offset;
    d.scale = w.scale;
    d.maximum = w.maximum;
    d.minimum = w.minimum;
    // The first F line ends the counting of both sets. P lines after it join the open fault group,
    // while 2 lines join none and raise only `secondSetLines`, which counts the whole second set.
    if (secondSet) {
        if (!secondSetSeen_) {
            secondSetSeen_ = true;
            s_.firstSecondSetIndex = index;
        }
        if (currentFaultGroup_ < 0)
            ++s_.secondSetCount;
        ++s_.secondSetLines;
    } else if (currentFaultGroup_ < 0) {
        ++s_.mainSetCount;
    } else {
        joinFaultGroup(index);
    }
    // Raised last, so `index` names the new entry throughout the method.
    ++s_.paramCount;
}

// Needs an open fault group, as the index is used unchecked. A parameter that finds the group full
// stays in the parameter table.
void SetupParser::joinFaultGroup(std::int32_t index)
{
    FaultDef& fault = s_.faults[static_cast<std::size_t>(currentFaultGroup_)];
    if (fault.groupLength >= static_cast<std::int32_t>(maxFaultGroupMembers)) {
        noteHere("the fault group has ", maxFaultGroupMembers, " parameters already; this one joins none");
        return;
    }
    // Members are held as 16-bit indices, so the parameter table must not outgrow that range.
    fault.group[static_cast<std::size_t>(fault.groupLength++)] = static_cast<std::int16_t>(index);
}

void SetupParser::esLine(std::string_view fields)
{
    if (FieldScanner(fields).unsignedDecimal(esWork_.esNumber).literal(';').lineText(esWork_.text).converted() == 0) {
        noteHere("no ES number; line ignored");
        return;
    }
    // The cut keeps the low 16 bits: 70000 is stored as 4464.
    if (esWork_.esNumber > 0xFFFF)
        noteHere("ES number cut to 16 bits");
    s_.setupEsNumber = static_cast<std::uint16_t>(esWork_.esNumber);
}

void SetupParser::placementLine(std::string_view fields)
{
    PlacementWork& w = placementWork_;
    const int read = FieldScanner(fields)
                         .unsignedShort(w.left).literal(';')
                         .decimal(w.top).literal(';')
                         .decimal(w.width).literal(';')
                         .decimal(w.height).literal(';')
                         .decimal(w.showState)
                         .converted();
    if (read == 0) {
        noteHere("no window position; line ignored");
        return;
    }
    noteShort(read, 5, "W", w.seen);
    w.seen = true;
    // The whole placement is replaced, with fields missing from a short line taken from the work
    // record.
    s_.placement = WindowPlacement{w.left, w.top, w.width, w.height, static_cast<std::uint32_t>(w.showState)};
}

}  // namespace kvx::setupread
