// The cost of checking a password entry against a stored hash at the chosen
// hashing limits (target: well under a second). Printed, never asserted.
#include <benchmark/benchmark.h>

#include "setup/password_hash.h"

namespace {

void BM_PasswordCheck(benchmark::State& state)
{
    const auto stored = kvx::hashPassword("service");
    if (!stored) {
        state.SkipWithError("hashing failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(kvx::passwordMatches("Service", *stored));
}

}  // namespace

BENCHMARK(BM_PasswordCheck)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
