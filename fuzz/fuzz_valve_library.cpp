// The valve code library as a controller's memory holds it: the first input
// byte picks the demo SEK, SEJ or SZZ (whose libraries lie at other addresses,
// SZZ's with its code numbers high byte first), the rest becomes its 100
// entries of 28 bytes. The Valve Code dialog's logic reads it over the line,
// lists it, and takes each listed line and a typed code: no library may crash
// it, names stay within their 11 characters and every line names an entry.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/valve_code_editor.h"
#include "fuzz_support.h"
#include "link/memory_map.h"

namespace {

// A controller with a library, and its values as they were before a run.
struct Valves {
    Valves(const char* file, const kvx::SessionIdentity& identity, std::uint32_t baud, std::uint32_t at) : address(at)
    {
        kvx::fuzz::useDemoProject(shell, file, identity, baud);
        pending = shell.controllerSession.pendingValues;
    }
    kvx::fuzz::FuzzShell shell;
    std::vector<kvx::ValueCell> pending;
    std::uint32_t address;
};

Valves& valves(int which)
{
    static const std::array<Valves*, 3> made = {
        new Valves("SEKB2044v205.ini", {'B', 'B', 2, 2044, 205, true}, 19200, kvx::memory::valveLibrary),
        new Valves("SEJA1530v107.ini", {'E', 'A', 5, 1530, 107, true}, 9600, kvx::memory::valveLibrarySej),
        new Valves("SZZA3107v140.ini", {'C', 'A', 9, 3107, 140, true}, 19200, kvx::memory::valveLibraryWide),
    };
    return *made[static_cast<std::size_t>(which)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Valves& v = valves(data[0] % 3);
    kvx::ControllerSession& session = v.shell.controllerSession;
    session.pendingValues = v.pending;
    std::vector<std::uint8_t> library(kvx::valveEntryCount * kvx::valveEntrySize, 0);
    std::copy_n(data + 1, std::min(size - 1, library.size()), library.begin());
    v.shell.bus.find(session.identity.stationId)->poke(v.address, library);

    kvx::ValveCodeEditor editor(v.shell);
    const kvx::ValveLibrary& read = editor.library();
    if (read.entries.size() > kvx::valveEntryCount)
        std::abort();
    for (const kvx::ValveEntry& entry : read.entries)
        if (entry.name.size() > 11)
            std::abort();
    const int lines = static_cast<int>(editor.codeLines().size());
    for (int line = 0; line < lines; ++line) {
        const int entry = editor.lineEntry(line);
        if (entry < 0 || entry >= static_cast<int>(read.entries.size()))
            std::abort();
        if (line < 8) {
            editor.selectLine(line);
            editor.pendingCodeText();
            editor.currentCodeText();
        }
    }
    if (lines > 0)
        editor.typeCode(editor.codeLines().front());
    editor.typeCode(std::to_string(size * 977));
    editor.pendingCodeText();
    for (int k = 0; k < 4; ++k)
        editor.pendingNumber(k);
    return 0;
}
