// kvxtool check-setup: reads a setup file with the program's own reader and
// reports what the program makes of it: counts of what was read, every line
// that was ignored or cut, with its line number and why, and a warning for
// control-word fields whose bits overlap.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kvx {

// Arguments after the command name: FILE [--type NAME]. The controller type
// and letter come from the file's name ("SEKB2044v205.ini": SEK, letter B) or
// from --type (the letter then from the name's fourth character, else 'A');
// ".set" files are read as scrambled, all others as plain. Returns 0 when the
// file was read (notes or not), 1 when the read failed, 2 on a usage error.
int runCheckSetup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kvx
