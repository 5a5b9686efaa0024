// Plot recordings (.MPV, .XYV, .SPV) as the plot windows open them: the first
// input byte picks the kind and whether the program is online (a loaded trace
// then takes its item from the setup), the rest is the file. A file the plot
// takes is saved, and must read back keeping its traces and (but for the X-Y
// plot's tail, and a multi-plot whose traces hold none) every sample; loaded
// into a fresh plot and saved again, it gives the same file. No file may crash
// the reader or the plot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "plots/multi_plot.h"
#include "plots/plot_files.h"
#include "plots/single_plot.h"
#include "plots/xy_plot.h"

namespace {

class FuzzPlotSource final : public kvx::PlotSource {
public:
    explicit FuzzPlotSource(kvx::ControllerSession& session) : session_(session) {}
    kvx::PlotSourceKind kind() const override { return kvx::PlotSourceKind::MotionData; }
    double clock() const override { return 0; }
    kvx::PlotSelection selection() const override { return {}; }
    void takeSelection(const kvx::PlotSelection&) override {}
    kvx::MonitorGroups& groups() override { return *session_.motionGroups; }

private:
    kvx::ControllerSession& session_;
};

template <typename Plot, typename Make>
void roundTrip(Make make, const std::filesystem::path& input, bool everySample)
{
    const kvx::PlotFileRead file = kvx::readPlotFile(input, input.string());
    const auto saved = kvx::fuzz::workDirectory() / ("saved" + input.extension().string());
    const auto again = kvx::fuzz::workDirectory() / ("again" + input.extension().string());
    Plot first = make();
    if (!first.load(input))
        return;
    if (!file)
        std::abort();  // the plot took a file its reader refuses
    if (!first.save(saved))
        std::abort();
    const kvx::PlotFileRead back = kvx::readPlotFile(saved, saved.string());
    if (!back || back.recording->traces.size() != file.recording->traces.size())
        std::abort();
    // A file whose traces hold no samples (none, or each added while paused)
    // keeps none: they would hold no value.
    const auto& traces = file.recording->traces;
    const bool recorded = std::any_of(traces.begin(), traces.end(), [](const auto& t) { return t.recorded; });
    const int samples = back.recording->sampleCount();
    const int had = recorded ? file.recording->sampleCount() : 0;
    if (everySample ? samples != had : samples > had)
        std::abort();
    Plot second = make();
    if (!second.load(saved) || !second.save(again) || kvx::fuzz::readBack(again) != kvx::fuzz::readBack(saved))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    kvx::fuzz::FuzzShell& s = kvx::fuzz::demoShell("SEKB2044v205.ini", {'B', 'B', 2, 2044, 205, true});
    s.controllerSession.identity.online = (data[0] & 4) != 0;
    FuzzPlotSource source(s.controllerSession);
    switch (data[0] % 3) {
    case 0:
        roundTrip<kvx::MultiPlot>([&] { return kvx::MultiPlot(s, source); },
                                  kvx::fuzz::writeInput("in.MPV", data + 1, size - 1), true);
        break;
    case 1:
        roundTrip<kvx::XyPlot>([&] { return kvx::XyPlot(s, source); },
                               kvx::fuzz::writeInput("in.XYV", data + 1, size - 1), false);
        break;
    default:
        roundTrip<kvx::SinglePlot>([&] { return kvx::SinglePlot(s, source, 1, {0, 0}); },
                                   kvx::fuzz::writeInput("in.SPV", data + 1, size - 1), true);
        break;
    }
    return 0;
}
