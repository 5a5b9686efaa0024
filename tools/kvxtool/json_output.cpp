/*
 * Shapes kvxtool's JSON: it takes the flag from the command's words, builds the values and prints
 * the document. A command calls takeJsonFlag before it counts its words, builds a document, with
 * identityJson and cellNumber where it needs them, and hands it to printJson. No state is kept
 * between calls.
 */
#include "tools/kvxtool/json_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "link/controller_types.h"
#include "link/identify.h"
#include "setup/setup_fields.h"
#include "setup/values.h"

namespace kvx::kvxtool {

using setupread::trimmed;

// The search starts after the command's name, and at the beginning for an empty list, where
// begin() + 1 would be invalid. Only the first --json is removed, so a second one stays for the
// command's own checks.
bool takeJsonFlag(std::vector<std::string>& command)
{
    const auto found = std::find(command.begin() + (command.empty() ? 0 : 1), command.end(), "--json");
    if (found == command.end())
        return false;
    command.erase(found);
    return true;
}

void printJson(std::ostream& out, const Json& document)
{
    // Texts from controllers and files may hold bytes that are no UTF-8.
    out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

Json identityJson(const DeviceIdentity& identity)
{
    return {
        {"station", std::string(1, identity.stationId)},
        {"type", typeName(identity.typeCode)},
        {"typeLetter", identity.typeLetter == '\0' ? std::string() : std::string(1, identity.typeLetter)},
        {"typeCode", identity.typeCode},
        {"es", identity.esNumber},
        {"version", std::string(trimmed(identity.version))},
        {"versionNumber", versionNumber(identity.version)},
        {"date", std::string(trimmed(identity.date))},
        {"description", std::string(trimmed(identity.description))},
    };
}

namespace {

// A float as the double of its shortest decimal form: 1.8f prints as 1.8,
// not as the 1.7999999523162842 its widened bits would give.
double shortestDouble(float value)
{
    // Infinity and NaN have no decimal digits to shorten. They pass through as they are, and the
    // JSON library prints them as null.
    if (!std::isfinite(value))
        return static_cast<double>(value);
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double widened = 0.0;
    // Reads exactly up to `end`, so the text needs no closing zero.
    std::from_chars(text, end, widened);
    return widened;
}

}  // namespace

// Floating kinds are settled first, and the rest go by the kind letter. A 'C' byte of 0xFE gives
// -2, while in the default case it gives 254. A 'W' cell of 0x00120034 gives 0x34, which is 52,
// without its high half.
Json cellNumber(const ControllerSession& session, int index, ValueCell cell)
{
    if (holdsFloat(session, index))
        return shortestDouble(cell.asFloat());
    switch (session.params[static_cast<std::size_t>(index)].kind) {
    case 'C': return static_cast<std::int8_t>(cell.byte(0));
    case 'D': return cell.bits;
    case 'W': return cell.bits & 0xFFFFu;
    default: return cell.byte(0);
    }
}

}  // namespace kvx::kvxtool
