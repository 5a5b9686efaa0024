// The main of the benchmarks that open windows: offscreen unless the caller
// chose a platform, with the fine timer slack the programs use.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include "link/timer_slack.h"

int main(int argc, char** argv)
{
    kvx::useFineTimerSlack();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
