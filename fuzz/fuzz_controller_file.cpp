// Reads arbitrary bytes as a controller file for a few controller variants,
// writes what was read, reads that back and writes it again: no input may
// crash the reader or the writer, a file the program wrote must always read
// back, and its second writing must not drift from the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/controller_file.h"
#include "fuzz_support.h"
#include "setup/session.h"

namespace {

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
    const auto input = kvx::fuzz::writeInput("input.SZZ", data, size);
    const auto output = kvx::fuzz::workDirectory() / "output.SZZ";
    const auto again = kvx::fuzz::workDirectory() / "again.SZZ";
    kvx::fuzz::QuietHost host;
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
        std::vector<kvx::ValueCell> readBack(kvx::maxParams);
        if (!kvx::readControllerFile(s, output, 'B', readBack, host))
            std::abort();
        if (!kvx::writeControllerFile(s, again, readBack) || kvx::fuzz::readBack(again) != kvx::fuzz::readBack(output))
            std::abort();
    }
    return 0;
}
