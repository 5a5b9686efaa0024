// Reads arbitrary bytes as PELORIN.INI, writes the result back and reads that
// again: no input may crash the reader or the writer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "services/configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& directory = kvx::fuzz::workDirectory();
    kvx::fuzz::writeInput(std::string(kvx::configurationFileName), data, size);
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
