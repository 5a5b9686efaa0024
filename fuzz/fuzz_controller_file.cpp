// Reads arbitrary bytes as a controller file for a few controller variants,
// writes what was read and reads that back: no input may crash the reader or
// the writer, and a file the program wrote must always read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editors/controller_file.h"
#include "link/host.h"
#include "setup/session.h"

namespace {

class AgreeingHost final : public kvx::Host {
public:
    kvx::Answer ask(std::string_view, std::string_view, kvx::Buttons, kvx::Icon, kvx::Modality) override
    {
        return kvx::Answer::Ok;
    }
    void beep() override {}
    void waitCursor(bool) override {}
    void processEvents() override {}
    std::optional<std::string> chooseOpenFile(std::string_view, std::string_view, std::string_view) override { return {}; }
};

const std::filesystem::path& workDirectory()
{
    static const std::filesystem::path directory = [] {
        const auto base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                              : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kvx-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return directory;
}

// 140 parameters of every kind, a station id, both tables and a stored table.
kvx::ControllerSession& session()
{
    static kvx::ControllerSession* s = [] {
        auto* made = new kvx::ControllerSession;
        made->identity.typeLetter = 'B';
        made->identity.esNumber = 42;
        made->identity.stationId = 'A';
        const char kinds[] = "DILUWBCGH";
        made->paramCount = 140;
        for (int i = 0; i < made->paramCount; ++i)
            made->params[i].kind = kinds[i % (sizeof kinds - 1)];
        made->stationIdParam = 5;
        made->velocityTablePresent = true;
        made->positionTablePresent = true;
        made->tableColumns[0].entryCount = made->velocityEntries = 3;
        made->tableColumns[2].entryCount = made->positionEntries = 2;
        return made;
    }();
    return *s;
}

struct Variant {
    std::uint8_t typeCode;
    std::int32_t firmware;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto input = workDirectory() / "input.SZZ";
    const auto output = workDirectory() / "output.SZZ";
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    AgreeingHost host;
    kvx::ControllerSession& s = session();
    for (const Variant variant : {Variant{9, 110}, Variant{9, 105}, Variant{1, 100}}) {
        s.identity.typeCode = variant.typeCode;
        s.identity.firmwareVersion = variant.firmware;
        s.tableValueCount = 0;
        std::vector<kvx::ValueCell> cells(kvx::maxParams);
        if (!kvx::readControllerFile(s, input, 'B', cells, host))
            continue;
        if (!kvx::writeControllerFile(s, output, cells))
            std::abort();
        std::vector<kvx::ValueCell> again(kvx::maxParams);
        if (!kvx::readControllerFile(s, output, 'B', again, host))
            std::abort();
    }
    return 0;
}
