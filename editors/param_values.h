// A parameter's value as the editors show it and take it typed: the text of
// its value column, and the cell a typed text gives within its limits.
#pragma once

#include <string>
#include <string_view>

#include "setup/session.h"

namespace kvx {

// The value column of a parameter's cell: the station id parameter shows its
// character ("       %c     "), every other the cell formatted by its
// precision and kind (13 characters).
std::string paramValueText(const ControllerSession& session, int index, ValueCell cell);

// The cell a typed text gives: the station id parameter takes the first
// character, upper-cased ('A' for anything that is not a letter or digit);
// B, D and W with a negative precision read hexadecimal; every other kind reads
// a number (0 when the text holds none). Both are held within the parameter's
// limits and stored as its cell holds them (a float or an integer).
ValueCell typedParamValue(const ControllerSession& session, int index, std::string_view text);

// A cell as a number: its float for the float kinds, else its integer (D unsigned).
double paramCellNumber(const ControllerSession& session, int index, ValueCell cell);

}  // namespace kvx
