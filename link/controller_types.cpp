/*
 * Maps controller type codes to three-letter names and back through one table, where a name's
 * position is its code.
 */
#include "link/controller_types.h"

#include <array>

namespace kvx {

namespace {
// Order must match the typeCode constants: "SEJ" at index 5 is typeCodeSej.
constexpr std::array<std::string_view, typeCodeCount> names = {
    "   ", "TOV", "SEK", "LUF", "HOY", "SEJ", "WEM", "YAT", "SEF", "SZZ", "BIR", "QOR",
};
}

std::string typeName(std::uint8_t code)
{
    return std::string(code < names.size() ? names[code] : names[typeCodeTov]);
}

int findTypeCode(std::string_view name)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

std::uint8_t typeCode(std::string_view name, ProtocolMode mode)
{
    const int found = findTypeCode(name);
    // Three blanks count as found and give 0, not the default.
    if (found >= 0)
        return static_cast<std::uint8_t>(found);
    return mode == ProtocolMode::NineBit ? typeCodeBir : typeCodeTov;
}

}  // namespace kvx
