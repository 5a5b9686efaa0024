/*
 * Turns the text typed for a parameter into the cell that stores it, and a cell back into a plain
 * number. The parameter picks how its text is parsed; a parsed number is then held within the
 * limits as a float and stored as a float or a truncated integer.
 */
#include "editors/param_values.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "setup/values.h"

namespace kvx {

namespace {

bool hexKind(const ParamDescriptor& d)
{
    return (d.kind == 'B' || d.kind == 'D' || d.kind == 'W') && d.precision < 0;
}

}  // namespace

ValueCell typedParamValue(const ControllerSession& session, int index, std::string_view typed)
{
    const std::string text(typed);
    const ParamDescriptor& d = session.params[static_cast<std::size_t>(index)];
    if (index == session.stationIdParam) {
        // Leading blanks are skipped, so " b7" gives 'B'.
        const auto first = text.find_first_not_of(" \t");
        char c = first == std::string::npos ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[first])));
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = 'A';
        return ValueCell::fromInt(static_cast<unsigned char>(c));
    }
    if (hexKind(d)) {
        const double parsed = static_cast<double>(std::strtoll(text.c_str(), nullptr, 16));
        // Hex 1000001 is 16777217, which a float rounds to 16777216; both sides of the test are
        // rounded alike, so a value the limits leave alone keeps its last digit.
        const float clamped = clampToLimits(session, static_cast<float>(parsed), index);
        // Keep the exact integer when it is within the limits (a float has 24 bits).
        const double value = clamped == static_cast<float>(parsed) ? parsed : static_cast<double>(clamped);
        return ValueCell::fromInt(static_cast<std::int64_t>(std::trunc(value)));
    }
    const double parsed = std::strtod(text.c_str(), nullptr);
    // A text like "inf" or "nan" gives the minimum.
    const float clamped = std::isfinite(parsed) ? clampToLimits(session, static_cast<float>(parsed), index) : d.minimum;
    if (holdsFloat(session, index))
        return ValueCell::fromFloat(clamped);
    // Truncation goes toward zero: -2.7 is stored as -2.
    return ValueCell::fromInt(static_cast<std::int64_t>(std::trunc(static_cast<double>(clamped))));
}

double paramCellNumber(const ControllerSession& session, int index, ValueCell cell)
{
    if (holdsFloat(session, index))
        return cell.asFloat();
    if (session.params[static_cast<std::size_t>(index)].kind == 'D')
        return static_cast<double>(cell.bits);
    return cell.asInt();
}

}  // namespace kvx
