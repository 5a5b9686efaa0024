// Block Write's value as typed: any text in any of the three forms is taken
// without fault, and every value the edit shows, at every size, is taken back
// as it was (a negative double word included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "memtools/block_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const kvx::BlockValueFormat format :
         {kvx::BlockValueFormat::Hex, kvx::BlockValueFormat::Dec, kvx::BlockValueFormat::Bin}) {
        const std::uint32_t value = kvx::parseBlockValue(text, format);
        for (const int bytes : {1, 2, 4}) {
            const std::uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
            if (kvx::parseBlockValue(kvx::formatBlockValue(value, bytes, format), format) != (value & mask))
                std::abort();
        }
    }
    return 0;
}
