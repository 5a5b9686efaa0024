// Starting the desktop's own programs: they are taken from where programs are
// installed (beside kvxh, then the system's folders), never from the working
// directory, and get their arguments as a list, never through a shell.
#pragma once

#include <QString>

#include <string>

namespace kvx {

class Host;

// The full path of an installed program, or empty.
QString installedProgram(const QString& name);

// Starts `configured` (when not empty) or the first installed desktop
// calculator; says so in a box (caption "Calc") when there is none.
void startCalculator(const std::string& configured, Host& host);

}  // namespace kvx
