// Reads arbitrary bytes as a window layout file and applies the skip rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/layout_file.h"

namespace {

const std::filesystem::path& layoutFile()
{
    static const std::filesystem::path file = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvx-fuzz-layout-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern) / "fuzz.lay";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(layoutFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto entries = kvx::readLayoutFile(layoutFile());
    kvx::LayoutPermissions all{true, true, true, true, true, true};
    const auto applied = kvx::entriesToApply(entries, all);
    if (applied.size() > entries.size())
        std::abort();
    return 0;
}
