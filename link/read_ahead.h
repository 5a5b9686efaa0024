// Bytes a device has read ahead of its caller, handed on one at a time; the
// device fills it when it runs dry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/serial_device.h"

namespace kvx {

template <std::size_t Capacity>
class ReadAhead {
public:
    bool empty() const { return begin_ == end_; }
    std::size_t size() const { return end_ - begin_; }
    void clear() { begin_ = end_ = 0; }
    // Where more bytes go: after those held, from the start when none are.
    std::span<std::uint8_t> room()
    {
        if (empty())
            clear();
        return std::span(bytes_).subspan(end_);
    }
    void added(std::size_t count) { end_ += count; }

    // The next byte; when none is held, `fill` (returning a ReadStatus) must
    // add some, or say why it could not.
    template <typename Fill>
    ReadStatus next(std::uint8_t& byte, Fill&& fill)
    {
        if (empty()) {
            const ReadStatus filled = fill();
            if (filled != ReadStatus::Byte)
                return filled;
        }
        byte = bytes_[begin_++];
        return ReadStatus::Byte;
    }

private:
    std::array<std::uint8_t, Capacity> bytes_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace kvx
