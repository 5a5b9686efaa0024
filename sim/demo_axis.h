// A loop to tune on the demo line: the TOV at A drives a simulated axis whose
// position follows its Position Command parameter as a second-order loop. Its
// natural frequency follows the Proportional Gain and its damping ratio the
// Derivative Gain, so that changing them in the parameter editor and stepping
// the command gives a visibly different step response.
#pragma once

#include "sim/demo_clock.h"
#include "sim/sim_controller.h"

namespace kvx::sim {

// The loop's tuning from the controller's gains: natural frequency in hertz =
// Proportional Gain / 10, damping ratio = 10 x Derivative Gain (negative
// gains count as 0).
struct AxisTuning {
    double naturalHz = 0;
    double damping = 0;
};
AxisTuning axisTuning(double proportionalGain, double derivativeGain);

// The axis: position (mm) and speed (mm/s), moved exactly as the loop
// x'' = w^2 (command - x) - 2 zeta w x' moves them over a time in which the
// command and the tuning stay as they are. The stroke ends at +-stroke mm.
class SecondOrderAxis {
public:
    static constexpr double stroke = 320.0;

    double position() const { return position_; }
    double speed() const { return speed_; }
    void advance(double seconds, double command, const AxisTuning& tuning);

private:
    double position_ = 0;
    double speed_ = 0;
};

// The TOV's parameters the loop follows (16-bit words at 0x8100 + 2 x number)
// and its motion block at 0x0300: position and command in 0.01 mm, the
// following error in 0.001 mm, a scan count, the valve output and the loop's
// state bits.
inline constexpr std::uint32_t axisCommandAddress = 0x8102;       // Position Command, 0.01 mm
inline constexpr std::uint32_t axisProportionalAddress = 0x8104;  // Proportional Gain, 0.01
inline constexpr std::uint32_t axisDerivativeAddress = 0x8108;    // Derivative Gain, 0.001
inline constexpr std::uint32_t axisMotionBlock = 0x0300;

// Starts the axis at rest at 0 mm at the clock's present time. Chains any read
// and write hooks already in place.
void addDemoAxis(SimController& controller, const DemoClock& clock);

}  // namespace kvx::sim
