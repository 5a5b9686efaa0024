// kvxtool's machine-readable output: one JSON document per command with the
// facts its text shows, numbers as numbers and value texts beside them.
#pragma once

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "link/session_identity.h"
#include "setup/session.h"

namespace kvx::kvxtool {

// Objects keep their members in the order they are given.
using Json = nlohmann::ordered_json;

// Takes --json out of the command's words; true when it was there.
bool takeJsonFlag(std::vector<std::string>& command);

// Prints the document, indented, and a line end.
void printJson(std::ostream& out, const Json& document);

// station, type, typeLetter, typeCode, es, version, versionNumber, date,
// description (texts without their padding).
Json identityJson(const DeviceIdentity& identity);

// A value cell as a number: the float of the floating kinds, the integer of
// the others (the byte of a byte kind, the word of a word kind).
Json cellNumber(const ControllerSession& session, int index, ValueCell cell);

}  // namespace kvx::kvxtool
