/*
 * Turns the text of one setup line into typed values, with small ASCII helpers beside the scanner.
 * The scanner walks through in_ with pos_, and its public reading methods return the scanner
 * itself, so a caller chains them in the order of the fields. Everything that yields a value
 * passes through convert(), which runs the conversion only while ok_ holds and counts the
 * successes. Once ok_ is false nothing sets it again, so later calls in the chain leave both pos_
 * and their targets alone. The number conversions share unsignedNumber(), and real() has its own
 * path through std::from_chars.
 */
#include "setup/setup_fields.h"

#include <sodium.h>

#include <cfloat>
#include <charconv>
#include <cmath>

namespace kvx::setupread {

namespace {

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Larger than either base in use, so the test "value < base" also ends a number at a character
    // that is no digit.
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
        // With no exponent, a non-zero digit before the point means too large; a number such as
        // 0.000...1 reaches the point with zeros only and counts as too small.
        if (c != '0')
            return HUGE_VAL;
    }
    return 0.0;
}

}  // namespace

void FieldText::wipe()
{
    // The whole buffer is zeroed, not just the first size characters, because a shorter text
    // assigned later leaves the tail of a longer one behind. sodium_memzero is used since a plain
    // memset may be optimised away.
    sodium_memzero(chars.data(), chars.size());
    size = 0;
}

bool isScanSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks, tabs and line ends removed at both ends.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isScanSpace(text.front()))
        text.remove_prefix(1);
    // Only the view shrinks: the result still points into the caller's characters and lives no
    // longer than they do.
    while (!text.empty() && isScanSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view withoutLineEnd(std::string_view text)
{
    // Takes off a whole run of CR and LF in either order, but keeps trailing blanks, unlike
    // trimmed().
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
    // Lower-case letters are refused, so a caller that takes both cases has to apply upperCased()
    // first.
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
    // std::clamp needs low <= high, and both bounds must fit in 32 bits or the cast would change
    // the clamped value.
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

template <class Conversion>
FieldScanner& FieldScanner::convert(Conversion conversion)
{
    // The order of the test matters: after a failure the conversion is not even called, so it can
    // neither move pos_ nor write its target.
    if (ok_ && conversion())
        ++converted_;
    else
        ok_ = false;
    return *this;
}

// A matched literal moves on by one character but is not counted, so converted() stands for values
// only.
FieldScanner& FieldScanner::literal(char c)
{
    if (ok_ && pos_ < in_.size() && in_[pos_] == c)
        ++pos_;
    else
        ok_ = false;
    return *this;
}

FieldScanner& FieldScanner::decimal(std::int32_t& out)
{
    return convert([&] {
        bool negative = false;
        std::uint64_t magnitude = 0;
        if (!unsignedNumber(10, negative, magnitude))
            return false;
        // The negative range reaches one further than the positive: "3000000000" gives 2147483647,
        // while "-3000000000" gives -2147483648.
        constexpr std::uint64_t limit = std::uint64_t{1} << 31;
        out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(std::min(magnitude, limit)))
                       : static_cast<std::int32_t>(std::min(magnitude, limit - 1));
        return true;
    });
}

FieldScanner& FieldScanner::hex(std::uint32_t& out) { return unsignedField(16, out); }

FieldScanner& FieldScanner::unsignedDecimal(std::uint32_t& out) { return unsignedField(10, out); }

FieldScanner& FieldScanner::unsignedShort(std::uint16_t& out)
{
    std::uint32_t value = 0;
    // The count tells whether the field was read; without this check a failed read would overwrite
    // out with 0. On success the low 16 bits are kept, so "65537" gives 1.
    const int before = converted_;
    unsignedField(10, value);
    if (converted_ > before)
        out = static_cast<std::uint16_t>(value);
    return *this;
}

FieldScanner& FieldScanner::real(float& out)
{
    return convert([&] { return realNumber(out); });
}

FieldScanner& FieldScanner::character(char& out)
{
    return convert([&] {
        if (pos_ >= in_.size())
            return false;
        out = in_[pos_++];
        return true;
    });
}

FieldScanner& FieldScanner::text(FieldText& out) { return textUntil(out, ";"); }

FieldScanner& FieldScanner::lineText(FieldText& out) { return textUntil(out, ";\n\r"); }

FieldScanner& FieldScanner::unsignedField(int base, std::uint32_t& out)
{
    return convert([&] {
        bool negative = false;
        std::uint64_t magnitude = 0;
        if (!unsignedNumber(base, negative, magnitude))
            return false;
        // A minus sign wraps round as in strtoul, so "-1" gives 0xFFFFFFFF; of larger values the
        // low 32 bits remain.
        out = static_cast<std::uint32_t>(negative ? (~magnitude + 1) : magnitude);
        return true;
    });
}

FieldScanner& FieldScanner::textUntil(FieldText& out, std::string_view stops)
{
    return convert([&] {
        // With no stop character ahead, find_first_of gives npos and min turns that into the end
        // of the line.
        const std::size_t end = std::min(in_.find_first_of(stops, pos_), in_.size());
        // An empty field is a failure, as with scanf's %[, so two separators in a row end the
        // reading of the line.
        if (end == pos_)
            return false;
        out.assign(in_.substr(pos_, end - pos_));
        // The stop character itself stays unread, for a literal() call to match.
        pos_ = end;
        return true;
    });
}

void FieldScanner::skipSpace()
{
    while (pos_ < in_.size() && isScanSpace(in_[pos_]))
        ++pos_;
}

bool FieldScanner::sign(bool& negative)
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
bool FieldScanner::unsignedNumber(int base, bool& negative, std::uint64_t& magnitude)
{
    skipSpace();
    sign(negative);
    // The prefix is skipped only when a hex digit follows; otherwise "0x" reads as the number 0
    // and the scan stops at the x.
    if (base == 16 && pos_ + 2 < in_.size() && in_[pos_] == '0' && (in_[pos_ + 1] == 'x' || in_[pos_ + 1] == 'X') &&
        digitValue(in_[pos_ + 2]) < 16)
        pos_ += 2;
    const std::size_t start = pos_;
    magnitude = 0;
    bool saturated = false;
    while (pos_ < in_.size() && digitValue(in_[pos_]) < base) {
        const auto digit = static_cast<std::uint64_t>(digitValue(in_[pos_]));
        // Tests for overflow before multiplying, since the product itself would wrap unnoticed.
        // Digits after an overflow are still consumed, so pos_ ends behind the whole number.
        if (magnitude > (UINT64_MAX - digit) / static_cast<std::uint64_t>(base))
            saturated = true;
        else
            magnitude = magnitude * static_cast<std::uint64_t>(base) + digit;
        ++pos_;
    }
    if (saturated) {
        magnitude = UINT64_MAX;
        // Without this, unsignedField() would negate the saturated magnitude and turn it into 1.
        negative = false;
    }
    return pos_ > start;
}

// Decimal and hexadecimal ("0x") floating text, "inf" and "nan", in the
// C locale whatever the program's locale.
bool FieldScanner::realNumber(float& out)
{
    skipSpace();
    bool negative = false;
    sign(negative);
    const char* first = in_.data() + pos_;
    const char* last = in_.data() + in_.size();
    // The sign is already taken, and from_chars would accept a minus of its own, so "--5" has to
    // be refused here.
    if (first == last || *first == '-' || *first == '+')
        return false;
    const bool hexForm = last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
                         (digitValue(first[2]) < 16 || (first[2] == '.' && last - first > 3 && digitValue(first[3]) < 16));
    // from_chars does not take the "0x" prefix in its hex format, so it is stepped over first.
    if (hexForm)
        first += 2;
    double value = 0;
    const auto result =
        std::from_chars(first, last, value, hexForm ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return false;
    // from_chars leaves value unchanged in this case but still sets ptr behind the number, so the
    // result is worked out from the matched text.
    if (result.ec == std::errc::result_out_of_range)
        value = outOfRangeValue({first, static_cast<std::size_t>(result.ptr - first)}, hexForm);
    pos_ = static_cast<std::size_t>(result.ptr - in_.data());
    // Narrowed by hand because converting a double outside the float range is undefined; "1e39"
    // becomes infinity. A NaN fails both comparisons and goes through the cast.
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

}  // namespace kvx::setupread
