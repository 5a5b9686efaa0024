// Reads arbitrary bytes as a window layout file and applies the skip rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "shell/layout_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto entries = kvx::readLayoutFile(kvx::fuzz::writeInput("fuzz.lay", data, size));
    kvx::LayoutPermissions all{true, true, true, true, true, true};
    const auto applied = kvx::entriesToApply(entries, all);
    if (applied.size() > entries.size())
        std::abort();
    return 0;
}
