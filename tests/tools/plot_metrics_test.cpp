// kvxtool plot-metrics: the step-response figures of a saved recording, with
// the span, band, trace and command options, as JSON and as a table, and the
// files, spans and arguments it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/temp_dir.h"
#include "tools/kvxtool_cli.h"

namespace kvx::test {
namespace {

struct MetricsRun {
    int status;
    std::string out;
    std::string err;
};

// Takes the arguments by value because it puts the subcommand in front of them; callers pass only
// what follows "plot-metrics".
MetricsRun plotMetrics(std::vector<std::string> args)
{
    args.insert(args.begin(), "plot-metrics");
    std::ostringstream out, err;
    const int status = runKvxtool(args, out, err);
    return {status, out.str(), err.str()};
}

constexpr double stepAt = 2.0;
constexpr double tau = 0.5;
constexpr double period = 0.05;

// A command stepping from 0 to 10 mm at 2 s, and a first-order position
// that stops at 9.8 mm; 8 s sampled every 50 ms.
std::string recording()
{
    std::string text = "MultiPlot, 2, 161 \n"
                       "Command (mm):, 0, 1, 1, 2, 770, 65280, 150.000000, -150.000000, 0 \n"
                       "Position (mm):, 0, 0, 1, 2, 768, 16711680, 150.000000, -150.000000, 0 \n";
    // Both ends are included: 161 samples from 0 to 160 * 0.05 = 8 s, the count the header line
    // announces. Changing the period or the length means changing that 161 too.
    for (int i = 0; i <= 160; ++i) {
        const double t = i * period;
        // The sample at exactly 2 s already carries the new command of 10, while the position
        // there is still 0 because exp(0) is 1. A span that starts at 2 s therefore still sees the
        // position's initial value.
        const double command = t < stepAt ? 0.0 : 10.0;
        const double position = t < stepAt ? 0.0 : 9.8 * (1 - std::exp(-(t - stepAt) / tau));
        char line[96];
        std::snprintf(line, sizeof line, "%f,%f,%f\n", t, command, position);
        text += line;
    }
    return text;
}

class PlotMetricsTest : public ::testing::Test {
protected:
    // Must stay declared before file: members are initialized in declaration order, and file's
    // initializer writes into this directory.
    TempDir dir;
    std::string file = dir.write("STEP.MPV", recording()).string();
};

TEST_F(PlotMetricsTest, FiguresAsJsonForTraceSpanBandAndCommand)
{
    struct Case {
        std::vector<std::string> options;
        double initial, final, rise, settling;  // settling from the span's start
        std::optional<double> error;
    };
    // A first-order response passes 10 % after tau * ln(1/0.9) and 90 % after tau * ln(1/0.1); the
    // difference is tau * ln 9, about 1.099 s here.
    const double rise = tau * std::log(9.0);
    // The remaining distance falls as exp(-t/tau), so the 2 % band is reached after tau * ln 50 =
    // 1.956 s and the 5 % band after tau * ln 20 = 1.498 s. The time from the span's start to the
    // step comes on top: 2 s with no --from, 0.5 s with --from 1.5. The rows also name the trace
    // by number, by name without its unit, and by label with and without the colon. With no
    // --trace the first trace is measured, here the command, which jumps within one sample 1 s
    // into its span.
    const Case cases[] = {
        {{"--trace", "2"}, 0.0, 9.8, rise, stepAt + tau * std::log(50.0), {}},
        {{"--trace", "Position", "--from", "1.5"}, 0.0, 9.8, rise, 0.5 + tau * std::log(50.0), {}},
        {{"--trace", "Position (mm):", "--from", "1.5", "--band", "5"}, 0.0, 9.8, rise, 0.5 + tau * std::log(20.0), {}},
        {{"--trace", "Position (mm)", "--command", "1", "--from", "2"}, 0.0, 9.8, rise, tau * std::log(50.0), 0.2},
        {{"--from", "1", "--to", "3"}, 0.0, 10.0, 0.0, 1.0, {}},  // the command's own step
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {file, "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const MetricsRun r = plotMetrics(args);
        SCOPED_TRACE(testing::PrintToString(c.options));
        ASSERT_EQ(r.status, 0) << r.err;
        // ordered_json keeps the keys in the order they were printed, so the comparison below
        // checks their order as well as their presence. Plain nlohmann::json would sort them.
        const auto json = nlohmann::ordered_json::parse(r.out);
        std::vector<std::string> keys;
        for (const auto& [key, value] : json.items())
            keys.push_back(key);
        std::vector<std::string> expected = {"initial", "final", "step", "rise_time", "overshoot_pct", "peak_time",
                                             "settling_time"};
        // The error key is expected only when a command trace was named; without --command it must
        // be absent, not null or zero.
        if (c.error)
            expected.push_back("steady_state_error");
        EXPECT_EQ(keys, expected);
        EXPECT_NEAR(json["initial"].get<double>(), c.initial, 1e-3);
        EXPECT_NEAR(json["final"].get<double>(), c.final, 1e-3);
        EXPECT_NEAR(json["step"].get<double>(), c.final - c.initial, 1e-3);
        // Times may be off by one sample period, since the curve is known only at the 50 ms
        // samples; the values themselves are held to 1e-3.
        EXPECT_NEAR(json["rise_time"].get<double>(), c.rise, period);
        EXPECT_NEAR(json["settling_time"].get<double>(), c.settling, period);
        EXPECT_NEAR(json["overshoot_pct"].get<double>(), 0.0, 0.01);
        if (c.error) {
            EXPECT_NEAR(json["steady_state_error"].get<double>(), *c.error, 1e-3);
        }
    }
}

TEST_F(PlotMetricsTest, TableForPeopleAndSinglePlots)
{
    const MetricsRun r = plotMetrics({file, "--trace", "Position", "--from", "2", "--to", "8", "--command", "Command"});
    ASSERT_EQ(r.status, 0) << r.err;
    // From 2 to 8 s with both ends counted is 6 / 0.05 + 1 = 121 samples. The position is still
    // creeping up at the end, so its peak is the last sample, 6 s after the span's start, and the
    // final value stays just under 9.8. The error is the command less that value: 10 - 9.79988,
    // about 0.2001.
    EXPECT_EQ(r.out, "Trace \"Position (mm):\", 121 samples from 2.000 s to 8.000 s\n"
                     "Initial value           0 mm\n"
                     "Final value             9.79988 mm\n"
                     "Step                    9.79988 mm\n"
                     "Rise time (10-90 %)     1.098 s\n"
                     "Overshoot               0.0 %\n"
                     "Peak time               6.000 s\n"
                     "Settling time (2 %)     1.956 s\n"
                     "Steady-state error      0.200118 mm\n");

    // The value falls in a straight line from 5 at 1 s to -5 at 2 s. Interpolated between the
    // samples, 10 % of the step is passed at 1.1 s and 90 % at 1.9 s, hence the rise time of 0.8
    // s, although no sample lies between.
    const auto single = dir.write("VALVE.SPV", "sec,Valve:\n0,5\n1,5\n2,-5\n3,-5\n4,-5\n");
    const MetricsRun s = plotMetrics({single.string(), "--json"});
    ASSERT_EQ(s.status, 0) << s.err;
    const auto json = nlohmann::json::parse(s.out);
    EXPECT_DOUBLE_EQ(json["step"].get<double>(), -10.0) << "a falling step";
    EXPECT_NEAR(json["rise_time"].get<double>(), 0.8, 1e-9);
}

TEST_F(PlotMetricsTest, RefusalsAndBadArguments)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // its first line
    };
    const auto bad = dir.write("BAD.MPV", "multiplot, 1, 0 \n").string();
    const auto xy = dir.write("XY.XYV", "XYPlot\nX:, 0, 0, 1, 2, 512, 255, 9, 0 \nY:, 0, 1, 1, 2, 514, 255, 9, 0 \n"
                                        "0,1,2 \n1,2,3 \n")
                        .string();
    // Its second trace was added after the last sample: it recorded nothing.
    const auto late = dir.write("LATE.MPV", "MultiPlot, 2, 3 \nA:, 0, 0, 1, 2, 512, 255, 9, 0, 0 \n"
                                            "B:, 0, 1, 1, 2, 514, 255, 9, 0, -1 \n0,1,0\n1,2,0\n2,3,0\n")
                          .string();
    // Status 1 means the recording or the span cannot be measured, status 2 that the arguments are
    // wrong, which includes naming a trace the file does not have. The span 3.01 to 3.04 falls
    // between the samples at 3.00 and 3.05 and so holds none; one ending at 1.9 stops before the
    // step at 2 s.
    const Case cases[] = {
        {{bad}, 1, bad + " is not a valid MultiPlot file."},
        {{late, "--trace", "B"}, 1, "The span holds too few samples to measure a step."},
        {{xy}, 1, "kvxtool: plot-metrics measures multi-plot (.MPV) and single plot (.SPV) recordings; " + xy +
                      " is an X-Y plot"},
        {{file, "--to", "1.9"}, 1, "The trace makes no step in the span."},
        {{file, "--from", "3.01", "--to", "3.04"}, 1, "The span holds too few samples to measure a step."},
        {{file, "--trace", "Velocity"}, 2, "kvxtool: " + file + " has no trace \"Velocity\" (it has 2 traces)"},
        {{file, "--trace", "3"}, 2, "kvxtool: " + file + " has no trace \"3\" (it has 2 traces)"},
        {{file, "--band", "0"}, 2, "kvxtool: plot-metrics --band is a percentage above 0 and below 100"},
        {{file, "--from", "5", "--to", "4"}, 2, "kvxtool: plot-metrics --from must come before --to"},
        {{file, "--from", "x"}, 2, "kvxtool: plot-metrics --from needs a number, not \"x\""},
        {{file, "--to"}, 2, "kvxtool: plot-metrics --to needs a value"},
        {{}, 2, "kvxtool: plot-metrics needs a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const MetricsRun r = plotMetrics(c.args);
        EXPECT_EQ(r.status, c.status);
        // A refusal leaves standard output empty, so a script reading the JSON never gets a
        // partial result. Only the first error line is compared; further lines are free to change.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
    }
}

}  // namespace
}  // namespace kvx::test
