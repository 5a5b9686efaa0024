/*
 * Turns list indexes and typed text into serial settings within their limits and records whether
 * anything was altered. The free functions parse, clamp and look up without touching any settings;
 * SerialSettingsEdit calls them and writes the result into the SerialSettings it refers to. Its
 * device, direction and allowance methods act on the mapping of the port chosen at that moment, so
 * the port has to be chosen first. At the end close() adds the protocol mode and tells whether to
 * reopen.
 */
#include "shell/serial_settings_rules.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <tuple>

namespace kvx {

namespace {

// Compares with fixed characters, so neither the locale nor a negative char, such as a UTF-8 byte,
// matters as it would with std::isspace.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits from `pos` as a number that stops growing at the largest uint32.
std::uint32_t saturatingDigits(std::string_view text, std::size_t& pos)
{
    // The value is at most 4294967295 before each step, so ten times that plus a digit fits in 64
    // bits. "4294967296" ends at 4294967295, and `pos` still moves past all its digits.
    std::uint64_t value = 0;
    constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    for (; pos < text.size() && isDigit(text[pos]); ++pos)
        value = std::min(limit, value * 10 + static_cast<std::uint64_t>(text[pos] - '0'));
    return static_cast<std::uint32_t>(value);
}

// "ttyUSB10" sorts after "ttyUSB9": by the name without its trailing number, then the number.
auto deviceSortKey(const std::string& name)
{
    std::size_t digits = name.size();
    while (digits > 0 && isDigit(name[digits - 1]))
        --digits;
    std::size_t pos = digits;
    const std::uint32_t number = saturatingDigits(name, pos);
    // "ttyUSB10" gives ("ttyUSB", 10), a name without digits gets 0. The full name settles ties
    // such as "ttyS1" and "ttyS01".
    return std::make_tuple(name.substr(0, digits), number, name);
}

// The names in `folder` that start with `prefix`, sorted; nothing when the folder cannot be read.
std::vector<std::string> namesIn(const std::filesystem::path& folder, std::string_view prefix)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // The error_code forms report a failure instead of throwing; names read before a failing step
    // are kept. An empty prefix takes every name.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(prefix))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return deviceSortKey(a) < deviceSortKey(b); });
    return names;
}

// The first 11 characters as an unsigned number (leading blanks and a '+'
// allowed, too large a number saturates); nothing without one.
std::optional<std::uint32_t> fieldNumber(std::string_view text)
{
    // Blanks and the sign count towards the 11 characters: "00000000500000" is cut to
    // "00000000500" and read as 500.
    text = text.substr(0, std::min(text.size(), timeoutEntryLength));
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    if (pos < text.size() && text[pos] == '+')
        ++pos;
    // The end test comes first because text[pos] would be out of range there. "-5" and "+ 5" give
    // nothing, while "12abc" passes and reads as 12.
    if (pos == text.size() || !isDigit(text[pos]))
        return std::nullopt;
    return saturatingDigits(text, pos);
}

}  // namespace

std::size_t portEntryOf(char port)
{
    return port >= '1' && port <= '8' ? static_cast<std::size_t>(port - '0') : 0;
}

char portOfEntry(std::size_t entry)
{
    return entry < serialPortEntries.size() ? static_cast<char>('0' + entry) : '0';
}

std::uint32_t baudFromText(std::string_view text)
{
    std::size_t pos = 0;
    // Needed for the list's own " 9600", which starts with a blank.
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    return saturatingDigits(text, pos);
}

std::uint32_t baudOfEntry(std::size_t entry)
{
    // Entry 7, for example, is brought down to index 3 and gives 57600.
    return baudFromText(serialBaudEntries[std::min(entry, serialBaudEntries.size() - 1)]);
}

std::size_t baudEntryOf(std::uint32_t baud)
{
    // Compares numbers, not texts, so 9600 finds " 9600". A rate outside the list, such as 4800,
    // gives index 3.
    for (std::size_t i = 0; i < serialBaudEntries.size(); ++i)
        if (baudFromText(serialBaudEntries[i]) == baud)
            return i;
    return serialBaudEntries.size() - 1;
}

std::optional<std::uint32_t> timeoutFromText(std::string_view text)
{
    const auto number = fieldNumber(text);
    if (!number)
        return std::nullopt;
    // "5" becomes 20, and so does "0"; a missing number is kept apart from a low one, so that the
    // caller can leave the stored timeout alone.
    return std::max(*number, timeoutEntryFloorMs);
}

std::optional<std::uint32_t> allowanceFromText(std::string_view text)
{
    const auto number = fieldNumber(text);
    if (!number)
        return std::nullopt;
    // Only an upper limit applies here, so 0 remains a valid allowance.
    return std::min(*number, maxNetworkAllowanceMs);
}

std::string networkPortNote(std::string_view devicePath)
{
    constexpr std::string_view noNineBit = " Nine-bit mode is not available on a network port.";
    if (!isNetworkPath(devicePath))
        return {};
    const auto address = parseNetworkAddress(devicePath);
    // The path counts as a network path but does not parse, as can happen while it is still being
    // typed.
    if (!address)
        return "A network port is written tcp://HOST:PORT or rfc2217://HOST:PORT.";
    if (address->protocol == NetworkProtocol::RawTcp)
        return "Raw TCP: no serial settings are sent to the device server; its own baud rate and framing apply, "
               "so set them there to match the controllers." + std::string(noNineBit);
    return "RFC 2217: the baud rate and framing are sent to the device server." + std::string(noNineBit);
}

std::string timeoutText(std::uint32_t timeoutMs)
{
    return std::to_string(timeoutMs);
}

// `root` only decides where to look; the returned paths leave it out, so ROOT/dev/ttyUSB0 is
// listed as "/dev/ttyUSB0". The folder names have no leading slash because an absolute right-hand
// side would replace `root`.
std::vector<std::string> serialDeviceCandidates(const std::filesystem::path& root)
{
    std::vector<std::string> devices;
    for (const auto& name : namesIn(root / "dev/serial/by-id", ""))
        devices.push_back("/dev/serial/by-id/" + name);
    for (std::string_view prefix : {"ttyUSB", "ttyACM", "ttyS"})
        for (const auto& name : namesIn(root / "dev", prefix))
            devices.push_back("/dev/" + name);
    // Added without looking at the disk, so the list is never empty.
    devices.emplace_back(simulatedDevicePath);
    return devices;
}

void SerialSettingsEdit::choosePort(std::size_t entry)
{
    const char port = portOfEntry(entry);
    // Picking the current port again must not cause a reopening. Once set, the flag stays: going
    // from '1' to '2' and back still counts as changed.
    if (port != settings_.port) {
        settings_.port = port;
        changed_ = true;
    }
}

void SerialSettingsEdit::chooseBaud(std::size_t entry)
{
    const std::uint32_t baud = baudOfEntry(entry);
    if (baud != settings_.baud) {
        settings_.baud = baud;
        changed_ = true;
    }
}

void SerialSettingsEdit::enterTimeout(std::string_view text)
{
    const auto timeout = timeoutFromText(text);
    // Text without a number leaves both the stored timeout and the flag untouched.
    if (timeout && *timeout != settings_.replyTimeoutMs) {
        settings_.replyTimeoutMs = *timeout;
        changed_ = true;
    }
}

void SerialSettingsEdit::enterNetworkAllowance(std::string_view text)
{
    PortMapping* mapping = settings_.mapping(settings_.port);
    const auto allowance = allowanceFromText(text);
    if (mapping && allowance && *allowance != mapping->networkAllowanceMs) {
        mapping->networkAllowanceMs = *allowance;
        changed_ = true;
    }
}

void SerialSettingsEdit::setDevicePath(std::string_view path)
{
    PortMapping* mapping = settings_.mapping(settings_.port);
    if (!mapping)
        return;
    // Trims before the comparison, so blanks typed around the stored path do not count as a
    // change. Only the view shrinks; the caller's text stays as it is.
    while (!path.empty() && isBlank(path.front()))
        path.remove_prefix(1);
    while (!path.empty() && isBlank(path.back()))
        path.remove_suffix(1);
    if (path != mapping->devicePath) {
        mapping->devicePath = std::string(path);
        changed_ = true;
    }
}

void SerialSettingsEdit::setDirection(DirectionControl direction)
{
    PortMapping* mapping = settings_.mapping(settings_.port);
    if (mapping && mapping->direction != direction) {
        mapping->direction = direction;
        changed_ = true;
    }
}

bool SerialSettingsEdit::close(ProtocolMode chosen)
{
    // Has to be compared before the assignment below, which would make both sides equal.
    const bool modeChanged = chosen != settings_.protocolMode;
    settings_.protocolMode = chosen;
    return changed_ || modeChanged;
}

}  // namespace kvx
