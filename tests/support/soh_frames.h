// Requests as the host frames them in SOH mode, for tests that compare bytes
// on the simulated wire: the check byte added, every 0x01 after the first doubled.
#pragma once

#include <cstdint>
#include <vector>

namespace kvx::test {

inline std::vector<std::uint8_t> sohFrame(std::vector<std::uint8_t> request)
{
    std::uint8_t check = 0;
    for (auto b : request)
        check ^= b;
    request.push_back(check);
    std::vector<std::uint8_t> frame{request[0]};
    for (std::size_t i = 1; i < request.size(); ++i) {
        frame.push_back(request[i]);
        if (request[i] == 0x01)
            frame.push_back(0x01);
    }
    return frame;
}

// The '4' read of `count` bytes from a 16-bit address.
inline std::vector<std::uint8_t> sohRead(char station, std::uint16_t address, std::uint8_t count)
{
    return sohFrame({0x01, static_cast<std::uint8_t>(station), '4', static_cast<std::uint8_t>(address),
                     static_cast<std::uint8_t>(address >> 8), count});
}

}  // namespace kvx::test
