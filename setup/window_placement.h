// Where the main window stands, as PELORIN.INI and setup files keep it.
#pragma once

#include <cstdint>

namespace kvx {

struct WindowPlacement {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t showState = 0;  // 3 means maximised
};

}  // namespace kvx
