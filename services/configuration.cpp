#include "services/configuration.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <system_error>


#include "link/controller_types.h"
#include "setup/password_hash.h"
#include "setup/text_file.h"

namespace kvx {

PlotColours defaultPlotColours()
{
    // Background light grey, graph white, grid, text and the single plot's line black.
    return {0x00C0C0C0u, 0x00FFFFFFu, 0x00000000u, 0x00000000u, 0x00000000u};
}

namespace {

constexpr std::size_t linePieceLength = 99;
// Port lines carry a device path and secret lines a hash, so they are read in
// longer pieces than the rest.
constexpr std::size_t portLinePieceLength = 299;
constexpr std::size_t maxDevicePathLength = 255;
// The file is a few KiB; a larger one is not this program's.
constexpr std::size_t maxBytesRead = 1u << 20;
constexpr const char* defaultFontName = "Courier New";
constexpr std::int32_t smallestFontSize = 3;
constexpr std::int32_t fallbackFontSize = 10;

// ---------------------------------------------------------------- reading --

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string upperCase(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string cutTo(std::string text, std::size_t capacity)
{
    if (text.size() > capacity)
        text.resize(capacity);
    return text;
}

// The fields of one line, read left to right the way the line's scanf-style
// format would: every field after the first must follow a ";". Each read
// assigns its target only when the field parses, so a chain of reads joined
// with && sets the fields before the first bad one and leaves the rest.
class FieldReader {
public:
    explicit FieldReader(std::string_view fields) : rest_(fields) {}

    // One character, as "%c": anything but the end of the line. A NUL byte is a
    // character here: the writer puts one there for an unset type letter.
    bool character(char& target)
    {
        if (!startField() || rest_.empty() || isLineEnd(rest_.front()))
            return false;
        target = rest_.front();
        rest_.remove_prefix(1);
        return true;
    }

    // A text up to the next ";", line end or NUL, as "%[^;\r\n]"; empty does not parse.
    bool text(std::string& target) { return textUntil(target, true); }

    // A text up to the line end; ";" belongs to it.
    bool restOfLine(std::string& target) { return textUntil(target, false); }

    // A decimal integer of the target's type, as "%d" and its kin: leading blanks
    // and a sign are allowed; a value that does not fit does not parse.
    template <typename Int>
    bool number(Int& target)
    {
        if (!startNumber())
            return false;
        Int value{};
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        return finish(end, error, target, value);
    }

    // A 32-bit hexadecimal number, as "%lX"; a "0x" prefix is accepted.
    bool hexNumber(std::uint32_t& target)
    {
        if (!startNumber())
            return false;
        if (rest_.size() > 2 && rest_[0] == '0' && (rest_[1] == 'x' || rest_[1] == 'X'))
            rest_.remove_prefix(2);
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value, 16);
        return finish(end, error, target, value);
    }

    // A finite float, as "%f", always with "." as the decimal point.
    bool real(float& target)
    {
        if (!startNumber())
            return false;
        float value = 0.0f;
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        if (error == std::errc() && !std::isfinite(value))
            return false;
        return finish(end, error, target, value);
    }

private:
    bool startField()
    {
        if (first_) {
            first_ = false;
            return true;
        }
        if (rest_.empty() || rest_.front() != ';')
            return false;
        rest_.remove_prefix(1);
        return true;
    }

    // Skips the blanks before a number and a "+" sign that from_chars does not take.
    bool startNumber()
    {
        if (!startField())
            return false;
        while (!rest_.empty() && isSpace(rest_.front()))
            rest_.remove_prefix(1);
        if (rest_.size() > 1 && rest_[0] == '+' && (isDigit(rest_[1]) || rest_[1] == '.'))
            rest_.remove_prefix(1);
        return true;
    }

    template <typename T>
    bool finish(const char* end, std::errc error, T& target, T value)
    {
        if (error != std::errc())
            return false;
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        target = value;
        return true;
    }

    bool textUntil(std::string& target, bool stopAtSemicolon)
    {
        if (!startField())
            return false;
        std::size_t length = 0;
        while (length < rest_.size()) {
            const char c = rest_[length];
            if (isLineEnd(c) || c == '\0' || (stopAtSemicolon && c == ';'))
                break;
            ++length;
        }
        if (length == 0)
            return false;
        target.assign(rest_.substr(0, length));
        rest_.remove_prefix(length);
        return true;
    }

    std::string_view rest_;
    bool first_ = true;
};

// A text field cut to its slot.
bool readText(FieldReader& in, std::string& target, std::size_t capacity)
{
    std::string text;
    if (!in.text(text))
        return false;
    target = cutTo(std::move(text), capacity);
    return true;
}

// A type name field, upper-cased and looked up; a name the table does not hold
// gives the default type of the protocol mode read so far.
bool readTypeCode(FieldReader& in, std::uint8_t& target, ProtocolMode mode)
{
    std::string name;
    if (!in.text(name))
        return false;
    target = typeCode(upperCase(name), mode);
    return true;
}

// A user's type name: no blanks around it, and "," for every ";" so it cannot
// split the line when written back.
std::string cleanTypeName(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    std::string name = cutTo(text.substr(first, last - first + 1), TypeNameEntry::nameCapacity);
    name.erase(name.find_last_not_of(" \t") + 1);
    for (char& c : name)
        if (c == ';')
            c = ',';
    return name;
}

void readColours(FieldReader in, HostSettings& settings)
{
    for (auto& colour : settings.plotColours)
        if (!in.hexNumber(colour))
            return;
}

void readStation(FieldReader in, HostSettings& settings)
{
    if (settings.names.stations.size() >= UserNames::stationCapacity)
        return;
    StationEntry entry;
    if (!in.character(entry.stationId))
        return;
    readTypeCode(in, entry.typeCode, settings.serial.protocolMode)
        && in.character(entry.typeLetter)
        && readText(in, entry.description, StationEntry::descriptionCapacity);
    settings.names.stations.push_back(std::move(entry));
}

void fixFont(FontSetting& font)
{
    if (font.name.empty())
        font.name = defaultFontName;
    if (font.size < smallestFontSize)
        font.size = fallbackFontSize;
}

void readFonts(FieldReader in, HostSettings& settings)
{
    readText(in, settings.printerFont.name, FontSetting::nameCapacity)
        && in.number(settings.printerFont.size)
        && readText(in, settings.screenFont.name, FontSetting::nameCapacity)
        && in.number(settings.screenFont.size);
    fixFont(settings.printerFont);
    fixFont(settings.screenFont);
}

void readSinglePlot(FieldReader in, SinglePlotSettings& plot)
{
    in.number(plot.gridOn) && in.number(plot.arrangement) && in.real(plot.secondsPerDivision)
        && in.real(plot.thirdValue);
}

void readLastController(FieldReader in, const HostSettings& settings, SessionIdentity& controller)
{
    in.number(controller.esNumber) && in.character(controller.stationId)
        && readTypeCode(in, controller.typeCode, settings.serial.protocolMode)
        && in.character(controller.typeLetter) && in.number(controller.firmwareVersion);
}

void readMultiPlot(FieldReader in, MultiPlotSettings& plot)
{
    in.number(plot.gridOn) && in.real(plot.secondsPerDivision) && in.real(plot.thirdValue);
}

void readSerial(FieldReader in, SerialSettings& serial)
{
    std::int32_t mode = 0;
    if (in.character(serial.port) && in.number(serial.baud) && in.number(serial.replyTimeoutMs)
        && in.number(mode))
        serial.protocolMode = mode == 1 ? ProtocolMode::NineBit : ProtocolMode::Soh;
}

void readTypeNameEntry(FieldReader in, HostSettings& settings)
{
    if (settings.names.typeNames.size() >= UserNames::typeNameCapacity)
        return;
    TypeNameEntry entry;
    if (!readTypeCode(in, entry.typeCode, settings.serial.protocolMode))
        return;
    std::string name;
    if (in.character(entry.typeLetter) && in.restOfLine(name))
        entry.name = cleanTypeName(name);
    settings.names.typeNames.push_back(std::move(entry));
}

void readPlacement(FieldReader in, HostSettings& settings)
{
    WindowPlacement placement = settings.placement.value_or(WindowPlacement{});
    if (!in.number(placement.left))
        return;
    // The show state is read signed like the rest, and taken as its unsigned form.
    std::int64_t showState = 0;
    if (in.number(placement.top) && in.number(placement.width) && in.number(placement.height)
        && in.number(showState) && showState >= INT32_MIN && showState <= UINT32_MAX)
        placement.showState = static_cast<std::uint32_t>(showState);
    settings.placement = placement;
}

void readXyPlot(FieldReader in, XyPlotSettings& plot)
{
    in.number(plot.gridOn) && in.real(plot.secondsPerDivision) && in.real(plot.thirdValue)
        && in.number(plot.tailLength);
}

// "P;port;device path;direction[;network allowance]": the device behind one
// of the ports '1'..'8', and for a network port what it adds to the reply
// timeout (in milliseconds).
void readPortMapping(FieldReader in, SerialSettings& serial)
{
    char port = 0;
    if (!in.character(port))
        return;
    PortMapping* mapping = serial.mapping(port);
    std::string path;
    if (!mapping || !in.text(path) || path.size() > maxDevicePathLength)
        return;
    mapping->devicePath = path;
    std::string name;
    if (!in.text(name))
        return;
    if (const auto direction = directionFromName(name))
        mapping->direction = *direction;
    std::int64_t allowance = 0;
    if (in.number(allowance) && allowance >= 0 && allowance <= maxNetworkAllowanceMs)
        mapping->networkAllowanceMs = static_cast<std::uint32_t>(allowance);
}

void readTrace(FieldReader in, HostSettings& settings)
{
    std::int32_t on = 0;
    if (in.number(on))
        settings.traceOn = on != 0;
}

void readStoreDelay(FieldReader in, HostSettings& settings)
{
    std::int32_t ms = 0;
    if (in.number(ms) && ms >= 0 && ms <= 60000)
        settings.storeDelayMs = static_cast<unsigned>(ms);
}

void readFrameRate(FieldReader in, HostSettings& settings)
{
    std::int32_t hz = 0;
    if (in.number(hz) && hz >= 1 && hz <= 1000)
        settings.framesPerSecond = hz;
}

// "V;0" or "V;1": the Load check off or on. "V;2;hash" or "V;3;hash": a
// secret, taken only in its stored (hashed) form.
void readSecret(FieldReader in, HostSettings& settings)
{
    std::int32_t level = 0;
    if (!in.number(level))
        return;
    if (level == 0 || level == 1) {
        settings.loadCheck = level == 1;
        return;
    }
    std::string hash;
    if (!in.text(hash) || !isStoredHash(hash))
        return;
    if (level == 2)
        settings.level2CodeHash = std::move(hash);
    else if (level == 3)
        settings.level3PasswordHash = std::move(hash);
}

void readEsNumberRule(FieldReader in, HostSettings& settings)
{
    std::int32_t on = 1;
    if (in.number(on))
        settings.esNumberGivesLevel1 = on != 0;
}

// One line (or piece of a long line): the first character is its kind, the
// fields start at the third.
void readLine(std::string_view line, HostSettings& settings, SessionIdentity& controller)
{
    if (line.empty())
        return;
    FieldReader in(line.substr(std::min<std::size_t>(2, line.size())));
    switch (line.front()) {
    case 'C': readColours(in, settings); break;
    case 'D': readStation(in, settings); break;
    case 'E': readTrace(in, settings); break;
    case 'Y': readStoreDelay(in, settings); break;
    case 'R': readFrameRate(in, settings); break;
    case 'K': readText(in, settings.calculator, HostSettings::calculatorCapacity); break;
    case 'N': readEsNumberRule(in, settings); break;
    case 'V': readSecret(in, settings); break;
    case 'F': readFonts(in, settings); break;
    case 'H': readSinglePlot(in, settings.singlePlot); break;
    case 'I': readText(in, settings.titleName, HostSettings::titleCapacity); break;
    case 'J': readLastController(in, settings, controller); break;
    case 'L': readText(in, settings.keptText, HostSettings::keptTextCapacity); break;
    case 'M': readMultiPlot(in, settings.multiPlot); break;
    case 'O': in.number(settings.autoSearch); break;
    case 'P': readPortMapping(in, settings.serial); break;
    case 'S': readSerial(in, settings.serial); break;
    case 'T': readTypeNameEntry(in, settings); break;
    case 'W': readPlacement(in, settings); break;
    case 'X': readXyPlot(in, settings.xyPlot); break;
    default: break;  // kinds this program does not know
    }
}

// The next piece of the text from `at`: up to and including a line feed, but
// at most 99 characters (longer for a port or secret line); a longer line
// comes in several pieces. Empty at the end.
std::string_view nextPiece(std::string_view text, std::size_t& at)
{
    if (at >= text.size())
        return {};
    const std::size_t limit = (text[at] == 'P' || text[at] == 'V') ? portLinePieceLength : linePieceLength;
    std::size_t end = at;
    while (end < text.size() && end - at < limit) {
        if (text[end++] == '\n')
            break;
    }
    const std::string_view piece = text.substr(at, end - at);
    at = end;
    return piece;
}

void setDefaults(HostSettings& settings, SessionIdentity& controller)
{
    HostSettings defaults;
    defaults.workingDirectory = std::move(settings.workingDirectory);
    settings = std::move(defaults);
    const bool online = controller.online;
    controller = SessionIdentity{};
    controller.online = online;
}

// ---------------------------------------------------------------- writing --


// A text as it goes into a field: a line break in it would start a new line.
std::string fieldText(const std::string& text)
{
    std::string field = text;
    for (char& c : field)
        if (isLineEnd(c))
            c = ' ';
    return field;
}

// A port line can be read back only when its path is a non-empty text field.
bool isWritablePath(const std::string& path)
{
    return !path.empty() && path.size() <= maxDevicePathLength
        && path.find_first_of(std::string_view(";\r\n\0", 4)) == std::string::npos;
}

void appendPortMappings(std::string& out, const SerialSettings& serial)
{
    for (std::size_t i = 0; i < portCount; ++i) {
        const char port = static_cast<char>('1' + i);
        const PortMapping& mapping = serial.ports[i];
        const bool isDefault = mapping.devicePath == defaultDevicePath(port)
            && mapping.direction == DirectionControl::Rts && mapping.networkAllowanceMs == defaultNetworkAllowanceMs;
        if (isDefault || !isWritablePath(mapping.devicePath))
            continue;
        const std::string direction(directionName(mapping.direction));
        if (mapping.networkAllowanceMs == defaultNetworkAllowanceMs)
            appendFormatted(out, "P;%c;%s;%s\n", port, mapping.devicePath.c_str(), direction.c_str());
        else
            appendFormatted(out, "P;%c;%s;%s;%u\n", port, mapping.devicePath.c_str(), direction.c_str(),
                            static_cast<unsigned>(mapping.networkAllowanceMs));
    }
}

void appendController(std::string& out, const SessionIdentity& controller)
{
    appendFormatted(out, "J;%04d;%c;%s;%c;%d\n", static_cast<int>(controller.esNumber),
                    controller.stationId, typeName(controller.typeCode).c_str(),
                    controller.typeLetter, static_cast<int>(controller.firmwareVersion));
}

void appendSettings(std::string& out, const HostSettings& s)
{
    if (!s.titleName.empty())
        appendFormatted(out, "I;%s\n", fieldText(s.titleName).c_str());
    appendFormatted(out, "O;%-hu\n", s.autoSearch);
    if (!s.keptText.empty())
        appendFormatted(out, "L;%-s\n", fieldText(s.keptText).c_str());
    appendFormatted(out, "S;%c;%-lu;%-lu;%-d\n", s.serial.port, static_cast<unsigned long>(s.serial.baud),
                    static_cast<unsigned long>(s.serial.replyTimeoutMs),
                    static_cast<int>(s.serial.protocolMode));
    appendPortMappings(out, s.serial);
    if (s.traceOn)
        out += "E;1\n";
    if (s.storeDelayMs != defaultStoreDelayMs)
        appendFormatted(out, "Y;%u\n", s.storeDelayMs);
    if (s.framesPerSecond != defaultFramesPerSecond)
        appendFormatted(out, "R;%d\n", s.framesPerSecond);
    if (!s.calculator.empty())
        appendFormatted(out, "K;%s\n", fieldText(s.calculator).c_str());
    if (!s.esNumberGivesLevel1)
        out += "N;0\n";
    if (!s.loadCheck)
        out += "V;0\n";
    if (isStoredHash(s.level2CodeHash))
        appendFormatted(out, "V;2;%s\n", s.level2CodeHash.c_str());
    if (isStoredHash(s.level3PasswordHash))
        appendFormatted(out, "V;3;%s\n", s.level3PasswordHash.c_str());
    appendFormatted(out, "F;%-s;%-d;%-s;%-d\n", fieldText(s.printerFont.name).c_str(),
                    static_cast<int>(s.printerFont.size), fieldText(s.screenFont.name).c_str(),
                    static_cast<int>(s.screenFont.size));
}

void appendPlots(std::string& out, const HostSettings& s)
{
    out += "C";
    for (const auto colour : s.plotColours)
        appendFormatted(out, ";0x%8.8lX", static_cast<unsigned long>(colour));
    out += "\n";
    appendFormatted(out, "H;%hd;%d;%.2f;%.1f\n", s.singlePlot.gridOn, static_cast<int>(s.singlePlot.arrangement),
                    static_cast<double>(s.singlePlot.secondsPerDivision),
                    static_cast<double>(s.singlePlot.thirdValue));
    appendFormatted(out, "M;%hd;%.2f;%.1f\n", s.multiPlot.gridOn,
                    static_cast<double>(s.multiPlot.secondsPerDivision),
                    static_cast<double>(s.multiPlot.thirdValue));
    appendFormatted(out, "X;%hd;%.2f;%.1f;%hd\n", s.xyPlot.gridOn, static_cast<double>(s.xyPlot.secondsPerDivision),
                    static_cast<double>(s.xyPlot.thirdValue), s.xyPlot.tailLength);
}

void appendEntries(std::string& out, const HostSettings& s)
{
    for (const auto& entry : s.names.typeNames)
        appendFormatted(out, "T;%s;%c;%s\n", typeName(entry.typeCode).c_str(), entry.typeLetter,
                        fieldText(entry.name).c_str());
    for (const auto& entry : s.names.stations)
        appendFormatted(out, "D;%c;%s;%c;%s\n", entry.stationId, typeName(entry.typeCode).c_str(),
                        entry.typeLetter, fieldText(entry.description).c_str());
}

std::string configurationText(const HostSettings& settings, const SessionIdentity& controller,
                              const std::optional<WindowPlacement>& window)
{
    const CLocaleScope cLocale;
    std::string out;
    appendController(out, controller);
    appendSettings(out, settings);
    appendPlots(out, settings);
    appendEntries(out, settings);
    if (window)
        appendFormatted(out, "W;%d;%d;%d;%d;%u\n", static_cast<int>(window->left), static_cast<int>(window->top),
                        static_cast<int>(window->width), static_cast<int>(window->height),
                        static_cast<unsigned>(window->showState));
    return out;
}

}  // namespace

ConfigurationRead readConfiguration(HostSettings& settings, SessionIdentity& lastController)
{
    setDefaults(settings, lastController);
    // Without a file there is nothing to write either: the ES number is still 0.
    const auto path = settings.workingDirectory / configurationFileName;
    std::string text;
    const TextFileRead read = readTextFile(path, maxBytesRead, text);
    if (read.failure == ReadFailure::Missing)
        return {ConfigurationRead::Status::Missing, {}};
    if (!read) {
        settings.configurationUnreadable = read.reason;
        return {ConfigurationRead::Status::Unreadable, read.reason};
    }
    normalizeLineEnds(text);
    std::size_t at = 0;
    for (std::string_view piece = nextPiece(text, at); !piece.empty(); piece = nextPiece(text, at))
        readLine(piece, settings, lastController);
    return {};
}

bool writeConfiguration(const HostSettings& settings, const SessionIdentity& lastController,
                        const std::optional<WindowPlacement>& window, ConfigurationWrite mode, std::string* error)
{
    const auto path = settings.workingDirectory / configurationFileName;
    if (!settings.configurationUnreadable.empty()) {
        if (error)
            *error = path.string() + ": it could not be read (" + settings.configurationUnreadable
                + "), so it is left as it is";
        return false;
    }
    if (lastController.esNumber == 0 && mode != ConfigurationWrite::Always)
        return false;
    return replaceFile(path, configurationText(settings, lastController, window), error);
}

}  // namespace kvx
