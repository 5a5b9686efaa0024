// The rules of the serial settings dialog without a window: what each list
// entry stands for, how a typed timeout is read, which serial devices exist,
// and the settings as the dialog edits them, with their changed flag.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/network_address.h"
#include "link/protocol_mode.h"
#include "link/serial_settings.h"

namespace kvx {

// Entry i stands for the port character '0' + i.
inline constexpr std::array<std::string_view, 9> serialPortEntries{
    "None", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
inline constexpr std::array<std::string_view, 4> serialBaudEntries{" 9600", "19200", "38400", "57600"};

// The lowest reply timeout the timeout field accepts (the platform rule this
// build follows); opening the port later raises anything below 60 to 60.
inline constexpr std::uint32_t timeoutEntryFloorMs = 20;
// How many characters of the timeout field are read.
inline constexpr std::size_t timeoutEntryLength = 11;
// The device path that selects the simulated line.
inline constexpr std::string_view simulatedDevicePath = "sim";

// The port entry that shows a port character: '1'..'8' give 1..8, anything else 0 ("None").
std::size_t portEntryOf(char port);
// The port character of entry `entry`: '0' + entry; '0' for an entry past the list.
char portOfEntry(std::size_t entry);

// The leading unsigned number of a text (leading blanks skipped), 0 when none.
std::uint32_t baudFromText(std::string_view text);
// The baud rate of entry `entry`; an entry past the list counts as the last.
std::uint32_t baudOfEntry(std::size_t entry);
// The entry whose number equals `baud`, else the last entry.
std::size_t baudEntryOf(std::uint32_t baud);

// Reads the first 11 characters of the timeout field as an unsigned number
// (leading blanks and a '+' allowed; too large a number saturates) and raises
// it to the floor. Nothing when the text holds no number.
std::optional<std::uint32_t> timeoutFromText(std::string_view text);
std::string timeoutText(std::uint32_t timeoutMs);

// Reads the network allowance field as the timeout field is read, capped at
// maxNetworkAllowanceMs. Nothing when the text holds no number.
std::optional<std::uint32_t> allowanceFromText(std::string_view text);

// What the dialog says of a device path that names a network port: which
// settings reach the device server. Empty for any other path.
std::string networkPortNote(std::string_view devicePath);

// The serial devices present under `root` (normally "/"), named as the
// program opens them: /dev/serial/by-id/*, then /dev/ttyUSB*, /dev/ttyACM*,
// /dev/ttyS* (numbers in numeric order), then "sim". Unreadable or missing
// folders are left out.
std::vector<std::string> serialDeviceCandidates(const std::filesystem::path& root = "/");

// The serial settings while the dialog is open: every choice is stored at once
// and sets the changed flag when it differs from the stored value.
class SerialSettingsEdit {
public:
    explicit SerialSettingsEdit(SerialSettings& settings) : settings_(settings) {}

    void choosePort(std::size_t entry);
    void chooseBaud(std::size_t entry);
    // The timeout field lost the focus with `text` in it; the field then shows
    // timeoutText(settings().replyTimeoutMs).
    void enterTimeout(std::string_view text);
    // The network allowance field lost the focus; it then shows the chosen
    // port's allowance again. Nothing while the port is '0'.
    void enterNetworkAllowance(std::string_view text);
    // The device path and direction control of the chosen port; nothing while
    // the port is '0'. Blanks around a path are dropped.
    void setDevicePath(std::string_view path);
    void setDirection(DirectionControl direction);

    // Closing: the protocol mode becomes `chosen`. True when the port has to be
    // reopened (something changed, the protocol mode included).
    bool close(ProtocolMode chosen);

    bool changed() const { return changed_; }
    const SerialSettings& settings() const { return settings_; }

private:
    SerialSettings& settings_;
    bool changed_ = false;
};

}  // namespace kvx
