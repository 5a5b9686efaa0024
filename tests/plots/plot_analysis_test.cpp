// The figures read off a recording: the step response of textbook first- and
// second-order loops, sampled, rising and falling, with and without noise,
// against their exact values; the spans a trace's samples are taken over; and
// the spectrum's strongest frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "plots/sample_ring.h"
#include "plots/frequency_analysis.h"
#include "plots/step_response.h"
#include "plots/trace_series.h"

namespace kvx {
namespace {

// A unit step response: 0 before t = 0, its final value 1.
using Response = std::function<double(double)>;

// The exact figures are easy to derive from this curve: its 10-90 % rise takes tau * ln 9, about
// 1.10 s for tau 0.5, and it never passes 1, so it has no overshoot. tau is captured by value
// because the returned function outlives this call.
Response firstOrder(double tau)
{
    return [tau](double t) { return t < 0 ? 0.0 : 1.0 - std::exp(-t / tau); };
}

// For ringing loops only: zeta must stay below 1. At 1 the root is zero and is divided by, and
// above 1 the square root of a negative number gives NaN.
Response secondOrder(double zeta, double omega)
{
    return [zeta, omega](double t) {
        if (t < 0)
            return 0.0;
        // The loop rings slower than omega by this factor: zeta 0.3 gives 0.954, so omega 4 rings
        // at 3.82 rad/s.
        const double root = std::sqrt(1 - zeta * zeta);
        const double wd = omega * root;
        return 1.0 - std::exp(-zeta * omega * t) * (std::cos(wd * t) + zeta / root * std::sin(wd * t));
    };
}

// The exact times of the continuous response, found on a grid a thousand
// times finer than any sampling here.
struct ExactTimes {
    double rise = 0;
    double settling = 0;
};

ExactTimes exactTimes(const Response& r, double end, double band)
{
    constexpr double fine = 1e-5;
    double at10 = -1, at90 = -1, settled = 0;
    for (double t = 0; t <= end; t += fine) {
        const double y = r(t);
        if (at10 < 0 && y >= 0.1)
            at10 = t;
        if (at90 < 0 && y >= 0.9)
            at90 = t;
        // Overwritten at each excursion, so a ringing loop that enters the band and leaves it
        // again settles only after its last exit.
        if (std::abs(y - 1) > band)
            settled = t + fine;
    }
    return {at90 - at10, settled};
}

struct Recording {
    double initial;
    double step;
    double delay;   // span start to the step
    double period;  // sampling
    double noise;   // uniform, as a share of |step|
};

// The seed is fixed, so a recording gets the same noise on each run and a failure can be repeated.
TraceSeries sampled(const Response& r, const Recording& rec, double duration)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    TraceSeries s;
    // The 1e-9 keeps the last sample when adding up the period ends slightly above the duration.
    for (double t = 0; t <= duration + 1e-9; t += rec.period) {
        // The first sample carries no noise. Since both responses are 0 up to their step, it is
        // exactly the initial value.
        const double noise = t == 0 ? 0.0 : rec.noise * std::abs(rec.step) * uniform(random);
        // Times start at 10, not 0. Peak and settling times are expected from the span start, so
        // figures taken from the raw times would be 10 s off.
        s.add(10.0 + t, rec.initial + rec.step * r(t - rec.delay) + noise);
    }
    return s;
}

TEST(StepResponseTest, TextbookLoopsWithinOneSamplePeriod)
{
    struct Case {
        const char* name;
        Response response;
        double duration;
        double overshootPct;  // exact
        double peakTime;      // exact, from the step; < 0: no overshoot
    };
    const double zeta = 0.3, omega = 4.0;
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    // Overshoot and peak time follow from zeta and omega: 37.2 % at 0.823 s for zeta 0.3, and 4.6
    // % at 2.20 s for zeta 0.7. The durations let each loop die out; the largest remainder,
    // exp(-9.6), is below 0.01 % of the step.
    const Case loops[] = {
        {"first order", firstOrder(0.5), 6.0, 0.0, -1},
        {"second order, zeta 0.3", secondOrder(zeta, omega), 8.0,
         100 * std::exp(-std::numbers::pi * zeta / std::sqrt(1 - zeta * zeta)), std::numbers::pi / wd},
        {"second order, zeta 0.7", secondOrder(0.7, 2.0), 10.0,
         100 * std::exp(-std::numbers::pi * 0.7 / std::sqrt(1 - 0.49)), std::numbers::pi / (2.0 * std::sqrt(0.51))},
    };
    const Recording recordings[] = {
        {0.0, 1.0, 0.0, 0.01, 0.0},      // rising
        {25.0, -40.0, 0.0, 0.02, 0.0},   // falling
        {-3.0, 12.0, 0.5, 0.01, 0.0003}, // rising after a wait, with noise
        {7.5, -2.5, 0.3, 0.02, 0.0003},  // falling after a wait, with noise
    };
    for (const Case& loop : loops) {
        // Worked out once per loop, because offset, step size, direction and sampling do not
        // change the times of the continuous response.
        const ExactTimes exact = exactTimes(loop.response, loop.duration, defaultSettlingBand);
        for (const Recording& rec : recordings) {
            SCOPED_TRACE(std::string(loop.name) + ", step " + std::to_string(rec.step) + ", noise " +
                         std::to_string(rec.noise));
            // The delay is added so that the loop still gets its full duration after a late step.
            const TraceSeries s = sampled(loop.response, rec, loop.duration + rec.delay);
            const StepMeasurement m = measureStep(s);
            ASSERT_TRUE(m) << m.refusal;
            const StepFigures& f = *m.figures;
            // The noise plus 0.1 % of the step: a step of 12 with noise 0.0003 allows 0.0156.
            const double tolerance = std::abs(rec.step) * (rec.noise + 1e-3);
            EXPECT_NEAR(f.initial, rec.initial, tolerance);
            EXPECT_NEAR(f.final, rec.initial + rec.step, tolerance);
            // The difference of two figures, each of which may be off by one tolerance.
            EXPECT_NEAR(f.step, rec.step, 2 * tolerance);
            // No delay here, since a rise time is the distance between two crossings. Settling and
            // peak times count from the span start, so the delay is added to them below.
            EXPECT_NEAR(f.riseTime, exact.rise, rec.period);
            ASSERT_TRUE(f.settlingTime);
            EXPECT_NEAR(*f.settlingTime, rec.delay + exact.settling, rec.period);
            EXPECT_NEAR(f.overshootPct, loop.overshootPct, 0.5);
            // The top of a low overshoot is so flat that noise of any size picks its sample.
            if (loop.peakTime > 0 && (rec.noise == 0 || loop.overshootPct > 10)) {
                // Checked for zeta 0.3 in all four recordings, for zeta 0.7 only in the two
                // without noise, and not for the first-order loop, whose peak time is -1.
                EXPECT_NEAR(f.peakTime, rec.delay + loop.peakTime, rec.period);
            }
            // No command was passed, so the error must be absent rather than zero.
            EXPECT_FALSE(f.steadyStateError);
        }
    }
}

TEST(StepResponseTest, BandCommandAndRefusals)
{
    const Recording rec{0.0, 100.0, 0.0, 0.01, 0.0};
    const double tau = 0.4;
    const TraceSeries s = sampled(firstOrder(tau), rec, 5.0);
    struct Band {
        double band;
        double settling;
    };
    // A first-order loop enters a band b at tau * ln(1 / b): 1.198 s for 5 % and 1.842 s for 1 %.
    for (const Band b : {Band{0.05, tau * std::log(20.0)}, Band{0.01, tau * std::log(100.0)}}) {
        const StepMeasurement m = measureStep(s, b.band);
        ASSERT_TRUE(m);
        EXPECT_NEAR(*m.figures->settlingTime, b.settling, rec.period) << b.band;
    }
    EXPECT_DOUBLE_EQ(*measureStep(s, 1.5).figures->settlingTime, 0.0) << "a band wider than the step holds every sample";

    // The loop stops 2 short of a command that stepped to 102.
    TraceSeries command;
    for (double t : s.time)
        command.add(t, 102.0);
    const StepMeasurement m = measureStep(s, defaultSettlingBand, &command);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m.figures->steadyStateError);
    // The error is command minus trace, so stopping short of a rising command is positive. The
    // last sample is 100 * (1 - exp(-12.5)), 0.0004 below 100, which the tolerance covers.
    EXPECT_NEAR(*m.figures->steadyStateError, 2.0, 1e-3);
    // The samples start at time 10, so the span 0 to 1 leaves none. An empty command is refused,
    // unlike no command at all. The assignment inside the argument empties the variable itself, so
    // it cannot be used as a command after this.
    EXPECT_EQ(measureStep(s, defaultSettlingBand, &(command = command.within(0, 1))).refusal,
              "The command has no samples in the span.");

    // Still ringing at the end of the span: not settled.
    const TraceSeries ringing = sampled(secondOrder(0.05, 6.0), rec, 2.0);
    const StepMeasurement r = measureStep(ringing);
    ASSERT_TRUE(r);
    // After 2 s the envelope is still exp(-0.6), 55 % of the step. The measurement succeeds all
    // the same; only this one figure is missing.
    EXPECT_FALSE(r.figures->settlingTime);

    TraceSeries flat;
    for (int i = 0; i < 10; ++i)
        flat.add(i, 5.0);
    EXPECT_EQ(measureStep(flat).refusal, "The trace makes no step in the span.");
    // The span 0 to 0 keeps the single sample at time 0, which gets the same message as no
    // samples.
    EXPECT_EQ(measureStep(flat.within(0, 0)).refusal, "The span holds too few samples to measure a step.");
    EXPECT_EQ(measureStep(TraceSeries{}).refusal, "The span holds too few samples to measure a step.");
}

TEST(StepResponseTest, FiguresForPeople)
{
    StepFigures f;
    f.initial = 0;
    f.final = 12.5;
    f.step = 12.5;
    f.riseTime = 0.4567;
    f.overshootPct = 16.32;
    f.peakTime = 1.2;
    f.settlingTime = 2.75;
    f.steadyStateError = 0.05;
    // Times are given with three decimals and the overshoot with one, while values in the trace's
    // unit take the digits they need when no decimals are passed.
    EXPECT_EQ(stepFiguresText(f, "mm"),
              "Initial value           0 mm\n"
              "Final value             12.5 mm\n"
              "Step                    12.5 mm\n"
              "Rise time (10-90 %)     0.457 s\n"
              "Overshoot               16.3 %\n"
              "Peak time               1.200 s\n"
              "Settling time (2 %)     2.750 s\n"
              "Steady-state error      0.05 mm\n");
    // Two decimals round this to zero, and plain printf formatting would give -0.00.
    f.steadyStateError = -0.001;
    EXPECT_EQ(stepFigureRows(f, "mm", 2)[7].second, "0.00 mm") << "no minus before a zero";
    f.settlingTime.reset();
    // The two missing figures are shown differently: without a steady-state error its row is left
    // out, which leaves seven, while a missing settling time keeps its row and reads "not
    // settled".
    f.steadyStateError.reset();
    f.band = 0.05;
    EXPECT_EQ(stepFigureRows(f, "mm", 2)[1].second, "12.50 mm") << "with the decimals of the trace's format";
    // Only the f conversions give a number of decimals, and a bare %f gives printf's default of 6.
    // The others give -1.
    const std::pair<const char*, int> formats[] = {{"%8.2f", 2}, {"%f", 6}, {"%-6.0f", 0}, {"%6u", -1}, {"%.3e", -1},
                                                   {"", -1}};
    for (const auto& [format, decimals] : formats)
        EXPECT_EQ(formatDecimals(format), decimals) << format;
    const auto rows = stepFigureRows(f, "");
    ASSERT_EQ(rows.size(), 7u);
    // Without a unit no blank follows the number either.
    EXPECT_EQ(rows[0].second, "0");
    EXPECT_EQ(rows[6], (std::pair<std::string, std::string>{"Settling time (5 %)", "not settled"}));
}

TEST(TraceSeriesTest, RingSpansBetweenCursorsInRecordingOrder)
{
    SampleRing ring(2, 2);
    ASSERT_TRUE(ring.allocate(5));  // keeps 4
    // The time and both values go into the current slot before advance moves on to the next. The
    // ring holds one sample fewer than it was allocated for, so the first two of the six are
    // overwritten.
    for (int t = 1; t <= 6; ++t) {
        ring.setTime(static_cast<float>(t));
        ring.setValue(0, static_cast<float>(10 * t));
        ring.setValue(1, static_cast<float>(-t));
        ring.advance(2);
    }
    // Samples 3..6 are kept, wrapped around the end of the ring.
    const TraceSeries all = ringSeries(ring, 0);
    EXPECT_EQ(all.time, (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(all.value, (std::vector<double>{30, 40, 50, 60}));
    // These are slots of the ring, not times: the one after the oldest holds time 4, and the one
    // before the write position holds the newest, time 6.
    const int at4 = ring.next(ring.oldest(0)), at6 = ring.previous(ring.writePos());
    EXPECT_EQ(ringSeries(ring, 1, at6, at4).value, (std::vector<double>{-4, -5, -6})) << "cursor 2 before cursor 1";
    // Both ends of the span are included.
    EXPECT_EQ(all.within(4, 5).time, (std::vector<double>{4, 5}));
    // A ring that was never allocated gives an empty series.
    EXPECT_TRUE(ringSeries(SampleRing(1, 1), 0).empty());
}

TEST(TraceSeriesTest, UnitFromTheLabel)
{
    // The unit stands in brackets or after a comma or semicolon, without the closing colon. The
    // semicolon matters because a MultiPlot file writes a label's comma as one.
    const std::pair<const char*, const char*> cases[] = {
        {"Position (mm):", "mm"}, {" Force, kN:", "kN"}, {"Flow; l/min:", "l/min"}, {"Valve Out:", ""}, {"", ""},
    };
    for (const auto& [label, unit] : cases)
        EXPECT_EQ(labelUnit(label), unit) << label;
    EXPECT_EQ(labelName("Position (mm):"), "Position");
    EXPECT_EQ(labelName(" Force, kN:"), "Force");
    EXPECT_EQ(labelName("Valve Out:"), "Valve Out");
}

// Jitter is a share of the period: 0.3 moves each sample by up to 0.3 periods either way, so
// neighbours stay at least 0.4 periods apart and in order.
TraceSeries sine(double frequency, double amplitude, double offset, double period, double duration, double jitter)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> uniform(-jitter, jitter);
    TraceSeries s;
    for (double t = 0; t < duration; t += period) {
        const double at = t + uniform(random) * period;
        // The sine is taken at the shifted time, so uneven samples still lie on the true curve. A
        // second wave, a tenth as high at 3.3 times the frequency, must not be picked as the
        // strongest.
        s.add(at, offset + amplitude * std::sin(2 * std::numbers::pi * frequency * at) +
                      0.1 * amplitude * std::sin(2 * std::numbers::pi * 3.3 * frequency * at));
    }
    return s;
}

TEST(SpectrumTest, StrongestFrequencyAndItsAmplitude)
{
    struct Case {
        double frequency, amplitude, offset, period, duration, jitter;
    };
    const Case cases[] = {
        {2.37, 5.0, 0.0, 0.01, 10.0, 0.0},
        {0.8, 120.0, 5000.0, 0.025, 20.0, 0.0},  // a large offset is removed with the mean
        {4.1, 1.0, -3.0, 0.02, 8.0, 0.3},        // uneven sample times, as a busy line gives
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        const auto s = amplitudeSpectrum(sine(c.frequency, c.amplitude, c.offset, c.period, c.duration, c.jitter));
        ASSERT_TRUE(s);
        EXPECT_NEAR(s->lineSpacing, 1.0 / c.duration, 0.02 / c.duration);
        EXPECT_NEAR(s->peakFrequency, c.frequency, 0.1 * s->lineSpacing);
        EXPECT_NEAR(s->frequency(s->peakLine), c.frequency, 0.5 * s->lineSpacing);
        EXPECT_NEAR(s->peakAmplitude, c.amplitude, 0.03 * c.amplitude);
        // N samples give N / 2 + 1 lines, 501 for the first case. One line of slack allows for a
        // sample more or less from adding up the period.
        EXPECT_NEAR(s->amplitude.size(), c.duration / c.period / 2 + 1, 1.0);
    }
    TraceSeries few;
    // One sample short of the minimum is refused; the one added after the loop makes it enough.
    for (int i = 0; i < minSpectrumSamples - 1; ++i)
        few.add(i, i);
    EXPECT_FALSE(amplitudeSpectrum(few));
    few.add(3, 3);
    EXPECT_TRUE(amplitudeSpectrum(few));
}

}  // namespace
}  // namespace kvx
