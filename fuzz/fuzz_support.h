// What the fuzz targets share: a work folder of their own (in memory where
// /dev/shm exists) with the input written to a file there, and for the
// targets that drive a screen's logic the benchmarks' stand-in for the main
// window, on the simulated demo line, addressing one sample project.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_shell.h"
#include "bench/quiet_host.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"

namespace kvx::fuzz {

using bench::QuietHost;

// A folder of this process's own for the files a target reads and writes.
inline const std::filesystem::path& workDirectory()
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

// The input as the file `name` of the work folder.
inline std::filesystem::path writeInput(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const auto path = workDirectory() / name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

inline std::string readBack(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The main window's services over the simulated line.
using FuzzShell = bench::BenchShell;

// Puts the demo controllers on the shell's line and opens it at `baud`, reads
// the sample project `file`, addresses `identity` and works in the work
// folder. Aborts when that fails.
inline void useDemoProject(FuzzShell& shell, const char* file, const SessionIdentity& identity,
                           std::uint32_t baud = 19200)
{
    shell.hostSettings.workingDirectory = workDirectory();
    sim::populateDemoBus(shell.bus);
    shell.bus.recording = false;  // the wire log would grow with every run
    shell.hostSettings.serial.baud = baud;
    std::string error;
    const auto word = static_cast<std::uint16_t>(identity.typeCode << 8 | std::uint8_t(identity.typeLetter));
    if (!shell.openSimLine(baud, 5, error) ||
        !readSetupFile(shell.controllerSession, word, std::filesystem::path(KVX_DEMO_DIR) / file, SetupForm::Plain,
                       shell.quietHost))
        std::abort();
    shell.controllerSession.identity = identity;
}

// One such shell for the whole run of a target, made at its first use.
inline FuzzShell& demoShell(const char* file, const SessionIdentity& identity)
{
    static FuzzShell* shell = [&] {
        auto* made = new FuzzShell;
        useDemoProject(*made, file, identity);
        return made;
    }();
    return *shell;
}

}  // namespace kvx::fuzz
