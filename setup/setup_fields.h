// Inside the setup reader: the text fields of a line and the scanner that
// reads a line's fields as the setup file's formats describe them. Shared by
// the reader's files for each kind of line; not for use outside setup/.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "setup/setup_scrambling.h"

namespace kvx::setupread {

inline constexpr std::size_t pieceCapacity = setupLineLength + 1;  // a piece and its terminator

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
    void wipe();
};

bool isScanSpace(char c);
// Blanks, tabs and line ends removed at both ends.
std::string_view trimmed(std::string_view text);
std::string_view withoutLineEnd(std::string_view text);
char upperCased(char c);
bool isAsciiLetter(char c);
bool isStationId(char c);
// The first character of the trimmed text, upper-cased; NUL for a blank text.
char firstLetter(std::string_view text);
std::int32_t clampedInt(std::int64_t value, std::int64_t low, std::int64_t high);

// Reads the fields of one line as the C library's scanf reads them with the
// setup file's formats: numbers skip leading white space, %c and %[ do not, a
// literal must match, and the first failure ends the line. A target is
// written only when its conversion succeeds; converted() counts them.
class FieldScanner {
public:
    explicit FieldScanner(std::string_view input) : in_(input) {}

    FieldScanner& literal(char c);
    // %d, saturated to 32 bits.
    FieldScanner& decimal(std::int32_t& out);
    // %x and %lx (the low 32 bits), %u.
    FieldScanner& hex(std::uint32_t& out);
    FieldScanner& unsignedDecimal(std::uint32_t& out);
    // %hu
    FieldScanner& unsignedShort(std::uint16_t& out);
    // %f
    FieldScanner& real(float& out);
    // %c
    FieldScanner& character(char& out);
    // %[^;]
    FieldScanner& text(FieldText& out);
    // %[^;\n\r]
    FieldScanner& lineText(FieldText& out);

    int converted() const { return converted_; }

private:
    template <class Conversion>
    FieldScanner& convert(Conversion conversion);
    FieldScanner& unsignedField(int base, std::uint32_t& out);
    FieldScanner& textUntil(FieldText& out, std::string_view stops);
    void skipSpace();
    bool sign(bool& negative);
    bool unsignedNumber(int base, bool& negative, std::uint64_t& magnitude);
    bool realNumber(float& out);

    std::string_view in_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    int converted_ = 0;
};

}  // namespace kvx::setupread
