// The values file of `kvxtool table --load`: any text is taken or refused
// with a reason, never both; every value taken is finite, and the values
// written back one a line read back the same.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/kvxtool/table_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using kvx::kvxtool::parseTableFile;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kvx::kvxtool::TableFile file = parseTableFile(text, "values.txt");
    if (!file.error.empty() && !file.values.empty())
        std::abort();
    std::string written;
    for (const double value : file.values) {
        if (!std::isfinite(value))
            std::abort();
        char number[64];
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        written.append(number, end).append("\n");
    }
    const kvx::kvxtool::TableFile again = parseTableFile(written, "again.txt");
    if (!again.error.empty() || again.values != file.values)
        std::abort();
    return 0;
}
