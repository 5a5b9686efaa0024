#include "setup/setup_reader.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

#include "link/host.h"
#include "setup/password_hash.h"
#include "setup/printf_format.h"
#include "setup/session.h"
#include "setup/setup_scrambling.h"

namespace kvx {

namespace {

constexpr const char* setupCaption = "KVX SETUP";
constexpr std::size_t pieceCapacity = setupLineLength + 1;  // a piece and its terminator
constexpr std::size_t formatSlot = decltype(MonitorItem::format)::capacity;

// ---------------------------------------------------------------------------
// Field texts and their clean-up

// One text field of a line, in a buffer as long as a line.
struct FieldText {
    std::array<char, pieceCapacity> chars{};
    std::size_t size = 0;

    std::string_view view() const { return {chars.data(), size}; }
    void assign(std::string_view text)
    {
        size = std::min(text.size(), chars.size());
        std::copy_n(text.begin(), size, chars.begin());
    }
    void clear() { size = 0; }
    void wipe()
    {
        sodium_memzero(chars.data(), chars.size());
        size = 0;
    }
};

bool isScanSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks, tabs and line ends removed at both ends.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isScanSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isScanSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view withoutLineEnd(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

char upperCased(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isStationId(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// The first character of the trimmed text, upper-cased; NUL for a blank text.
char firstLetter(std::string_view text)
{
    text = trimmed(text);
    return text.empty() ? '\0' : upperCased(text.front());
}

std::int32_t clampedInt(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

// ---------------------------------------------------------------------------
// The field scanner

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// The value of an out-of-range number: zero when it is too small, infinity
// when it is too large (the exponent's sign tells, else the integer part).
double outOfRangeValue(std::string_view number, bool hex)
{
    const std::size_t exponent = number.find_first_of(hex ? "pP" : "eE");
    if (exponent != std::string_view::npos)
        return (exponent + 1 < number.size() && number[exponent + 1] == '-') ? 0.0 : HUGE_VAL;
    for (const char c : number) {
        if (c == '.')
            break;
        if (c != '0')
            return HUGE_VAL;
    }
    return 0.0;
}

// Reads the fields of one line as the C library's scanf reads them with the
// setup file's formats: numbers skip leading white space, %c and %[ do not, a
// literal must match, and the first failure ends the line. A target is
// written only when its conversion succeeds; converted() counts them.
class FieldScanner {
public:
    explicit FieldScanner(std::string_view input) : in_(input) {}

    FieldScanner& literal(char c)
    {
        if (ok_ && pos_ < in_.size() && in_[pos_] == c)
            ++pos_;
        else
            ok_ = false;
        return *this;
    }
    // %d, saturated to 32 bits.
    FieldScanner& decimal(std::int32_t& out)
    {
        return convert([&] {
            bool negative = false;
            std::uint64_t magnitude = 0;
            if (!unsignedNumber(10, negative, magnitude))
                return false;
            constexpr std::uint64_t limit = std::uint64_t{1} << 31;
            out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(std::min(magnitude, limit)))
                           : static_cast<std::int32_t>(std::min(magnitude, limit - 1));
            return true;
        });
    }
    // %x and %lx (the low 32 bits), %u.
    FieldScanner& hex(std::uint32_t& out) { return unsignedField(16, out); }
    FieldScanner& unsignedDecimal(std::uint32_t& out) { return unsignedField(10, out); }
    // %hu
    FieldScanner& unsignedShort(std::uint16_t& out)
    {
        std::uint32_t value = 0;
        const int before = converted_;
        unsignedField(10, value);
        if (converted_ > before)
            out = static_cast<std::uint16_t>(value);
        return *this;
    }
    // %f
    FieldScanner& real(float& out)
    {
        return convert([&] { return realNumber(out); });
    }
    // %c
    FieldScanner& character(char& out)
    {
        return convert([&] {
            if (pos_ >= in_.size())
                return false;
            out = in_[pos_++];
            return true;
        });
    }
    // %[^;]
    FieldScanner& text(FieldText& out) { return textUntil(out, ";"); }
    // %[^;\n\r]
    FieldScanner& lineText(FieldText& out) { return textUntil(out, ";\n\r"); }

    int converted() const { return converted_; }

private:
    template <class Conversion>
    FieldScanner& convert(Conversion conversion)
    {
        if (ok_ && conversion())
            ++converted_;
        else
            ok_ = false;
        return *this;
    }

    FieldScanner& unsignedField(int base, std::uint32_t& out)
    {
        return convert([&] {
            bool negative = false;
            std::uint64_t magnitude = 0;
            if (!unsignedNumber(base, negative, magnitude))
                return false;
            out = static_cast<std::uint32_t>(negative ? (~magnitude + 1) : magnitude);
            return true;
        });
    }

    FieldScanner& textUntil(FieldText& out, std::string_view stops)
    {
        return convert([&] {
            const std::size_t end = std::min(in_.find_first_of(stops, pos_), in_.size());
            if (end == pos_)
                return false;
            out.assign(in_.substr(pos_, end - pos_));
            pos_ = end;
            return true;
        });
    }

    void skipSpace()
    {
        while (pos_ < in_.size() && isScanSpace(in_[pos_]))
            ++pos_;
    }

    bool sign(bool& negative)
    {
        negative = false;
        if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) {
            negative = in_[pos_] == '-';
            ++pos_;
        }
        return negative;
    }

    // White space, a sign, for base 16 an optional "0x", then digits; the
    // magnitude saturates at 64 bits, as strtoul does.
    bool unsignedNumber(int base, bool& negative, std::uint64_t& magnitude)
    {
        skipSpace();
        sign(negative);
        if (base == 16 && pos_ + 2 < in_.size() && in_[pos_] == '0' && (in_[pos_ + 1] == 'x' || in_[pos_ + 1] == 'X') &&
            digitValue(in_[pos_ + 2]) < 16)
            pos_ += 2;
        const std::size_t start = pos_;
        magnitude = 0;
        bool saturated = false;
        while (pos_ < in_.size() && digitValue(in_[pos_]) < base) {
            const auto digit = static_cast<std::uint64_t>(digitValue(in_[pos_]));
            if (magnitude > (UINT64_MAX - digit) / static_cast<std::uint64_t>(base))
                saturated = true;
            else
                magnitude = magnitude * static_cast<std::uint64_t>(base) + digit;
            ++pos_;
        }
        if (saturated) {
            magnitude = UINT64_MAX;
            negative = false;
        }
        return pos_ > start;
    }

    // Decimal and hexadecimal ("0x") floating text, "inf" and "nan", in the
    // C locale whatever the program's locale.
    bool realNumber(float& out)
    {
        skipSpace();
        bool negative = false;
        sign(negative);
        const char* first = in_.data() + pos_;
        const char* last = in_.data() + in_.size();
        if (first == last || *first == '-' || *first == '+')
            return false;
        const bool hexForm = last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
                             (digitValue(first[2]) < 16 || (first[2] == '.' && last - first > 3 && digitValue(first[3]) < 16));
        if (hexForm)
            first += 2;
        double value = 0;
        const auto result =
            std::from_chars(first, last, value, hexForm ? std::chars_format::hex : std::chars_format::general);
        if (result.ec == std::errc::invalid_argument)
            return false;
        if (result.ec == std::errc::result_out_of_range)
            value = outOfRangeValue({first, static_cast<std::size_t>(result.ptr - first)}, hexForm);
        pos_ = static_cast<std::size_t>(result.ptr - in_.data());
        if (value > FLT_MAX)
            out = HUGE_VALF;
        else if (value < -FLT_MAX)
            out = -HUGE_VALF;
        else
            out = static_cast<float>(value);
        if (negative)
            out = -out;
        return true;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    int converted_ = 0;
};

// ---------------------------------------------------------------------------
// Reading the file in pieces

// An open setup file, closed when it goes.
class SetupFile {
public:
    explicit SetupFile(const std::filesystem::path& path)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        // Only a regular file: a pipe or a device could block or never end.
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            error_ = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~SetupFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SetupFile(const SetupFile&) = delete;
    SetupFile& operator=(const SetupFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// Splits the file into the pieces the reader takes as lines: up to and
// including a line feed, at most 199 characters. Wipes its buffer when done,
// since a setup file may hold a plain password.
class PieceReader {
public:
    explicit PieceReader(int fd) : fd_(fd) {}
    ~PieceReader() { sodium_memzero(buffer_.data(), buffer_.size()); }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // The next piece, terminated; false at the end of the file.
    bool next(std::array<char, pieceCapacity>& piece, std::size_t& length, bool& lineEnded)
    {
        length = 0;
        lineEnded = false;
        while (length < setupLineLength) {
            if (pos_ == end_ && !fill())
                break;
            const char c = buffer_[pos_++];
            piece[length++] = c;
            if (c == '\n') {
                lineEnded = true;
                break;
            }
        }
        piece[length] = '\0';
        return length > 0;
    }
    bool failed() const { return failed_; }

private:
    bool fill()
    {
        if (done_)
            return false;
        ssize_t count = 0;
        do
            count = ::read(fd_, buffer_.data(), buffer_.size());
        while (count < 0 && errno == EINTR);
        if (count <= 0) {
            done_ = true;
            failed_ = count < 0;
            return false;
        }
        pos_ = 0;
        end_ = static_cast<std::size_t>(count);
        return true;
    }

    int fd_;
    std::array<char, 16384> buffer_{};
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

// ---------------------------------------------------------------------------
// Work records: what the previous line of each kind left, for short lines

struct ParamWork {
    std::int32_t number = 0;
    FieldText kind, name, units;
    std::int32_t precision = 0;
    float offset = 0, scale = 0, maximum = 0, minimum = 0;
    bool seen = false;
};

struct FaultWork {
    std::int32_t index = 0;
    char flag = '\0';
    FieldText name;
    bool seen = false;
};

struct ControlWordWork {
    std::int32_t index = 0;
    FieldText name;
    std::array<FieldText, maxChoices> choices;
    bool seen = false;
};

struct ChannelWork {
    std::int32_t slot = 0;
    FieldText name;
    bool seen = false;
};

struct EsWork {
    std::uint32_t esNumber = 0;
    FieldText text;
};

struct ColumnWork {
    std::int32_t number = 0;
    FieldText kind;
    std::int32_t source = 0, entries = 0;
    FieldText name, units;
    std::int32_t precision = 0;
    float offset = 0, scale = 0, maximum = 0, minimum = 0;
    bool seen = false;
};

struct TableWork {
    FieldText letter, placeholder, text;
    std::uint32_t address = 0;
    std::int32_t points = 0, decimals = 0;
    float offset = 0, scale = 0, valueMin = 0, valueMax = 0;
    std::int32_t scansPerPoint = 0, timeSpan = 0;
    FieldText name;
    bool seen = false;
};

struct PlacementWork {
    std::uint16_t left = 0;
    std::int32_t top = 0, width = 0, height = 0, showState = 0;
    bool seen = false;
};

struct LevelWork {
    std::int32_t screen = 0, openLevel = 0, editLevel = 0;
    bool seen = false;
};

struct GroupHeaderWork {
    std::uint32_t address = 0;
    std::int32_t blockLength = 0;
    char station = '\0';
    bool seen = false;
};

struct RangeWork {
    std::array<std::int32_t, 4> values{};
    bool seen = false;
};

// Text fields of one monitor item line (its numbers go straight into the item).
struct ItemTexts {
    FieldText dataType, label, format, textEqual, textNotEqual;
};

// ---------------------------------------------------------------------------
// The line parser

template <class Part>
void appendPart(std::string& out, const Part& part)
{
    if constexpr (std::is_arithmetic_v<Part>)
        out += std::to_string(part);
    else
        out += std::string_view(part);
}

class SetupParser {
public:
    SetupParser(ControllerSession& session, SetupReadReport* report) : s_(session), report_(report)
    {
        // Before the first line: M groups, passwords and fault groups start empty.
        for (auto& group : *s_.motionGroups) {
            group.itemCount = 0;
            group.blockLength = 0;
            group.address = 0;
            group.station = '\0';
            group.ownStation = false;
        }
        for (auto& password : s_.levelPasswords)
            password.clear();
        for (auto& fault : s_.faults)
            fault.groupLength = 0;
        s_.nonMaskableFaults = 0;
        lvdt_ = s_.lvdt;
    }

    void line(std::string_view text, int lineNumber)
    {
        line_ = lineNumber;
        if (text.empty())
            return;
        const char kind = text[0];
        const char subKind = text.size() > 2 ? text[2] : '\0';
        const std::string_view fields = text.size() > 2 ? text.substr(2) : std::string_view{};
        const std::string_view subFields = text.size() > 4 ? text.substr(4) : std::string_view{};
        switch (kind) {
        case 'P': paramLine(fields, false); break;
        case '2': paramLine(fields, true); break;
        case 'F': faultLine(fields); break;
        case 'C': controlWordLine(fields); break;
        case 'A': channelLine(channels_[0], s_.channels.analogInputs.data(), 8, fields); break;
        case 'a': channelLine(channels_[1], s_.channels.analogOutputs.data(), 8, fields); break;
        case 'D': channelLine(channels_[2], s_.channels.digitalInputs.data(), 8, fields); break;
        case 'd': channelLine(channels_[3], s_.channels.digitalOutputs.data(), 8, fields); break;
        case 'L': channelLine(channels_[4], s_.channels.parallelInputs.data(), 3, fields); break;
        case 'J': esLine(fields); break;
        case 'Q': columnLine(fields); break;
        case 'T': tableLine(fields); break;
        case 'V': lvdtLine(fields); break;
        case 'W': placementLine(fields); break;
        case 'S': securityLine(subKind, subFields); break;
        case 'M':
        case 'Z': monitorLine(kind, subKind, subFields); break;
        default: break;  // comments, blank lines and kinds the program does not use
        }
    }

    // After the last line: references between lines and the cell budget.
    void finish()
    {
        resolveReferences();
        capTableEntries();
    }

    void note(int lineNumber, std::string text)
    {
        if (report_)
            report_->notes.push_back({lineNumber, std::move(text)});
    }

private:
    template <class... Parts>
    void noteHere(const Parts&... parts)
    {
        noteAt(line_, parts...);
    }
    template <class... Parts>
    void noteAt(int lineNumber, const Parts&... parts)
    {
        if (!report_)
            return;
        std::string text;
        (appendPart(text, parts), ...);
        note(lineNumber, std::move(text));
    }
    void noteShort(int read, int wanted, std::string_view kind, bool seen)
    {
        if (read >= wanted)
            return;
        noteHere("only ", read, " of ", wanted, " fields read; the others are ",
                 seen ? std::string("taken from the previous ").append(kind).append(" line") : std::string("empty"));
    }
    template <std::size_t N>
    void storeText(FixedText<N>& slot, std::string_view text, std::string_view what)
    {
        if (text.size() > N)
            noteHere(what, " cut to ", N, " characters");
        slot = text;
    }

    // P and 2 lines ------------------------------------------------------

    void paramLine(std::string_view fields, bool secondSet)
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
        if (s_.paramCount >= static_cast<std::int32_t>(maxParams)) {
            noteHere(maxParams, " parameters already; line ignored");
            return;
        }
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

    void headerLine(std::string_view fields)
    {
        std::int32_t negative = 0;
        std::uint32_t base = 0;
        std::int32_t shown = 0;
        const int read = FieldScanner(fields).decimal(negative).literal(';').hex(base).literal(';').decimal(shown).converted();
        if (read >= 2) {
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

    void storeParam(const ParamWork& w, char kind, bool secondSet)
    {
        const std::int32_t index = s_.paramCount;
        ParamDescriptor& d = s_.params[static_cast<std::size_t>(index)];
        d.number = w.number;
        switch (kind) {
        case 'A':
            d.kind = 'W';
            s_.stationIdParam = index;
            break;
        case 'M':
            d.kind = s_.identity.typeCode == typeCodeBir ? 'D' : 'W';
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
        ++s_.paramCount;
    }

    void joinFaultGroup(std::int32_t index)
    {
        FaultDef& fault = s_.faults[static_cast<std::size_t>(currentFaultGroup_)];
        if (fault.groupLength >= static_cast<std::int32_t>(maxFaultGroupMembers)) {
            noteHere("the fault group has ", maxFaultGroupMembers, " parameters already; this one joins none");
            return;
        }
        fault.group[static_cast<std::size_t>(fault.groupLength++)] = static_cast<std::int16_t>(index);
    }

    // F lines -------------------------------------------------------------

    void faultLine(std::string_view fields)
    {
        FaultWork& w = faultWork_;
        const int read =
            FieldScanner(fields).decimal(w.index).literal(';').character(w.flag).literal(';').lineText(w.name).converted();
        if (read == 0) {
            noteHere("no fault index; line ignored");
            return;
        }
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
        currentFaultGroup_ = s_.faultCount;
        s_.faults[static_cast<std::size_t>(s_.faultCount++)].index = w.index;
        const std::uint32_t bit = std::uint32_t{1} << w.index;
        if (w.flag == 'N')
            s_.nonMaskableFaults |= bit;
        else
            s_.nonMaskableFaults &= ~bit;
        storeText(s_.faults[static_cast<std::size_t>(w.index)].name, trimmed(w.name.view()), "fault name");
    }

    // C lines -------------------------------------------------------------

    void controlWordLine(std::string_view fields)
    {
        ControlWordWork& w = controlWork_;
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
        noteShort(read, 2, "C", w.seen);
        w.seen = true;
        s_.definedFields[static_cast<std::size_t>(s_.definedFieldCount++)] = w.index;
        ControlWordField& field = s_.controlWordFields[static_cast<std::size_t>(w.index)];
        storeText(field.name, trimmed(w.name.view()), "field name");
        field.choiceCount = 0;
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
        for (std::size_t i = static_cast<std::size_t>(field.choiceCount); i < maxChoices; ++i)
            field.choices[i].clear();
    }

    FixedText<19> rightAligned(std::string_view text)
    {
        constexpr std::size_t width = FixedText<19>::capacity;
        if (text.size() > width) {
            noteHere("choice text cut to ", width, " characters");
            text = text.substr(0, width);
        }
        std::array<char, width> chars;
        chars.fill(' ');
        std::copy(text.begin(), text.end(), chars.end() - static_cast<std::ptrdiff_t>(text.size()));
        return FixedText<19>(std::string_view(chars.data(), width));
    }

    // A, a, D, d, L lines -------------------------------------------------

    void channelLine(ChannelWork& w, FixedText<27>* slots, std::int32_t slotCount, std::string_view fields)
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

    // J, V and W lines ----------------------------------------------------

    void esLine(std::string_view fields)
    {
        if (FieldScanner(fields).unsignedDecimal(esWork_.esNumber).literal(';').lineText(esWork_.text).converted() == 0) {
            noteHere("no ES number; line ignored");
            return;
        }
        if (esWork_.esNumber > 0xFFFF)
            noteHere("ES number cut to 16 bits");
        s_.setupEsNumber = static_cast<std::uint16_t>(esWork_.esNumber);
    }

    void lvdtLine(std::string_view fields)
    {
        LvdtSettings& w = lvdt_;
        const int read = FieldScanner(fields)
                             .unsignedShort(w.second.value).literal(';')
                             .decimal(w.second.numbers[0]).literal(';')
                             .decimal(w.second.numbers[1]).literal(';')
                             .decimal(w.second.numbers[2]).literal(';')
                             .unsignedShort(w.first.value).literal(';')
                             .decimal(w.first.numbers[0]).literal(';')
                             .decimal(w.first.numbers[1]).literal(';')
                             .decimal(w.first.numbers[2])
                             .converted();
        if (read == 0) {
            noteHere("no LVDT value; line ignored");
            return;
        }
        if (read < 8)
            noteHere("only ", read, " of 8 fields read; the others keep their previous values");
        s_.lvdt = w;
    }

    void placementLine(std::string_view fields)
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
        s_.placement = WindowPlacement{w.left, w.top, w.width, w.height, static_cast<std::uint32_t>(w.showState)};
    }

    // Q and T lines -------------------------------------------------------

    void columnLine(std::string_view fields)
    {
        ColumnWork& w = columnWork_;
        const int read = FieldScanner(fields)
                             .decimal(w.number).literal(';')
                             .text(w.kind).literal(';')
                             .decimal(w.source).literal(';')
                             .decimal(w.entries).literal(';')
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
        const char kind = firstLetter(w.kind.view());
        if (kind != 'V' && kind != 'P') {
            noteHere("table kind is neither V nor P; line ignored");
            return;
        }
        const bool velocity = kind == 'V';
        int& columns = velocity ? velocityColumns_ : positionColumns_;
        if (columns >= 2) {
            noteHere(velocity ? "the velocity" : "the position", " table has two columns already; line ignored");
            return;
        }
        noteShort(read, 11, "Q", w.seen);
        w.seen = true;
        const std::size_t column = (velocity ? 0 : 2) + static_cast<std::size_t>(columns++);
        TableColumnDef& c = s_.tableColumns[column];
        c.number = w.number;
        c.kind = kind;
        c.sourceParam = w.source;
        c.entryCount = w.entries;
        storeText(c.name, trimmed(w.name.view()), "column name");
        storeText(c.units, trimmed(w.units.view()), "units");
        c.precision = w.precision;
        c.offset = w.offset;
        c.scale = w.scale;
        c.maximum = w.maximum;
        c.minimum = w.minimum;
        columnLines_[column] = line_;
        if (velocity) {
            s_.velocityEntries = w.entries;
            s_.velocityTablePresent = true;
            velocityCountLine_ = line_;
        } else {
            s_.positionEntries = w.entries;
            s_.positionTablePresent = true;
            positionCountLine_ = line_;
        }
    }

    void tableLine(std::string_view fields)
    {
        TableWork& w = tableWork_;
        const int read = FieldScanner(fields)
                             .text(w.letter).literal(';')
                             .text(w.placeholder).literal(';')
                             .text(w.text).literal(';')
                             .hex(w.address).literal(';')
                             .decimal(w.points).literal(';')
                             .decimal(w.decimals).literal(';')
                             .real(w.offset).literal(';')
                             .real(w.scale).literal(';')
                             .real(w.valueMin).literal(';')
                             .real(w.valueMax).literal(';')
                             .decimal(w.scansPerPoint).literal(';')
                             .decimal(w.timeSpan).literal(';')
                             .lineText(w.name)
                             .converted();
        if (read == 0) {
            noteHere("no table type; line ignored");
            return;
        }
        noteShort(read, 13, "T", w.seen);
        w.seen = true;
        TableDef& t = s_.table;
        t.typeLetter = firstLetter(w.letter.view());
        storeText(t.name, trimmed(w.name.view()), "table name");
        storeText(t.text, trimmed(w.text.view()), "table text");
        t.address = static_cast<std::uint16_t>(w.address);
        t.pointCount = clampedInt(w.points, 0, static_cast<std::int64_t>(maxTableValues));
        if (t.pointCount != w.points)
            noteHere("point count ", w.points, " set to ", t.pointCount, " (room for ", maxTableValues, " values)");
        t.decimals = w.decimals;
        t.offset = w.offset;
        t.scale = w.scale;
        t.valueMin = w.valueMin;
        t.valueMax = w.valueMax;
        t.scansPerPointParam = w.scansPerPoint;
        t.timeSpan = w.timeSpan;
        s_.tablePresent = true;
        tableLine_ = line_;
    }

    // S lines -------------------------------------------------------------

    void securityLine(char subKind, std::string_view fields)
    {
        if (subKind == 'S')
            screenLevelLine(fields);
        else if (subKind == 'P')
            passwordLine(fields);
        else
            noteHere("S line of an unknown sub-kind; line ignored");
    }

    void screenLevelLine(std::string_view fields)
    {
        LevelWork& w = levelWork_;
        const int read = FieldScanner(fields)
                             .decimal(w.screen).literal(';')
                             .decimal(w.openLevel).literal(';')
                             .decimal(w.editLevel)
                             .converted();
        if (read == 0) {
            noteHere("no screen number; line ignored");
            return;
        }
        if (w.screen < 0 || w.screen >= static_cast<std::int32_t>(screenCount)) {
            noteHere("screen ", w.screen, " is outside 0-", screenCount - 1, "; line ignored");
            return;
        }
        noteShort(read, 3, "S;S", w.seen);
        w.seen = true;
        s_.screenLevels[static_cast<std::size_t>(w.screen)] = {w.openLevel, w.editLevel};
        if (w.screen == 0)
            s_.screenLevels[1].openLevel = w.openLevel;
        if (report_)
            ++report_->screenSecurityLines;
    }

    // A password line never borrows from an earlier one; the plain text is
    // hashed at once and wiped.
    void passwordLine(std::string_view fields)
    {
        std::int32_t level = 0;
        FieldText text;
        const int read = FieldScanner(fields).decimal(level).literal(';').text(text).converted();
        const std::string_view password = trimmed(text.view());
        if (read < 2 || password.empty())
            noteHere("password line without a password; ignored");
        else if (level != 1 && level != 2)
            noteHere("password level ", level, " is not 1 or 2; line ignored");
        else if (isStoredHash(password))
            s_.levelPasswords[static_cast<std::size_t>(level - 1)] = std::string(password);
        else if (password.size() > maxPasswordLength)
            noteHere("password is neither a stored hash nor 1 to ", maxPasswordLength, " characters; line ignored");
        else if (auto hashed = hashPassword(password))
            s_.levelPasswords[static_cast<std::size_t>(level - 1)] = std::move(*hashed);
        else
            noteHere("password could not be hashed; line ignored");
        text.wipe();
    }

    // M and Z lines -------------------------------------------------------

    void monitorLine(char kind, char subKind, std::string_view fields)
    {
        const bool motion = kind == 'M';
        if (!motion && subKind == 'R') {
            rangeLine(fields);
            return;
        }
        auto& groups = motion ? *s_.motionGroups : *s_.voltmeterGroups;
        std::int32_t& count = motion ? s_.motionGroupCount : s_.voltmeterGroupCount;
        if (subKind == 'B') {
            groupHeader(groups, count, motion ? motionHeader_ : voltmeterHeader_, kind, fields);
            return;
        }
        if (!isAsciiLetter(subKind)) {
            noteHere("no item letter; line ignored");
            return;
        }
        if (count == 0) {
            noteHere("item before the first ", std::string_view(&kind, 1), " group; line ignored");
            return;
        }
        monitorItem(groups[static_cast<std::size_t>(count - 1)], motion ? maxMotionItems : maxVoltmeterItems, subKind,
                    fields);
    }

    void groupHeader(std::array<MonitorGroup, maxMonitorGroups>& groups, std::int32_t& count, GroupHeaderWork& w,
                     char kind, std::string_view fields)
    {
        if (count >= static_cast<std::int32_t>(maxMonitorGroups)) {
            noteHere(maxMonitorGroups, " ", std::string_view(&kind, 1), " groups already; line ignored");
            return;
        }
        int read = FieldScanner(fields)
                       .hex(w.address).literal(';')
                       .decimal(w.blockLength).literal(';')
                       .character(w.station)
                       .converted();
        if (read == 0) {
            noteHere("no block address; line ignored");
            return;
        }
        if (read < 2)
            noteShort(read, 2, std::string(1, kind).append(";B"), w.seen);
        w.seen = true;
        if (read == 3 && (w.station == '\n' || w.station == '\r'))
            read = 2;  // the line ended after the block length
        MonitorGroup& group = groups[static_cast<std::size_t>(count++)];
        group.itemCount = 0;
        group.address = static_cast<std::int32_t>(w.address);
        group.blockLength = clampedInt(w.blockLength, 0, static_cast<std::int64_t>(monitorBlockSize));
        if (group.blockLength != w.blockLength)
            noteHere("block length ", w.blockLength, " set to ", group.blockLength, " (blocks of at most ",
                     monitorBlockSize, " bytes)");
        group.station = w.station;
        group.ownStation = read == 3;
        if (group.ownStation && !isStationId(w.station)) {
            noteHere("'", std::string_view(&w.station, 1), "' is no station id; the current station is read");
            group.ownStation = false;
        }
    }

    // The fields every item line starts with: offset; data type; column; row; label.
    static FieldScanner itemHead(std::string_view fields, MonitorItem& item, ItemTexts& texts)
    {
        FieldScanner scanner(fields);
        scanner.decimal(item.offset).literal(';')
            .text(texts.dataType).literal(';')
            .decimal(item.column).literal(';')
            .decimal(item.row).literal(';')
            .text(texts.label).literal(';');
        return scanner;
    }

    void monitorItem(MonitorGroup& group, std::size_t capacity, char letter, std::string_view fields)
    {
        if (group.itemCount >= static_cast<std::int32_t>(capacity)) {
            noteHere("the group has ", capacity, " items already; line ignored");
            return;
        }
        MonitorItem item;
        item.itemType = letter;
        ItemTexts texts;
        switch (letter) {
        case 'F': {
            const int read = itemHead(fields, item, texts)
                                 .text(texts.format).literal(';')
                                 .real(item.k).literal(';')
                                 .real(item.zero).literal(';')
                                 .real(item.add).literal(';')
                                 .real(item.max).literal(';')
                                 .real(item.min)
                                 .converted();
            noteShort(read, 9, "", false);
            storeFormat(item, texts.format.view(), read >= 6, FormatKind::Float, "%.2f");
            break;
        }
        case 'H':
        case 'I': {
            const int read = itemHead(fields, item, texts)
                                 .lineText(texts.format).literal(';')
                                 .real(item.max).literal(';')
                                 .real(item.min)
                                 .converted();
            noteShort(read, 6, "", false);
            storeFormat(item, texts.format.view(), read >= 6, FormatKind::Integer, "%d");
            break;
        }
        case 'L':
        case 'l': {
            const int read = itemHead(fields, item, texts)
                                 .hex(item.mask).literal(';')
                                 .hex(item.compare).literal(';')
                                 .text(texts.textEqual).literal(';')
                                 .lineText(texts.textNotEqual).literal(';')
                                 .real(item.max).literal(';')
                                 .real(item.min)
                                 .converted();
            noteShort(read, 9, "", false);
            storeText(item.textEqual, trimmed(texts.textEqual.view()), "text");
            storeText(item.textNotEqual, trimmed(texts.textNotEqual.view()), "text");
            break;
        }
        default: break;  // a label-only item: nothing is read
        }
        if (const char dataType = firstLetter(texts.dataType.view()))
            item.dataType = dataType;
        storeText(item.label, withoutLineEnd(texts.label.view()), "label");
        setDefaultRange(item);
        item.rangeMax = item.max;
        item.rangeMin = item.min;
        item.valueColumn = valueColumn(item);
        if (letter == 'F' || letter == 'H' || letter == 'I' || letter == 'L' || letter == 'l')
            checkWithinBlock(item, group);
        group.items[static_cast<std::size_t>(group.itemCount++)] = item;
    }

    void storeFormat(MonitorItem& item, std::string_view format, bool wasRead, FormatKind shownAs, const char* fallback)
    {
        if (auto checked = checkedPrintfFormat(format, shownAs, formatSlot)) {
            item.format = *checked;
            return;
        }
        if (wasRead)
            noteHere("format \"", format, "\" is not one ", shownAs == FormatKind::Float ? "floating" : "integer",
                     " conversion that fits ", formatSlot, " characters; \"", fallback, "\" used");
        item.format = fallback;
    }

    static void setDefaultRange(MonitorItem& item)
    {
        if (item.max > item.min)
            return;
        switch (item.itemType) {
        case 'F': item.max = 100, item.min = -100; break;
        case 'H': item.max = 60000, item.min = 0; break;
        case 'I': item.max = 60000, item.min = -60000; break;
        case 'L':
        case 'l': item.max = 1, item.min = 0; break;
        default: break;
        }
    }

    // The column of the value: after the label's first ':' (or the whole label), plus one.
    static std::int32_t valueColumn(const MonitorItem& item)
    {
        const std::string_view label = item.label.view();
        const std::size_t colon = label.find(':');
        const std::size_t labelPart = colon == std::string_view::npos ? label.size() : colon + 1;
        return clampedInt(std::int64_t{item.column} + static_cast<std::int64_t>(labelPart) + 1, INT32_MIN, INT32_MAX);
    }

    void checkWithinBlock(const MonitorItem& item, const MonitorGroup& group)
    {
        const auto size = static_cast<std::int64_t>(kindSize(item.dataType, s_.identity.typeCode));
        if (item.offset >= 0 && item.offset + size <= group.blockLength)
            return;
        noteHere("item at offset ", item.offset, " (", size, " bytes) lies outside its group's block of ",
                 group.blockLength, " bytes; it shows nothing");
    }

    void rangeLine(std::string_view fields)
    {
        if (s_.voltmeterRangeCount >= static_cast<std::int32_t>(maxVoltmeterRanges)) {
            noteHere(maxVoltmeterRanges, " voltmeter ranges already; line ignored");
            return;
        }
        RangeWork& w = rangeWork_;
        const int read = FieldScanner(fields)
                             .decimal(w.values[0]).literal(';')
                             .decimal(w.values[1]).literal(';')
                             .decimal(w.values[2]).literal(';')
                             .decimal(w.values[3])
                             .converted();
        if (read == 0) {
            noteHere("no range value; line ignored");
            return;
        }
        noteShort(read, 4, "Z;R", w.seen);
        w.seen = true;
        s_.voltmeterRanges[static_cast<std::size_t>(s_.voltmeterRangeCount++)].values = w.values;
    }

    // After the last line -------------------------------------------------

    std::int32_t findParam(std::int32_t number) const
    {
        for (std::int32_t i = 0; i < s_.paramCount; ++i)
            if (s_.params[static_cast<std::size_t>(i)].number == number)
                return i;
        return -1;
    }

    // A parameter number becomes that parameter's index; a number that names
    // no parameter stays as read (consumers check it against the parameters).
    void resolve(std::int32_t& reference, int lineNumber, std::string_view what)
    {
        if (reference < 0)
            return;
        const std::int32_t index = findParam(reference);
        if (index >= 0)
            reference = index;
        else
            noteAt(lineNumber, what, " parameter ", reference, " names no parameter; kept as the number");
    }

    void resolveReferences()
    {
        if (s_.tablePresent)
            resolve(s_.table.scansPerPointParam, tableLine_, "scans-per-point");
        for (int i = 0; i < velocityColumns_; ++i)
            resolve(s_.tableColumns[static_cast<std::size_t>(i)].sourceParam, columnLines_[static_cast<std::size_t>(i)],
                    "source");
        for (int i = 0; i < positionColumns_; ++i)
            resolve(s_.tableColumns[static_cast<std::size_t>(2 + i)].sourceParam,
                    columnLines_[static_cast<std::size_t>(2 + i)], "source");
    }

    // Parameters, then two cells per velocity entry, then two per position
    // entry, all within the value cells.
    void capTableEntries()
    {
        if (velocityColumns_ == 1)
            noteAt(columnLines_[0], "the velocity table has one column only");
        if (positionColumns_ == 1)
            noteAt(columnLines_[2], "the position table has one column only");
        std::int64_t room = static_cast<std::int64_t>(maxParams) - s_.paramCount;
        if (s_.velocityTablePresent)
            capEntries(s_.velocityEntries, 0, velocityColumns_, velocityCountLine_, "velocity", room);
        if (s_.positionTablePresent)
            capEntries(s_.positionEntries, 2, positionColumns_, positionCountLine_, "position", room);
    }

    void capEntries(std::int32_t& entries, std::size_t firstColumn, int columns, int lineNumber, std::string_view what,
                    std::int64_t& room)
    {
        const std::int32_t capped = clampedInt(entries, 0, room / 2);
        if (capped != entries)
            noteAt(lineNumber, what, " table entry count ", entries, " set to ", capped, " (", maxParams,
                   " value cells for parameters and tables)");
        entries = capped;
        for (int i = 0; i < columns; ++i) {
            auto& column = s_.tableColumns[firstColumn + static_cast<std::size_t>(i)];
            column.entryCount = std::clamp(column.entryCount, 0, capped);
        }
        room -= 2 * static_cast<std::int64_t>(capped);
    }

    ControllerSession& s_;
    SetupReadReport* report_;
    int line_ = 0;

    ParamWork paramWork_, secondWork_;
    FaultWork faultWork_;
    ControlWordWork controlWork_;
    std::array<ChannelWork, 5> channels_;
    EsWork esWork_;
    ColumnWork columnWork_;
    TableWork tableWork_;
    LvdtSettings lvdt_;
    PlacementWork placementWork_;
    LevelWork levelWork_;
    GroupHeaderWork motionHeader_, voltmeterHeader_;
    RangeWork rangeWork_;

    std::int32_t currentFaultGroup_ = -1;
    std::size_t maskSlots_ = 0;
    bool secondSetSeen_ = false;
    int velocityColumns_ = 0;
    int positionColumns_ = 0;
    std::array<int, 4> columnLines_{};
    int velocityCountLine_ = 0;
    int positionCountLine_ = 0;
    int tableLine_ = 0;
};

// ---------------------------------------------------------------------------
// The read as a whole

// Step one of every read: counts and flags to their defaults, the identity
// word taken. False when the type letter cannot name a setup file.
bool prepareRead(ControllerSession& s, std::uint16_t identityWord)
{
    s.voltmeterRangeCount = 0;
    s.paramCount = 0;
    s.mainSetCount = 0;
    s.secondSetCount = 0;
    resetSetup(s, identityWord);
    s.velocityTablePresent = false;
    s.positionTablePresent = false;
    s.tablePresent = false;
    s.secondSetLines = 0;
    s.firstSecondSetIndex = 0;
    s.velocityEntries = 0;
    s.positionEntries = 0;
    s.placement.reset();
    for (auto& password : s.levelPasswords)
        password.clear();
    const char letter = s.identity.typeLetter;
    return letter != '\0' && letter != '?';
}

void noteFile(SetupReadReport* report, const std::filesystem::path& file, std::string text)
{
    if (!report)
        return;
    report->file = file;
    report->notes.push_back({0, std::move(text)});
}

bool readOpenFile(ControllerSession& s, std::uint16_t identityWord, const SetupFile& file, SetupForm form, Host& host,
                  SetupReadReport* report)
{
    SetupParser parser(s, report);
    PieceReader reader(file.fd());
    std::array<char, pieceCapacity> piece{};
    std::size_t length = 0;
    bool lineEnded = false;
    int lineNumber = 1;
    std::uint8_t running = 0;
    std::uint8_t expected = form == SetupForm::Scrambled ? 0xFF : 0;
    while (reader.next(piece, length, lineEnded)) {
        if (form == SetupForm::Scrambled)
            unscrambleLine(piece.data(), length, running);
        const std::string_view line(piece.data(), ::strnlen(piece.data(), length));
        if (!line.empty() && line[0] == 'X') {
            running = checkCharacter(running);
            expected = expectedCheckValue(line);
        } else {
            parser.line(line, lineNumber);
        }
        if (lineEnded)
            ++lineNumber;
    }
    sodium_memzero(piece.data(), piece.size());
    parser.finish();
    if (reader.failed()) {
        parser.note(0, "the file could not be read to its end");
        prepareRead(s, identityWord);
        return false;
    }
    if (running != expected) {
        host.beep();
        host.ask("INCORRECT SETUP FILE CHECKSUM", setupCaption, Buttons::Ok, Icon::Error);
        prepareRead(s, identityWord);
        return false;
    }
    return true;
}

bool readPath(ControllerSession& s, std::uint16_t identityWord, const std::filesystem::path& path, SetupForm form,
              Host& host, SetupReadReport* report)
{
    const SetupFile file(path);
    if (!file.isOpen()) {
        noteFile(report, path, std::string("cannot be opened: ") + std::strerror(file.error()));
        return false;
    }
    if (report)
        report->file = path;
    return readOpenFile(s, identityWord, file, form, host, report);
}

void startReport(SetupReadReport* report)
{
    if (report)
        *report = SetupReadReport{};
}

}  // namespace

std::string setupFileName(const ControllerSession& session)
{
    char tail[32];
    std::snprintf(tail, sizeof tail, "%04dv%d.ini", static_cast<int>(session.identity.esNumber),
                  static_cast<int>(session.identity.firmwareVersion));
    return session.typeName() + session.identity.typeLetter + tail;
}

bool readSetup(ControllerSession& session, std::uint16_t identityWord, const std::filesystem::path& workingDirectory,
               Host& host, SetupReadReport* report)
{
    startReport(report);
    if (!prepareRead(session, identityWord))
        return false;
    const std::string plainName = setupFileName(session);
    const std::string scrambledName = plainName.substr(0, plainName.size() - 3) + "set";
    {
        const SetupFile plain(workingDirectory / plainName);
        if (plain.isOpen()) {
            if (report)
                report->file = workingDirectory / plainName;
            return readOpenFile(session, identityWord, plain, SetupForm::Plain, host, report);
        }
    }
    {
        const SetupFile scrambled(workingDirectory / scrambledName);
        if (scrambled.isOpen()) {
            if (report)
                report->file = workingDirectory / scrambledName;
            return readOpenFile(session, identityWord, scrambled, SetupForm::Scrambled, host, report);
        }
    }
    const std::string question = scrambledName + " NOT FOUND. Would you like to browse for this file?";
    if (host.ask(question, setupCaption, Buttons::YesNo, Icon::Question) != Answer::Yes)
        return false;
    const auto chosen =
        host.chooseOpenFile("Open File", "ini Files(*.ini;*.set)|*.ini;*.set|", workingDirectory.string());
    if (!chosen || chosen->empty())
        return false;
    std::filesystem::path path(*chosen);
    if (path.is_relative())
        path = workingDirectory / path;
    // Whatever its extension, the chosen file is read as plain text.
    return readPath(session, identityWord, path, SetupForm::Plain, host, report);
}

bool readSetupFile(ControllerSession& session, std::uint16_t identityWord, const std::filesystem::path& file,
                   SetupForm form, Host& host, SetupReadReport* report)
{
    startReport(report);
    if (!prepareRead(session, identityWord))
        return false;
    return readPath(session, identityWord, file, form, host, report);
}

}  // namespace kvx
