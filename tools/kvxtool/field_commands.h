// kvxtool's view of the bit-field editors: the control-word fields, the fault
// masks and (on SEK) the application settings as "NAME: CHOICE" lines, and
// changing them by name exactly as the editors do.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "setup/session.h"

namespace kvx {

struct ValveLibrary;

// A field as the editors show it: its name (an application setting's label
// with its colon) and the text of its current choice, both trimmed.
struct FieldRow {
    enum class Kind { ControlWord, FaultMask, Application };
    Kind kind;
    std::string name;
    std::string choice;
};
// Every control-word field, every named fault the masks decode, then on SEK
// every application setting.
std::vector<FieldRow> fieldRows(const ControllerSession& session, std::span<const ValueCell> values);

// One line per control-word field ("NAME: CHOICE"), per named fault that the
// masks decode ("NAME: CHOICE"), then on SEK per application setting ("LABEL
// CHOICE", the label with its colon); names and choices trimmed.
std::vector<std::string> fieldLines(const ControllerSession& session, std::span<const ValueCell> values);

struct FieldChange {
    std::string name;
    std::string choice;
};

// "NAME=CHOICE" into its two parts (blanks around each trimmed); false
// without an '=' or with an empty name.
bool parseFieldChange(const std::string& text, FieldChange& change);

// Sets each named field to its choice in `values`, changing only that field's
// bits. Names and choices match without regard to case; an application label
// matches with or without its colon. The first name that matches nothing,
// matches more than one field, or names a choice the field does not have (or
// "Reserved") stops with a message, and `values` is then as it was.
std::string applyFieldChanges(const ControllerSession& session, std::vector<ValueCell>& values,
                              const std::vector<FieldChange>& changes);

// The valve code library as the Valve Code dialog lists it (trailing blanks
// dropped), then the current code line for `currentCode`.
std::vector<std::string> valveLines(const ValveLibrary& library, const ControllerSession& session,
                                    unsigned currentCode);

}  // namespace kvx
