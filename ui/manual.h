// The user manual in the desktop's browser, at a section when one is named.
#pragma once

#include <string_view>

namespace kvx {

class Host;

// The sections of the manual the program opens directly.
namespace manual {
inline constexpr std::string_view contents = "contents";
inline constexpr std::string_view usingKvxh = "using";
inline constexpr std::string_view serialSettings = "serial";
inline constexpr std::string_view activeList = "active-list";
inline constexpr std::string_view sections[] = {contents, usingKvxh, serialSettings, activeList};
}  // namespace manual

// Opens the manual installed with the program (or the source tree's, when run
// from its build tree); says so in a box captioned "Help" when it cannot.
void openManual(Host& host, std::string_view anchor = {});

}  // namespace kvx
