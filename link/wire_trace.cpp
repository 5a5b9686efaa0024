/*
 * Turns link traffic into text lines. Both writer methods take the current time, format through
 * wireTraceLine and call the sink before returning, so a slow sink delays the caller and the time
 * shown is that of the call. The sink gets a view of a string that dies afterwards, so it must
 * copy whatever it keeps.
 */
#include "link/wire_trace.h"

#include <ctime>

#include <array>
#include <cstdio>

namespace kvx {

namespace {

std::string timestamp(std::chrono::system_clock::time_point when)
{
    // Rounding down, not towards zero, keeps the microseconds within 0 to 999999 even for times
    // before 1970.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(when);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(when - seconds).count();
    const std::time_t time = std::chrono::system_clock::to_time_t(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    std::array<char, 40> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local);
    // Appends at the end of the date text, padded to six digits: 1234 microseconds become
    // ".001234".
    std::snprintf(text.data() + length, text.size() - length, ".%06ld", static_cast<long>(micros));
    return text.data();
}

// A station byte that is not printable shows as '?', never as a control character.
char printableStation(char station)
{
    // Bytes from 0x80 up fail one of the two tests whether char is signed or not. A space is
    // replaced too, since spaces separate the fields.
    return station > ' ' && station < 0x7F ? station : '?';
}

}  // namespace

std::string wireTraceLine(std::chrono::system_clock::time_point when, char station, WireDirection direction,
                          std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string line = timestamp(when);
    line += ' ';
    line += printableStation(station);
    line += ' ';
    line += static_cast<char>(direction);
    // Each byte adds three characters, a space and two digits: 0x7F becomes " 7F".
    line.reserve(line.size() + 3 * bytes.size());
    for (const std::uint8_t byte : bytes) {
        line += ' ';
        line += digits[byte >> 4];
        line += digits[byte & 0x0F];
    }
    return line;
}

void WireTraceWriter::frameSent(char station, std::span<const std::uint8_t> frame)
{
    sink_(wireTraceLine(std::chrono::system_clock::now(), station, WireDirection::Sent, frame));
}

void WireTraceWriter::answerReceived(char station, std::span<const std::uint8_t> bytes, LinkError result)
{
    std::string line = wireTraceLine(std::chrono::system_clock::now(), station, WireDirection::Received, bytes);
    if (const std::string why = linkErrorText(result); result != LinkError::None && !why.empty())
        line += "  " + why;
    sink_(line);
}

}  // namespace kvx
