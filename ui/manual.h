// The user manual in the desktop's browser, at a section when one is named.
#pragma once

#include <string_view>

namespace kvx {

class Host;

// Opens the manual installed with the program (or the source tree's, when run
// from its build tree); says so in a box captioned "Help" when it cannot.
void openManual(Host& host, std::string_view anchor = {});

}  // namespace kvx
