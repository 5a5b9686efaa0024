// Reads arbitrary bytes as PELORIN.INI, writes the result back and reads that
// again: no input may crash the reader or the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "services/configuration.h"

namespace {

const std::filesystem::path& workDirectory()
{
    static const std::filesystem::path directory = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvx-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& directory = workDirectory();
    {
        std::ofstream file(directory / kvx::configurationFileName, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    kvx::HostSettings settings;
    settings.workingDirectory = directory;
    kvx::SessionIdentity identity;
    kvx::readConfiguration(settings, identity);
    identity.esNumber = identity.esNumber ? identity.esNumber : 1;
    kvx::writeConfiguration(settings, identity, settings.placement);
    kvx::HostSettings again;
    again.workingDirectory = directory;
    kvx::readConfiguration(again, identity);
    return 0;
}
