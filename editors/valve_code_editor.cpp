/*
 * Lets a user pick or type a valve code and edit the values that go with it, working on the
 * session's pending cells while the current cells hold the controller's side. The constructor
 * reads the library once and builds the lines; from then on a chosen line leads through listed_ to
 * a library entry, whose raw bytes applyEntry turns into pending values. Edits reach the
 * controller only through loadAll, while read and fileOpened realign the code text with the
 * pending code. The bit fields share one decoder, so that lists, red marks and load check lines
 * agree on what a word means.
 */
#include "editors/valve_code_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "editors/param_values.h"
#include "link/controller_types.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/read_back.h"
#include "setup/session.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr int firstWordParam = 0;  // solenoid, LVDT and loop bits
constexpr int modeParam = 1;       // mode bits 12-13
constexpr int codeParam = 3;
constexpr int gammaParam = 5;
constexpr std::uint32_t modeBits = 0x3000;
constexpr std::uint32_t modeWordBits = 0x7000;  // cleared before an entry's mode word is added
constexpr int modeShift = 12;
constexpr std::uint32_t solenoidBit = 1u << 2;
constexpr std::uint32_t slowBit = 1u << 15;
constexpr std::uint32_t lvdtBit = 1u << 3;
constexpr std::uint32_t driverLoopBit = 1u << 4;
// Shares bit 2 with solenoidBit: the controller type decides which meaning holds, so code touching
// this bit has to ask wideValveLibrary first.
constexpr std::uint32_t valveLoopBit = 1u << 2;  // SZZ and BIR

// The order is that of the Solenoid texts in bitChoices, since these values serve as indexes into
// that list.
enum Solenoid { SolenoidMask, SolenoidFast, SolenoidSlow };

// The result is a view into the entry's own bytes, so the entry must outlive it, and at plus size
// must stay within raw: subspan does not check the range.
std::span<const std::uint8_t> rawAt(const ValveEntry& entry, std::size_t at, std::size_t size)
{
    return std::span<const std::uint8_t>(entry.raw).subspan(at, size);
}

}  // namespace

ValveCodeEditor::ValveCodeEditor(ShellServices& shell) : ControllerEditor(shell)
{
    ControllerSession& s = session();
    // Depends on the security level alone, so the boxes can take input offline too; writing
    // additionally needs the connection, see mayWrite_.
    editsEnabled_ = levelAllowsEdit(valveCodeScreenEntry);
    if (s.identity.online) {
        Host& host = shell_.host();
        host.waitCursor(true);
        library_ = readValveLibrary(shell_.link(), s.identity.stationId, type());
        // The wait cursor goes before the error message below, which waits for the user's answer.
        host.waitCursor(false);
        if (library_.error != LinkError::None) {
            char text[32];
            std::snprintf(text, sizeof text, "Error reading %d ", static_cast<int>(library_.error));
            askWithoutPolling(shell_, text, "Read Error", Buttons::Ok, Icon::Error);
            // The controller no longer answers: the program works offline
            // until the next connection, and says so in every caption.
            s.identity.online = false;
            shell_.refreshTitle();
        }
    }
    // The commands as they are once the library was read (or the read took the program offline).
    online_ = s.identity.online;
    mayWrite_ = online_ && editsEnabled_;
    // Runs after a failed or skipped read too, and must precede pendingCodeText, which looks the
    // code up in listed_ and takes its text from lines_.
    buildLines();
    codeText_ = pendingCodeText();
}

std::uint8_t ValveCodeEditor::type() const
{
    return session().identity.typeCode;
}

bool ValveCodeEditor::paramExists(int index) const
{
    return index >= 0 && index < session().paramCount;
}

void ValveCodeEditor::buildLines()
{
    // listed_ and lines_ run in parallel: position n of both is row n of the code list, and
    // listed_[n] is an index into library_.entries. Rebuild them together, or a chosen row applies
    // another entry's values.
    listed_ = listedValveEntries(library_, type());
    lines_.clear();
    for (int entry : listed_)
        lines_.push_back(valveListLine(library_.entries[static_cast<std::size_t>(entry)], type()));
    ++revision_;
}

std::uint32_t ValveCodeEditor::bitsOf(const std::vector<ValueCell>& values, int index) const
{
    // A parameter the setup lacks reads as 0, so callers can decode bits without checking
    // paramExists themselves.
    return paramExists(index) ? values[static_cast<std::size_t>(index)].bits : 0;
}

int ValveCodeEditor::pendingLine() const
{
    // The search yields an index into the library, not a row, so it is translated through listed_.
    // An entry that the library holds but the list leaves out ends as -1 too.
    const auto entry = findValveCode(library_, type(), bitsOf(session().pendingValues, codeParam));
    if (!entry)
        return -1;
    for (std::size_t line = 0; line < listed_.size(); ++line)
        if (listed_[line] == *entry)
            return static_cast<int>(line);
    return -1;
}

std::string ValveCodeEditor::pendingCodeText() const
{
    const int line = pendingLine();
    if (line >= 0)
        return lines_[static_cast<std::size_t>(line)];
    // Bit 15 is left out of the number shown: a cell of 0x8123 gives 0x0123, which reads "291".
    return std::to_string(bitsOf(session().pendingValues, codeParam) & 0x7FFFu);
}

std::string ValveCodeEditor::currentCodeText() const
{
    return currentValveCodeText(library_, type(), bitsOf(session().currentValues, codeParam));
}

void ValveCodeEditor::markChanged()
{
    // Pending values now differ from what was loaded and from the file. Callers that change a cell
    // without coming through here would leave both flags stale.
    flags_.editedNotLoaded = true;
    session().fileModified = true;
    ++revision_;
}

// The entry's values into the pending cells; of parameter 1 only the mode
// bits change, so that the application's settings stay.
void ValveCodeEditor::applyEntry(int entry)
{
    ControllerSession& s = session();
    const ValveEntry& valve = library_.entries[static_cast<std::size_t>(entry)];
    // Pairs a parameter index with the offset of its two raw bytes in the entry; rawToValue
    // converts them by the parameter's own definition.
    const std::pair<int, std::size_t> numbers[] = {{4, ValveEntry::overlapAt},
                                                   {gammaParam, ValveEntry::gammaAt},
                                                   {6, ValveEntry::scaleAt},
                                                   {7, ValveEntry::symmetryAt}};
    for (const auto& [index, at] : numbers)
        if (paramExists(index) && (index != gammaParam || gammaShown()))
            s.pendingValues[static_cast<std::size_t>(index)] = rawToValue(s, index, rawAt(valve, at, 2));
    if (paramExists(firstWordParam))
        s.pendingValues[firstWordParam] = rawToValue(s, firstWordParam, rawAt(valve, ValveEntry::firstWordAt, 4));
    if (paramExists(modeParam)) {
        const ValueCell mode = rawToValue(s, modeParam, rawAt(valve, ValveEntry::modeAt, 2));
        ValueCell& cell = s.pendingValues[modeParam];
        // Three bits are cleared, one more than the mode choice uses, so that no old bit mixes
        // with the entry's. With a pending word of 0x7123 and an entry mode of 0x2000 the result
        // is 0x0123 | 0x2000 = 0x2123.
        cell.bits = (cell.bits & ~modeWordBits) | mode.bits;
    }
}

void ValveCodeEditor::selectLine(int line)
{
    if (line < 0 || line >= static_cast<int>(listed_.size()) || !paramExists(codeParam))
        return;
    ControllerSession& s = session();
    const int entry = listed_[static_cast<std::size_t>(line)];
    ValueCell& code = s.pendingValues[codeParam];
    const ValueCell before = code;
    // The number goes through the same conversion as a typed one, so the parameter's limits apply
    // to library codes as well.
    code = typedParamValue(s, codeParam, std::to_string(library_.entries[static_cast<std::size_t>(entry)].code));
    codeText_ = lines_[static_cast<std::size_t>(line)];
    // Picking the row that is already pending leaves the other values alone, which keeps numbers
    // the user has edited since; defaults is the way to bring the entry's values back.
    if (code != before) {
        applyEntry(entry);
        markChanged();
    } else {
        ++revision_;
    }
}

bool ValveCodeEditor::typeCode(const std::string& text)
{
    // The dialog calls this on Enter and again when the list loses its focus. Unchanged text must
    // not count as a new choice, so it only reports whether the pending code has a row.
    if (text == codeText_)
        return pendingLine() >= 0;  // nothing typed since
    codeText_ = text;
    const auto digits = text.find_first_not_of(' ');
    // Requiring a digit first keeps strtoul from accepting a sign: "-5" gives 0, meaning no
    // number. Parsing stops at the first other character, so a whole list line works as well as
    // the bare code: "12 abc" gives 12.
    const unsigned long number =
        digits != std::string::npos && std::isdigit(static_cast<unsigned char>(text[digits]))
            ? std::strtoul(text.c_str() + digits, nullptr, 10)
            : 0;
    // The upper bound also catches overflow, where strtoul returns its largest value. "70000" is
    // refused: the text stays as typed and the pending code keeps its value.
    if (number > 0 && number <= 0xFFFF) {
        if (const auto entry = findValveCode(library_, type(), static_cast<unsigned>(number))) {
            for (std::size_t line = 0; line < listed_.size(); ++line)
                if (listed_[line] == *entry) {
                    selectLine(static_cast<int>(line));
                    return true;
                }
        }
        // A code the library does not hold is still the code on the screen: it
        // goes into the pending code as typed, the other values stay.
        if (paramExists(codeParam)) {
            ValueCell& cell = session().pendingValues[static_cast<std::size_t>(codeParam)];
            const ValueCell typed = typedParamValue(session(), codeParam, std::to_string(number));
            if (typed != cell) {
                cell = typed;
                markChanged();
                // markChanged has already advanced revision_, so the increment below is skipped.
                return false;
            }
        }
    }
    ++revision_;
    return false;
}

void ValveCodeEditor::defaults()
{
    const int line = pendingLine();
    if (line < 0)
        return;
    // Applied without comparing first, unlike selectLine: the code is unchanged here by
    // definition, and the point is to overwrite edited values.
    applyEntry(listed_[static_cast<std::size_t>(line)]);
    markChanged();
}

std::string ValveCodeEditor::numberText(const std::vector<ValueCell>& values, int k) const
{
    const int index = valveNumberParams[static_cast<std::size_t>(k)];
    if (!paramExists(index))
        return {};
    char text[32];
    // 12.5 becomes "  12.5 ", padding included. setNumber and numberRed compare these texts, so
    // the format must be the same for pending and current values.
    std::snprintf(text, sizeof text, " %5.1f ", paramCellNumber(session(), index, values[static_cast<std::size_t>(index)]));
    return text;
}

std::string ValveCodeEditor::pendingNumber(int k) const
{
    return numberText(session().pendingValues, k);
}

std::string ValveCodeEditor::currentNumber(int k) const
{
    return numberText(session().currentValues, k);
}

void ValveCodeEditor::setNumber(int k, const std::string& text)
{
    const int index = valveNumberParams[static_cast<std::size_t>(k)];
    // An untouched box must not be parsed back, since its text has one decimal only: a cell worth
    // 12.34 shows 12.3 and would be stored as 12.3. takeScreen hands over each enabled box, edited
    // or not.
    if (!paramExists(index) || text == pendingNumber(k))
        return;
    ValueCell& cell = session().pendingValues[static_cast<std::size_t>(index)];
    const ValueCell typed = typedParamValue(session(), index, text);
    if (typed == cell) {
        // The value is the same but the typed text may not be, for instance "12.50" for 12.5, so
        // the revision still advances without marking an edit.
        ++revision_;
        return;
    }
    cell = typed;
    markChanged();
}

bool ValveCodeEditor::codeRed() const
{
    // Compares whole words, not the texts, so a difference in bit 15, which pendingCodeText drops,
    // also counts.
    return bitsOf(session().pendingValues, codeParam) != bitsOf(session().currentValues, codeParam);
}

bool ValveCodeEditor::bitsRed(ValveBits field) const
{
    // Hidden fields have an empty current text, which would differ from any choice and mark them
    // red.
    if (field != ValveBits::Loop && !modeBitsShown())
        return false;
    return bitChoices(field)[static_cast<std::size_t>(pendingBits(field))] != currentBitsText(field);
}

std::string ValveCodeEditor::numberLabel(int k)
{
    static const char* const labels[] = {"Overlap", "Gamma Correction", "Output Scale", "Symmetry"};
    return labels[std::clamp(k, 0, 3)];
}

std::string ValveCodeEditor::bitsLabel(ValveBits field) const
{
    switch (field) {
    case ValveBits::Mode: return "Mode P1-22/20";
    case ValveBits::Solenoid: return "Solenoid";
    case ValveBits::DriverLvdt: return "Driver LVDT";
    case ValveBits::Loop: return loopLabel();
    }
    return {};
}

std::vector<std::string> ValveCodeEditor::bitChoices(ValveBits field)
{
    // A text's position is its choice number: bitsChoice returns it and chooseBits stores it, so
    // reordering a list changes which bits are written.
    switch (field) {
    case ValveBits::Mode: return {"00", "01", "10", "11"};
    case ValveBits::Solenoid: return {"Mask", "Fast", "Slow"};
    case ValveBits::DriverLvdt:
    case ValveBits::Loop: return {"Mask", "Enable"};
    }
    return {};
}

namespace {

int bitsChoice(ValveBits field, std::uint32_t first, std::uint32_t mode, bool wide)
{
    switch (field) {
    case ValveBits::Mode: return static_cast<int>((mode & modeBits) >> modeShift);
    case ValveBits::Solenoid:
        // Bit 2 decides first and bit 15 matters only with it: 0x8004 is Slow, 0x0004 is Fast, and
        // 0x8000 is Mask just as 0 is.
        if (!(first & solenoidBit))
            return SolenoidMask;
        return (first & slowBit) ? SolenoidSlow : SolenoidFast;
    case ValveBits::DriverLvdt: return (first & lvdtBit) ? 1 : 0;
    case ValveBits::Loop: return (first & (wide ? valveLoopBit : driverLoopBit)) ? 1 : 0;
    }
    return 0;
}

}  // namespace

int ValveCodeEditor::pendingBits(ValveBits field) const
{
    const auto& values = session().pendingValues;
    return bitsChoice(field, bitsOf(values, firstWordParam), bitsOf(values, modeParam), wideValveLibrary(type()));
}

std::string ValveCodeEditor::currentBitsText(ValveBits field) const
{
    if (field != ValveBits::Loop && !modeBitsShown())
        return {};
    const auto& values = session().currentValues;
    const int choice =
        bitsChoice(field, bitsOf(values, firstWordParam), bitsOf(values, modeParam), wideValveLibrary(type()));
    return bitChoices(field)[static_cast<std::size_t>(choice)];
}

void ValveCodeEditor::chooseBits(ValveBits field, int choice)
{
    const auto choices = bitChoices(field);
    // Choosing what is already pending returns here, so it does not mark the file as modified.
    if (choice < 0 || choice >= static_cast<int>(choices.size()) || choice == pendingBits(field))
        return;
    // On types with a wide library, writing the solenoid choice would flip bit 2, which is the
    // valve loop there.
    if (field != ValveBits::Loop && !modeBitsShown())
        return;
    const int index = field == ValveBits::Mode ? modeParam : firstWordParam;
    if (!paramExists(index))
        return;
    std::uint32_t& bits = session().pendingValues[static_cast<std::size_t>(index)].bits;
    const auto put = [&bits](std::uint32_t mask, bool on) { bits = on ? (bits | mask) : (bits & ~mask); };
    switch (field) {
    case ValveBits::Mode: bits = (bits & ~modeBits) | (static_cast<std::uint32_t>(choice) << modeShift); break;
    case ValveBits::Solenoid:
        // Both bits are written for each choice, so nothing is left of the previous one: from 0,
        // Slow gives 0x8004, then Fast 0x0004, then Mask 0 again.
        put(solenoidBit, choice != SolenoidMask);
        put(slowBit, choice == SolenoidSlow);
        break;
    case ValveBits::DriverLvdt: put(lvdtBit, choice == 1); break;
    case ValveBits::Loop: put(wideValveLibrary(type()) ? valveLoopBit : driverLoopBit, choice == 1); break;
    }
    markChanged();
}

bool ValveCodeEditor::gammaShown() const
{
    return type() != typeCodeSej;
}

bool ValveCodeEditor::modeBitsShown() const
{
    return !wideValveLibrary(type());
}

std::string ValveCodeEditor::loopLabel() const
{
    return modeBitsShown() ? "Driver Loop" : "Valve Loop";
}

void ValveCodeEditor::read()
{
    if (readControllerValues(shell_, flags_) == ReadOutcome::NotOnline)
        return;
    // A typed but unused text would otherwise outlive the read and stand beside values it does not
    // belong to.
    codeText_ = pendingCodeText();
    ++revision_;
}

std::vector<int> ValveCodeEditor::loadedParams() const
{
    // The order is the order of loading: code, first word, mode, then the numbers. With six
    // parameters and no field hidden, the filter below leaves 3, 0, 1, 4, 5.
    std::vector<int> params{codeParam, firstWordParam};
    if (modeBitsShown())
        params.push_back(modeParam);
    params.push_back(4);
    if (gammaShown())
        params.push_back(gammaParam);
    params.push_back(6);
    params.push_back(7);
    std::erase_if(params, [this](int index) { return !paramExists(index); });
    return params;
}

// On SZZ and BIR a code text starting with "0" leaves only the valve loop
// bit of the first word set by the screen.
void ValveCodeEditor::takeLoopBits()
{
    if (modeBitsShown() || !paramExists(firstWordParam) || codeText_.empty() || codeText_.front() != '0')
        return;
    // Clears bits 3 and 4 and leaves bit 2, the valve loop on these types: 0x1C becomes 0x04.
    session().pendingValues[firstWordParam].bits &= ~(lvdtBit | driverLoopBit);
}

void ValveCodeEditor::loadAll()
{
    ControllerSession& s = session();
    // Comes before the online check, so the pending first word is adjusted offline as well, and
    // before loadParams, which sends that word.
    takeLoopBits();
    if (!s.identity.online)
        return;
    askWithoutPolling(shell_, "Please Note:  Only the values on this screen will be loaded.", "WARNING", Buttons::Ok,
                      Icon::Warning);
    const std::vector<int> params = loadedParams();
    const bool written =
        loadParams(shell_, flags_, params, s.pendingValues, [this] { saveToMemory(); }, checkLines()) == params.size();
    // Reads back only after a complete load; after a partial one, copying the controller's values
    // would wipe out pending values that were never written.
    if (written && !shell_.settings().loadCheck) {
        const PollingHold hold(s);
        for (int index : params) {
            const auto at = static_cast<std::size_t>(index);
            if (readParam(shell_.link(), s, shell_.host(), index, s.currentValues[at]) == LinkError::None)
                s.pendingValues[at] = s.currentValues[at];
        }
    }
    codeText_ = pendingCodeText();
    ++revision_;
}

std::vector<std::string> ValveCodeEditor::checkLinesOf(const ReadBackResult& result) const
{
    const ControllerSession& s = session();
    // The values as loaded and as read back; the others are the same in both.
    std::vector<ValueCell> loaded = s.currentValues;
    // Both copies start from the same values, so the text helpers, which take a whole value list,
    // can differ only where a read-back difference is put in below.
    std::vector<ValueCell> held = s.currentValues;
    std::vector<int> differing;
    for (const HeldOther& difference : result.differences) {
        const WrittenSpan& span = difference.span;
        if (span.kind != SpanKind::Parameter || !paramExists(span.index))
            continue;
        const auto at = static_cast<std::size_t>(span.index);
        loaded[at] = spanValue(s, span, span.sent.view());
        held[at] = spanValue(s, span, difference.held.view());
        differing.push_back(span.index);
    }
    const auto differs = [&](int index) { return std::find(differing.begin(), differing.end(), index) != differing.end(); };
    std::vector<int> shownByDialog;
    std::vector<std::string> lines;
    const auto add = [&](int index, const std::string& name, const std::string& loadedText,
                         const std::string& heldText) {
        // Equal texts add no line and leave the index out of shownByDialog, so valueCheckLines
        // still gets to report it. Loaded 12.31 against held 12.34 is such a case: both show as
        // 12.3.
        if (loadedText == heldText)
            return;
        lines.push_back(loadCheckLine(name, loadedText, heldText));
        shownByDialog.push_back(index);
    };
    if (differs(codeParam))
        add(codeParam, "Valve Code", currentValveCodeText(library_, type(), bitsOf(loaded, codeParam)),
            currentValveCodeText(library_, type(), bitsOf(held, codeParam)));
    for (int k = 0; k < static_cast<int>(valveNumberParams.size()); ++k) {
        const int index = valveNumberParams[static_cast<std::size_t>(k)];
        if (differs(index))
            add(index, numberLabel(k), numberText(loaded, k), numberText(held, k));
    }
    const bool wide = wideValveLibrary(type());
    for (ValveBits field : allValveBits) {
        // Solenoid, LVDT and loop share the first word, so one differing parameter can give up to
        // three lines, one for each field whose text changed.
        const int index = field == ValveBits::Mode ? modeParam : firstWordParam;
        if (!differs(index) || (field != ValveBits::Loop && !modeBitsShown()))
            continue;
        const auto text = [&](const std::vector<ValueCell>& values) {
            const int choice = bitsChoice(field, bitsOf(values, firstWordParam), bitsOf(values, modeParam), wide);
            return bitChoices(field)[static_cast<std::size_t>(choice)];
        };
        add(index, bitsLabel(field), text(loaded), text(held));
    }
    const std::vector<std::string> rest = valueCheckLines(s, result, shownByDialog);
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

std::string ValveCodeEditor::caption() const
{
    return captionWith("Valve Code For ", "Valve Code For ");
}

void ValveCodeEditor::fileOpened()
{
    // Set directly instead of through markChanged, because values fresh from a file are not loaded
    // yet but are no modification of that file.
    flags_.editedNotLoaded = true;
    codeText_ = pendingCodeText();
    ++revision_;
}

}  // namespace kvx
