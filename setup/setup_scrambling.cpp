/*
 * Converts plain setup text to the scrambled form and supplies the steps that undo and verify it.
 * The writer refuses lines that would not read back, lowers each character by the offset while
 * summing the plain values, and ends with a check line built from that sum. For reading, lines go
 * through unscrambleLine with one running sum starting at 0, whose checkCharacter is to equal
 * expectedCheckValue of the unscrambled check line.
 */
#include "setup/setup_scrambling.h"

#include "setup/text_file.h"

namespace kvx {

namespace {

constexpr char checkLineKind = 'X';

char scrambled(char c)
{
    return static_cast<char>(static_cast<std::uint8_t>(c) - setupScrambleOffset);
}

// Why a plain line cannot be scrambled so that it reads back the same, or empty.
std::string lineRefusal(std::string_view content)
{
    if (content.size() > setupLineLength)
        return "longer than " + std::to_string(setupLineLength) + " characters";
    for (std::size_t i = 0; i < content.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(content[i]);
        if (byte < 0x20 || byte > 0x7E) {
            static const char digits[] = "0123456789ABCDEF";
            const char hex[] = {'0', 'x', digits[byte >> 4], digits[byte & 0xF], '\0'};
            return "character " + std::string(hex) + " at column " + std::to_string(i + 1) +
                   " is not printable ASCII";
        }
    }
    return {};
}

}  // namespace

void unscrambleLine(char* line, std::size_t length, std::uint8_t& runningSum)
{
    std::size_t count = 0;
    // The signed comparison stops at line ends (0x0A, 0x0D) and at bytes from 0x80 up, which count
    // as negative; the rest of the line stays as it was.
    while (count < length && static_cast<signed char>(line[count]) >= static_cast<signed char>(setupScrambleOffset)) {
        line[count] = static_cast<char>(static_cast<std::uint8_t>(line[count]) + setupScrambleOffset);
        ++count;
    }
    if (count > 0 && line[0] == checkLineKind)
        return;
    for (std::size_t i = 0; i < count; ++i)
        runningSum = static_cast<std::uint8_t>(runningSum + static_cast<std::uint8_t>(line[i]));
}

std::uint8_t expectedCheckValue(std::string_view checkLine)
{
    // Without a third character, 0 - 0x10 wraps to 0xF0, outside the 0x40..0x7F that
    // checkCharacter gives.
    const auto third = checkLine.size() > 2 ? static_cast<std::uint8_t>(checkLine[2]) : std::uint8_t{0};
    return static_cast<std::uint8_t>(third - setupScrambleOffset);
}

std::string scrambleSetupText(std::string_view plainText, std::string* error)
{
    std::string out;
    out.reserve(plainText.size() + 8);
    std::uint8_t sum = 0;
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < plainText.size();) {
        ++lineNumber;
        const std::string_view whole = nextLine(plainText, at);
        const std::string_view lineEnd = lineEndOf(whole);
        const std::string_view line = whole.substr(0, whole.size() - lineEnd.size());
        const std::string refusal = lineRefusal(line);
        if (!refusal.empty()) {
            if (error)
                *error = "line " + std::to_string(lineNumber) + ": " + refusal;
            return {};
        }
        if (!line.empty() && line.front() == checkLineKind)
            continue;  // a stale check line; the new one goes last
        for (const char c : line) {
            sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
            out += scrambled(c);
        }
        out += lineEnd;
    }
    // Without this the check line would run on from an unterminated last line.
    if (!out.empty() && lineEndOf(out).empty())
        out += '\n';
    // The offset is added because scrambled and expectedCheckValue each take it off once: for the
    // text "A" the check character 0x41 is raised to 0x51, stored as 0x41, unscrambled to 0x51 and
    // reduced to 0x41.
    const char check = static_cast<char>(checkCharacter(sum) + setupScrambleOffset);
    out += scrambled(checkLineKind);
    out += scrambled(';');
    out += scrambled(check);
    out += '\n';
    if (error)
        error->clear();
    return out;
}

}  // namespace kvx
