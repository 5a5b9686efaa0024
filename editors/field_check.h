// The Load check lines of the editors: the bit-field editors list a differing
// control word, fault mask or application word by the fields whose choice
// differs ("Mode: loaded Flow, read back Pressure"), every other differing
// value as the parameter editor shows it (setup/read_back.h).
#pragma once

#include <string>
#include <vector>

namespace kvx {

struct ControllerSession;
struct ReadBackResult;

// Which words are listed by field.
struct CheckFields {
    bool controlWords = false;
    bool faultMasks = false;
    bool application = false;  // the first three words of a SEK
};

// One line per field, decoded fault or application setting whose choice
// differs between what was loaded and what was read back, then one line per
// other differing value, in the order loaded.
std::vector<std::string> loadCheckLines(const ControllerSession& session, const ReadBackResult& result,
                                        CheckFields fields = {});

}  // namespace kvx
