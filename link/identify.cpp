#include "link/identify.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "link/commands.h"
#include "link/controller_types.h"
#include "link/link.h"

namespace kvx {

namespace {

// Where the identification blocks live.
constexpr std::uint32_t typeBlockAddress = 0x100F0;        // newer generation: type name and letter
constexpr std::uint32_t wideDateAddress = 0x10000;
constexpr std::uint32_t wideVersionAddress = 0x10070;
constexpr std::uint32_t birLetterAddress = 0x109000;       // type 10 with letter 'z'
constexpr std::uint32_t birIdentityAddress = 0x10050;
constexpr std::uint16_t oldDateAddress = 0x7F00;           // older generation
constexpr std::uint16_t oldVersionAddress = 0x7F70;
constexpr std::uint16_t oldTypeAddress = 0x7FF0;

bool isPrintable(std::uint8_t c)
{
    return c >= 0x20 && c <= 0x7E;
}

bool isUpper(std::uint8_t c)
{
    return c >= 'A' && c <= 'Z';
}

bool isDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Controller text: the bytes up to the first NUL.
std::string textOf(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (auto c : bytes) {
        if (c == 0)
            break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// Every byte that is not printable becomes a blank.
std::string printableOf(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (auto c : bytes)
        text.push_back(isPrintable(c) ? static_cast<char>(c) : ' ');
    return text;
}

// Digits from the start of the field, up to the first other character.
std::uint16_t decimalOf(std::span<const std::uint8_t> bytes)
{
    unsigned value = 0;
    for (auto c : bytes) {
        if (!isDigit(c))
            break;
        value = value * 10 + (c - '0');
    }
    return static_cast<std::uint16_t>(value);
}

void fillDefaults(Link& link, char station, DeviceIdentity& r)
{
    const SessionIdentity& session = link.session();
    r.stationId = station;
    r.typeLetter = session.typeLetter;
    r.typeCode = session.typeCode;
    r.esNumber = session.esNumber;
    r.version = "??";
    r.date = "\?\?/\?\?/\?\?";
    r.description.clear();
}

LinkError finish(Link& link, const DeviceIdentity& r)
{
    link.session().firmwareVersion = versionNumber(r.version);
    return LinkError::None;
}

// A genuine type-10 controller keeps its identity in one 64-byte block.
LinkError identifyTypeTen(Link& link, char station, DeviceIdentity& r)
{
    if (r.typeLetter == 'z') {
        std::array<std::uint8_t, 1> letter{};
        const bool read = readBlock(link, station, birLetterAddress, letter) == LinkError::None;
        r.typeLetter = read && isUpper(letter[0]) ? static_cast<char>(letter[0]) : 'X';
    }
    std::array<std::uint8_t, 64> c{};
    if (readBlock(link, station, birIdentityAddress, c) != LinkError::None)
        return finish(link, r);
    const std::span<const std::uint8_t> block(c);
    r.esNumber = decimalOf(block.subspan(3, 5));

    std::size_t j = 9;
    while (j < DeviceIdentity::versionCapacity && c[j] != ' ')
        ++j;
    r.version = textOf(block.first(j));

    r.date.clear();
    for (std::size_t i = j; i < 32 && r.date.size() < DeviceIdentity::dateCapacity; ++i)
        if (isPrintable(c[i]) && c[i] != ' ')
            r.date.push_back(static_cast<char>(c[i]));
    r.description = printableOf(block.subspan(32, 32));
    return finish(link, r);
}

LinkError identifyNewer(Link& link, char station, DeviceIdentity& r)
{
    std::array<std::uint8_t, 16> d{};
    if (const auto error = readBlock(link, station, wideDateAddress, d); error != LinkError::None)
        return error;
    r.date = textOf(std::span<const std::uint8_t>(d).subspan(5, 11));

    std::array<std::uint8_t, 48> e{};
    if (const auto error = readBlock(link, station, wideVersionAddress, e); error != LinkError::None)
        return error;
    const std::span<const std::uint8_t> block(e);
    r.esNumber = (e[1] == 's' || e[1] == 'S') ? decimalOf(block.subspan(2, 4)) : decimalOf(block.subspan(3, 5));
    r.version = textOf(block.first(16));
    r.description = printableOf(block.subspan(16, 32));
    if (e[0] == 0xFF && e[1] == 0xFF && e[2] == 0xFF && r.description == std::string(32, ' '))
        r.description = "BIR-X" + std::string(27, ' ');
    return finish(link, r);
}

LinkError identifyOlder(Link& link, char station, DeviceIdentity& r)
{
    std::array<std::uint8_t, 16> f{};
    if (const auto error = readBlock16Older(link, station, oldDateAddress, f, Attempts::Single); error != LinkError::None)
        return error;
    if (f[11] != '.')
        return LinkError::None;  // no identification block: the record stays as it was filled
    r.date = textOf(std::span<const std::uint8_t>(f).subspan(5, 11));

    std::array<std::uint8_t, 48> g{};
    if (readBlock16Older(link, station, oldVersionAddress, g) != LinkError::None)
        return finish(link, r);
    const std::span<const std::uint8_t> block(g);
    r.esNumber = isDigit(g[2]) ? decimalOf(block.subspan(2, 5)) : decimalOf(block.subspan(3, 5));
    r.version = textOf(block.first(16));
    r.description = printableOf(block.subspan(16, 32));

    std::array<std::uint8_t, 4> h{};
    if (readBlock16Older(link, station, oldTypeAddress, h) == LinkError::None) {
        r.typeCode = typeCode(textOf(std::span<const std::uint8_t>(h).first(3)), link.mode());
        if (isUpper(h[3]))
            r.typeLetter = static_cast<char>(h[3]);
    }
    return finish(link, r);
}

}  // namespace

LinkError identifyController(Link& link, char station, DeviceIdentity& r)
{
    fillDefaults(link, station, r);
    std::array<std::uint8_t, 4> b{};
    if (readBlock(link, station, typeBlockAddress, b, Attempts::Single) != LinkError::None)
        return identifyOlder(link, station, r);

    const std::string name(b.begin(), b.begin() + 3);
    r.typeCode = typeCode(name, link.mode());
    if (isUpper(b[3]) || b[3] == 'z')
        r.typeLetter = static_cast<char>(b[3]);
    const bool blank = b[0] == 0xFF && b[1] == 0xFF && b[2] == 0xFF;
    if (blank)
        r.typeCode = typeCodeBir;
    else if (findTypeCode(name) < 0)
        return LinkError::UnknownType;

    if (!blank && name == "BIR")
        return identifyTypeTen(link, station, r);
    return identifyNewer(link, station, r);
}

LinkError probeIdentity(Link& link, char station, IdentityForm form)
{
    if (form == IdentityForm::Newer) {
        std::array<std::uint8_t, 4> type{};
        return readBlock(link, station, typeBlockAddress, type, Attempts::Single);
    }
    std::array<std::uint8_t, 16> date{};
    return readBlock16Older(link, station, oldDateAddress, date, Attempts::Single);
}

std::int32_t versionNumber(std::string_view text)
{
    const auto v = text.find('v');
    if (v == std::string_view::npos)
        return 100;
    const std::string_view rest = text.substr(v + 1);
    if (!rest.empty() && rest.front() == 'A')
        return 0;
    double x = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), x, std::chars_format::fixed);
    const double scaled = x * 100 + 0.5;
    if (!std::isfinite(scaled))
        return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(scaled, low, high));
}

std::string identityText(const DeviceIdentity& r)
{
    std::string text = "Id: ";
    text += r.stationId;
    text += "  Type: " + typeName(r.typeCode) + "-";
    if (r.typeLetter != '\0')
        text += r.typeLetter;
    text += "\nVersion: " + r.version + "\nDate: " + r.date + "\nDesc: " + r.description;
    return text;
}

}  // namespace kvx
