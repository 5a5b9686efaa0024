// Reading setup files and reading and writing controller files, beside the
// time it takes merely to read the same bytes from disk, as a ratio. Targets:
// parsing costs no more than ten times the raw read, and a 700-parameter setup
// file loads in well under a millisecond. The figures are printed, never asserted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/quiet_host.h"
#include "editors/controller_file.h"
#include "link/host.h"
#include "setup/session.h"
#include "setup/setup_reader.h"

namespace {

using namespace kvx;
using Clock = std::chrono::steady_clock;

const std::filesystem::path& workDirectory()
{
    static const std::filesystem::path directory = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvx-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return directory;
}

// A setup file with 700 parameters of every kind, headings, faults and a monitor group.
std::filesystem::path largeSetupFile()
{
    const auto path = workDirectory() / "SEKB0700v100.ini";
    std::ofstream out(path);
    out << "J;700;Large project\nP;-1;8100;0\n";
    const char kinds[] = "WIUBCDLG";
    for (int i = 0; i < 690; ++i)
        out << "P;" << 2 * i << ';' << kinds[i % 8] << ";Parameter number " << i << ";unit;" << (i % 4)
            << ";0.5;10;1000;-1000\n";
    for (int f = 0; f < 10; ++f)
        out << "F;" << f << ";M;Fault " << f << "\nP;" << 1400 + f << ";I;Fault limit " << f << ";mA;1;0;10;20;0\n";
    out << "M;B;0200;32\n";
    for (int m = 0; m < 12; ++m)
        out << "M;F;" << 2 * m << ";I;2;" << m << ";Item " << m << ":;%7.1f;0.1;0;0;400;0\n";
    return path;
}

std::string readRaw(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::uint16_t identityWordOf(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    return static_cast<std::uint16_t>((typeCode(name.substr(0, 3), ProtocolMode::Soh) << 8) |
                                      static_cast<std::uint8_t>(name[3]));
}

// Times `work` and a raw read of `path` in the same iterations.
template <typename Work>
void compareWithRawRead(benchmark::State& state, const std::filesystem::path& path, Work work)
{
    Clock::duration parsing{}, raw{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(readRaw(path));
        const auto middle = Clock::now();
        work();
        parsing += Clock::now() - middle;
        raw += middle - start;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_file"] = std::chrono::duration<double, std::micro>(parsing).count() / n;
    state.counters["raw_read_us"] = std::chrono::duration<double, std::micro>(raw).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(parsing) / std::chrono::duration<double>(raw);
}

void readSetup(benchmark::State& state, const std::filesystem::path& path)
{
    bench::QuietHost host;
    ControllerSession session;
    compareWithRawRead(state, path, [&] {
        if (!readSetupFile(session, identityWordOf(path), path, SetupForm::Plain, host))
            state.SkipWithError("setup file not read");
    });
}

void BM_ReadLargestSample(benchmark::State& state)
{
    readSetup(state, std::filesystem::path(KVX_DEMO_DIR) / "TOVA1021v123.ini");
}

void BM_ReadSevenHundredParameters(benchmark::State& state)
{
    readSetup(state, largeSetupFile());
}

// A session holding the 700-parameter setup, and a controller file of its values.
ControllerSession& largeSession(bench::QuietHost& host, const std::filesystem::path& file)
{
    static ControllerSession session;
    const auto setup = largeSetupFile();
    readSetupFile(session, identityWordOf(setup), setup, SetupForm::Plain, host);
    session.identity.esNumber = session.setupEsNumber;
    writeControllerFile(session, file, session.pendingValues);
    return session;
}

void BM_ReadControllerFile(benchmark::State& state)
{
    bench::QuietHost host;
    const auto file = workDirectory() / "values.SEK";
    ControllerSession& session = largeSession(host, file);
    compareWithRawRead(state, file, [&] {
        if (!readControllerFile(session, file, session.identity.typeLetter, session.pendingValues, host))
            state.SkipWithError("controller file not read");
    });
}

// Writing includes the temporary file's sync to disk, so it measures the disk as much as the writer.
void BM_WriteControllerFile(benchmark::State& state)
{
    bench::QuietHost host;
    const auto file = workDirectory() / "written.SEK";
    ControllerSession& session = largeSession(host, file);
    for (auto _ : state)
        if (!writeControllerFile(session, file, session.pendingValues))
            state.SkipWithError("controller file not written");
}

}  // namespace

BENCHMARK(BM_ReadLargestSample)->Iterations(2000);
BENCHMARK(BM_ReadSevenHundredParameters)->Iterations(500);
BENCHMARK(BM_ReadControllerFile)->Iterations(500);
BENCHMARK(BM_WriteControllerFile)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
