/*
 * Finds the latency timer behind a serial device and words the advice for lowering it.
 * findLatencyTimer reduces the device path to a tty name, follows that tty's device link in sysfs,
 * then climbs parent directories until one holds a latency_timer file. Filesystem errors end in an
 * empty result rather than an exception.
 */
#include "link/usb_latency.h"

#include <array>
#include <charconv>
#include <fstream>
#include <system_error>

namespace kvx {

namespace {

// From the tty's device up through the USB serial port to the interface; a
// device that is not USB never gets that far.
constexpr int levelsToSearch = 4;
constexpr unsigned lowestLatencyMs = 1;

std::optional<unsigned> readTimer(const std::filesystem::path& file)
{
    // The file holds text such as "16" and a newline. Parsing stops at the first non-digit, so the
    // newline does no harm, while an unreadable or empty file leaves length 0 and fails below.
    std::ifstream in(file, std::ios::binary);
    std::array<char, 16> text{};
    in.read(text.data(), text.size());
    const auto length = static_cast<std::size_t>(in.gcount());
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

bool isUsbInterface(const std::filesystem::path& directory)
{
    std::error_code ignored;
    return std::filesystem::exists(directory / "bInterfaceNumber", ignored);
}

// "ttyUSB0" for /dev/ttyUSB0 and for a by-id link to it.
std::string ttyName(const std::string& devicePath)
{
    std::error_code error;
    // Following links turns a by-id path into the real tty node, whose name is the one sysfs uses.
    // If that fails, the name comes from the path as given.
    const auto resolved = std::filesystem::weakly_canonical(devicePath, error);
    return (error ? std::filesystem::path(devicePath) : resolved).filename().string();
}

}  // namespace

std::optional<LatencyTimer> findLatencyTimer(const std::filesystem::path& sysfsRoot, const std::string& devicePath)
{
    const std::string name = ttyName(devicePath);
    // These names would lead to the tty directory itself or its parent instead of one tty's entry.
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const auto deviceLink = sysfsRoot / "class" / "tty" / name / "device";
    std::error_code error;
    auto directory = std::filesystem::canonical(deviceLink, error);
    if (error)
        return std::nullopt;
    for (int level = 0; level < levelsToSearch; ++level) {
        const auto file = directory / "latency_timer";
        if (std::filesystem::exists(file, error)) {
            const auto value = readTimer(file);
            if (!value)
                return std::nullopt;
            // The path through the tty's link reads better in a command than the resolved one.
            return LatencyTimer{level == 0 ? deviceLink / "latency_timer" : file, *value};
        }
        // Tested after the file lookup, so a timer on the interface itself is still found.
        // Climbing past the interface would leave this serial function for the whole USB device.
        if (isUsbInterface(directory) || !directory.has_parent_path() || directory == directory.parent_path())
            break;
        directory = directory.parent_path();
    }
    return std::nullopt;
}

std::string latencyAdvice(const std::string& devicePath, const LatencyTimer& timer)
{
    if (timer.milliseconds <= lowestLatencyMs)
        return {};
    return "The USB adapter behind " + devicePath + " holds received bytes back for " +
           std::to_string(timer.milliseconds) +
           " ms (its latency timer), which slows every request. To set it to 1 ms until the adapter is "
           "plugged in again:\n    echo 1 | sudo tee " + timer.file.string();
}

}  // namespace kvx
