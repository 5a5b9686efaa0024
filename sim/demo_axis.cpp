#include "sim/demo_axis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace kvx::sim {

namespace {

constexpr int motionWords = 6;
// Below this |q| x t the loop counts as critically damped.
constexpr double criticalShare = 1e-7;

// exp(A t) for A = [[0, 1], [-w^2, -2 zeta w]], as
// e^(a t) (c I + s (A - a I)) with a = -zeta w, q^2 = a^2 - w^2, c = cosh(q t),
// s = sinh(q t) / q (cos and sin for imaginary q). An overdamped loop takes
// the two decaying exponentials apart, so that nothing overflows.
struct Transition {
    double ee, ev, ve, vv;
};

Transition transition(double w, double zeta, double t)
{
    const double a = -zeta * w;
    const double q2 = a * a - w * w;
    double c = 0, s = 0;  // already multiplied by e^(a t)
    if (q2 > 0 && std::sqrt(q2) * t > criticalShare) {
        const double q = std::sqrt(q2);
        const double fast = std::exp((a - q) * t), slow = std::exp((a + q) * t);
        c = (slow + fast) / 2;
        s = (slow - fast) / (2 * q);
    } else if (q2 < 0 && std::sqrt(-q2) * t > criticalShare) {
        const double mu = std::sqrt(-q2);
        const double decay = std::exp(a * t);
        c = decay * std::cos(mu * t);
        s = decay * std::sin(mu * t) / mu;
    } else {
        const double decay = std::exp(a * t);
        c = decay;
        s = decay * t;
    }
    // A - a I = [[-a, 1], [-w^2, -2 zeta w - a]] = [[-a, 1], [-w^2, a]].
    return {c - a * s, s, -w * w * s, c + a * s};
}

std::int16_t rawWord(double value)
{
    return static_cast<std::int16_t>(std::clamp(std::lround(value), -32767L, 32767L));
}

double wordAt(const SimController& c, std::uint32_t address)
{
    const auto bytes = c.peek(address, 2);
    return static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
}

bool touches(std::uint32_t from, std::size_t count, std::uint32_t address, std::size_t length)
{
    return from < address + length && address < from + count;
}

// The axis and the time it was last brought up to.
struct AxisState {
    SecondOrderAxis axis;
    double at = 0;

    void catchUp(const SimController& c, double now)
    {
        if (now > at)
            axis.advance(now - at, wordAt(c, axisCommandAddress) / 100.0,
                         axisTuning(wordAt(c, axisProportionalAddress) / 100.0,
                                    wordAt(c, axisDerivativeAddress) / 1000.0));
        at = std::max(at, now);
    }

    void show(SimController& c, double now) const
    {
        const double command = wordAt(c, axisCommandAddress) / 100.0;
        const std::array<std::int16_t, motionWords> words = {
            rawWord(axis.position() * 100),
            rawWord(command * 100),
            rawWord((command - axis.position()) * 1000),
            static_cast<std::int16_t>(static_cast<std::int64_t>(now * 100) % 60000),
            rawWord(std::clamp(axis.speed() * 100, -10000.0, 10000.0)),
            static_cast<std::int16_t>((std::fmod(now, 8) < 6 ? 1 : 0) | (static_cast<int>(now) % 10 == 9 ? 2 : 0)),
        };
        std::array<std::uint8_t, 2 * motionWords> bytes{};
        for (std::size_t i = 0; i < words.size(); ++i) {
            bytes[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>((words[i] >> 8) & 0xFF);
        }
        c.poke(axisMotionBlock, bytes);
    }
};

}  // namespace

AxisTuning axisTuning(double proportionalGain, double derivativeGain)
{
    return {std::max(proportionalGain, 0.0) / 10.0, 10.0 * std::max(derivativeGain, 0.0)};
}

void SecondOrderAxis::advance(double seconds, double command, const AxisTuning& tuning)
{
    const double w = 2 * std::numbers::pi * tuning.naturalHz;
    const Transition m = transition(w, tuning.damping, seconds);
    const double error = position_ - command;
    position_ = command + m.ee * error + m.ev * speed_;
    speed_ = m.ve * error + m.vv * speed_;
    if (std::abs(position_) >= stroke) {
        position_ = std::copysign(stroke, position_);
        speed_ = 0;
    }
}

void addDemoAxis(SimController& controller, const DemoClock& clock)
{
    auto state = std::make_shared<AxisState>();
    state->at = clock();

    auto previousRead = controller.readHookForChaining();
    controller.setReadHook([=](SimController& self, std::uint32_t from, std::size_t count) {
        if (previousRead)
            previousRead(self, from, count);
        if (!touches(from, count, axisMotionBlock, 2 * motionWords))
            return;
        const double now = clock();
        state->catchUp(self, now);
        state->show(self, now);
    });
    auto previousWrite = controller.writeHookForChaining();
    controller.setWriteHook([=](SimController& self, std::uint32_t from, std::size_t count) {
        if (previousWrite)
            previousWrite(self, from, count);
        // The loop ran with the old command and gains up to now.
        if (touches(from, count, axisCommandAddress, 2) || touches(from, count, axisProportionalAddress, 2) ||
            touches(from, count, axisDerivativeAddress, 2))
            state->catchUp(self, clock());
    });
}

}  // namespace kvx::sim
