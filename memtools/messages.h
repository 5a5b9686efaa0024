// Texts the memory tools share.
#pragma once

#include <string_view>

namespace kvx {

// Block Read's length of 0, and a program file with nothing to send.
inline constexpr std::string_view lengthZeroText = "Length is zero";
inline constexpr std::string_view lengthZeroCaption = "Read";

}  // namespace kvx
