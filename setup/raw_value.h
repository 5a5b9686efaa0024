// Raw bytes of one value as they lie in controller memory.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kvx {

// `size` is the value's size (up to 8 for a mask kind).
struct RawValue {
    std::array<std::uint8_t, 8> bytes{};
    std::size_t size = 0;
    std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
    bool operator==(const RawValue& other) const
    {
        return size == other.size && std::equal(bytes.begin(), bytes.begin() + static_cast<long>(size),
                                                other.bytes.begin());
    }
};

}  // namespace kvx
