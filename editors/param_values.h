// A parameter's value as the editors take it typed: the cell a typed text
// gives within its limits (setup/values.h gives the text of its value column).
#pragma once

#include <string>
#include <string_view>

#include "setup/session.h"
#include "setup/values.h"  // paramValueText

namespace kvx {

// The cell a typed text gives: the station id parameter takes the first
// character, upper-cased ('A' for anything that is not a letter or digit);
// B, D and W with a negative precision read hexadecimal; every other kind reads
// a number (0 when the text holds none). Both are held within the parameter's
// limits and stored as its cell holds them (a float or an integer).
ValueCell typedParamValue(const ControllerSession& session, int index, std::string_view text);

// A cell as a number: its float for the float kinds, else its integer (D unsigned).
double paramCellNumber(const ControllerSession& session, int index, ValueCell cell);

}  // namespace kvx
