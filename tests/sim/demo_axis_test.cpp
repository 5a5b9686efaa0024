// The demo's loop to tune: the axis moves as the textbook second-order loop
// for every damping, in steps of any size, and on the demo line its position
// follows a written Position Command as fast and as damped as the written
// gains say.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "link/commands.h"
#include "sim/demo_axis.h"
#include "sim/demo_bus.h"
#include "support/link_fixture.h"

namespace kvx::test {
namespace {

// The unit step response of x'' = w^2 (1 - x) - 2 zeta w x'.
double unitStep(double w, double zeta, double t)
{
    if (zeta < 1) {
        const double wd = w * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w * t) * (std::cos(wd * t) + zeta * w / wd * std::sin(wd * t));
    }
    if (zeta == 1)
        return 1 - std::exp(-w * t) * (1 + w * t);
    const double root = std::sqrt(zeta * zeta - 1);
    const double s1 = -w * (zeta - root), s2 = -w * (zeta + root);
    return 1 - (s2 * std::exp(s1 * t) - s1 * std::exp(s2 * t)) / (s2 - s1);
}

TEST(DemoAxisTest, FollowsTheSecondOrderLoopForEveryDamping)
{
    const double dampings[] = {0.0, 0.2, 0.7, 1.0, 3.0, 100.0};
    for (const double zeta : dampings) {
        SCOPED_TRACE(zeta);
        const sim::AxisTuning tuning{0.5, zeta};
        const double w = 2 * std::numbers::pi * tuning.naturalHz;
        sim::SecondOrderAxis axis;
        double t = 0;
        // Uneven steps, as the line's reads come.
        for (int i = 0; i < 400; ++i) {
            const double dt = i % 3 == 0 ? 0.013 : 0.031;
            axis.advance(dt, 20.0, tuning);
            t += dt;
            ASSERT_NEAR(axis.position(), 20.0 * unitStep(w, zeta, t), 1e-6) << "at " << t;
        }
        sim::SecondOrderAxis once;
        once.advance(t, 20.0, tuning);
        EXPECT_NEAR(once.position(), axis.position(), 1e-6) << "one long step lands where many short ones do";
        EXPECT_NEAR(once.speed(), axis.speed(), 1e-6);
    }
    sim::SecondOrderAxis idle;
    idle.advance(1e7, -50.0, {0.25, 0.5});
    EXPECT_DOUBLE_EQ(idle.position(), -50.0) << "a day later it has settled";
    sim::SecondOrderAxis runaway;
    runaway.advance(100.0, 1000.0, {0.25, 0.0});
    EXPECT_LE(std::abs(runaway.position()), sim::SecondOrderAxis::stroke) << "the stroke ends stop it";

    EXPECT_DOUBLE_EQ(sim::axisTuning(2.5, 0.05).naturalHz, 0.25);
    EXPECT_DOUBLE_EQ(sim::axisTuning(2.5, 0.05).damping, 0.5);
    EXPECT_DOUBLE_EQ(sim::axisTuning(-1, -1).damping, 0.0);
}

class DemoAxisLineTest : public LinkFixture {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(bus, [this] { return now; });
        openLine();
    }
    void writeWord(std::uint32_t address, std::int16_t value)
    {
        const std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(value & 0xFF),
                                              static_cast<std::uint8_t>((value >> 8) & 0xFF)};
        ASSERT_EQ(writeBlock(link, 'A', address, bytes), LinkError::None);
    }
    // Position, command and error in mm, from the motion block.
    std::array<double, 3> motion()
    {
        std::vector<std::uint8_t> block(12);
        EXPECT_EQ(readBlock16(link, 'A', sim::axisMotionBlock, block), LinkError::None);
        const auto word = [&](int i) {
            return static_cast<std::int16_t>(block[static_cast<std::size_t>(2 * i)] |
                                             block[static_cast<std::size_t>(2 * i + 1)] << 8);
        };
        return {word(0) / 100.0, word(1) / 100.0, word(2) / 1000.0};
    }

    double now = 0;
};

TEST_F(DemoAxisLineTest, PositionFollowsAWrittenCommandAsTheGainsSay)
{
    now = 60;  // long enough after start for the axis to rest at the project's 12.50 mm
    auto m = motion();
    EXPECT_DOUBLE_EQ(m[0], 12.5);
    EXPECT_DOUBLE_EQ(m[1], 12.5);

    struct Step {
        std::int16_t gain, derivative;  // raw: 0.01 and 0.001
        double command;                 // mm
    };
    const Step steps[] = {{250, 50, 30.0}, {500, 20, 5.0}, {100, 150, 20.0}};
    double from = 12.5;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.gain);
        writeWord(sim::axisProportionalAddress, s.gain);
        writeWord(sim::axisDerivativeAddress, s.derivative);
        const double stepAt = now;
        writeWord(sim::axisCommandAddress, static_cast<std::int16_t>(s.command * 100));
        const sim::AxisTuning tuning = sim::axisTuning(s.gain / 100.0, s.derivative / 1000.0);
        const double w = 2 * std::numbers::pi * tuning.naturalHz;
        for (double t : {0.3, 0.9, 1.7, 2.6, 4.0}) {
            now = stepAt + t;
            m = motion();
            const double expected = from + (s.command - from) * unitStep(w, tuning.damping, t);
            EXPECT_NEAR(m[0], expected, 0.006) << "at " << t;  // the block holds 0.01 mm
            EXPECT_DOUBLE_EQ(m[1], s.command);
            EXPECT_NEAR(m[2], s.command - m[0], 0.006);
        }
        now = stepAt + 120;
        EXPECT_DOUBLE_EQ(motion()[0], s.command);
        from = s.command;
    }
}

}  // namespace
}  // namespace kvx::test
