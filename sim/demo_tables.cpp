/*
 * Gives the TOV a position table and an LVDT signal, and the HOY its parameters and a working
 * calibration. Tables and parameters are written once; signals are worked out from the clock by
 * chained read hooks. The HOY's read hook and code hook share one Calibration: codes change the
 * mode, and later reads show it and end a capture whose time is up.
 */
#include "sim/demo_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/demo_bus.h"

namespace kvx::sim {

namespace {

constexpr std::uint32_t paramBase = 0x8100;

// TOV at A: the table of its setup's T line and the LVDT of its V line.
constexpr std::uint32_t tovTable = 0x9000;
constexpr int tovTableEntries = 500;
// The profile fills the first 400 entries; the remaining ones are written as 0, apart from entry
// 400.
constexpr int tovProfileEntries = 400;
constexpr double tovTableScale = 100.0;            // raw per mm
constexpr std::uint32_t tovLvdtSignal = 0x0030;    // word 48
constexpr std::uint32_t tovLvdtOffset = paramBase + 2 * 6;  // Feedback Offset, raw 0.01 mm

// HOY at H: the calibration block.
constexpr std::uint32_t calibrationStatus = 0xC02B;
constexpr std::uint32_t signalWords = 0x0024;
constexpr std::uint32_t nullSpan = 0xC064;
constexpr std::uint32_t valveCommand = 0x0052;
// The mode byte is either this or statusActive with the code's digit in the low bits: 0x85 after
// '5', 0x86 and 0x87 during a capture.
constexpr std::uint8_t statusIdle = 0x04;
constexpr std::uint8_t statusActive = 0x80;
constexpr double captureSeconds = 1.5;  // a capture takes this long before the mode goes back to start

bool touches(std::uint32_t from, std::size_t count, std::uint32_t address, std::size_t length)
{
    return from < address + length && address < from + count;
}

// Clamps before narrowing, so that 40000 is stored as 32767 instead of wrapping to a negative
// value. The low byte goes first, whatever the controller's own byte order.
void pokeWord(SimController& c, std::uint32_t address, long value)
{
    const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L)));
    const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8)};
    c.poke(address, bytes);
}

std::int16_t peekWord(const SimController& c, std::uint32_t address)
{
    const auto bytes = c.peek(address, 2);
    return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
}

// The new hook runs after the earlier ones, so where both write the same bytes the newer value
// stays.
void chainReadHook(SimController& c, SimController::ReadHook hook)
{
    auto previous = c.readHookForChaining();
    c.setReadHook([previous, hook](SimController& self, std::uint32_t from, std::size_t count) {
        if (previous)
            previous(self, from, count);
        hook(self, from, count);
    });
}

// A position profile in mm: up to 120, hold, down to -50, hold, back to 0.
double profileAt(int i)
{
    // A half cosine from 0 to 1, flat at both ends, so that moves and holds join without a jump in
    // speed. Halfway it gives 0.5: entry 50 is 60 mm and entry 240 is 35 mm.
    const auto ease = [](double share) { return 0.5 - 0.5 * std::cos(M_PI * std::clamp(share, 0.0, 1.0)); };
    if (i < 100)
        return 120.0 * ease(i / 100.0);
    if (i < 180)
        return 120.0;
    if (i < 300)
        return 120.0 - 170.0 * ease((i - 180) / 120.0);
    if (i < 350)
        return -50.0;
    return -50.0 + 50.0 * ease((i - 350) / 50.0);
}

void populateTovTable(SimController& c)
{
    for (int i = 0; i < tovTableEntries; ++i) {
        const long raw = i < tovProfileEntries ? std::lround(profileAt(i) * tovTableScale) : 0;
        pokeWord(c, tovTable + 2 * static_cast<std::uint32_t>(i), raw);
    }
    // Written after the loop, which puts 0 here. The cast turns 0x8000 into -32768; as a plain
    // 32768 it would be clamped to 32767. No profile entry comes near this value, as they lie
    // between -5000 and 12000.
    pokeWord(c, tovTable + 2 * tovProfileEntries, static_cast<std::int16_t>(0x8000));
}

// The LVDT signal in percent moves with the offset parameter: centred at an
// offset of 7.5 mm, 0.8 % per mm, with a little ripple.
void populateTovLvdt(SimController& c, const DemoClock& seconds)
{
    chainReadHook(c, [seconds](SimController& self, std::uint32_t from, std::size_t count) {
        if (!touches(from, count, tovLvdtSignal, 2))
            return;
        // Read afresh each time, so an edited offset shows in the next signal.
        const double offsetMm = peekWord(self, tovLvdtOffset) / 100.0;
        const double percent = (7.5 - offsetMm) * 0.8 + 0.3 * std::sin(2 * M_PI * seconds() / 3.0);
        // Maps -100..100 % onto 0..32736, with 0 % at 16368. The offset of 25 set for the TOV is
        // 0.25 mm, which gives 5.8 % and a raw value of 17317 when the ripple is zero.
        const long raw = std::lround((std::clamp(percent, -100.0, 100.0) + 100.0) * 32736.0 / 200.0);
        const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8)};
        self.poke(tovLvdtSignal, bytes);
    });
}

// The HOY's calibration: '5' starts it, '6' and '7' capture null and full
// scale from the live signals (the mode shows the capture for a while), '4'
// ends it.
struct Calibration {
    std::uint8_t status = statusIdle;
    // Clock time of the running capture; negative when there is none, as 0 is a valid time.
    double captureStarted = -1;
};

long percentWord(double percent)
{
    return std::lround(std::clamp(percent, -100.0, 100.0) * 32767.0 / 100.0);
}

// Returns 'A', 'B', the feedback and the valve command, in that order. They depend on time alone,
// so a capture and a read at the same moment see the same signals.
std::array<long, 4> hoySignals(double t)
{
    const double stroke = std::sin(2 * M_PI * t / 8.0);
    return {percentWord(45.0 * stroke + 2.0), percentWord(-40.0 * stroke - 1.5), percentWord(44.0 * stroke + 1.0),
            percentWord(20.0 * std::sin(2 * M_PI * t / 4.0))};
}

void populateHoyCalibration(SimController& c, const DemoClock& seconds)
{
    // Held by both hooks, so the state lives as long as either of them.
    auto state = std::make_shared<Calibration>();
    // Null and span alternate for the three signals, in the layout the captures overwrite.
    const std::array<long, 6> initial{percentWord(2.1), percentWord(97.4), percentWord(-1.2),
                                      percentWord(96.8), percentWord(0.8), percentWord(98.9)};
    for (std::size_t i = 0; i < initial.size(); ++i)
        pokeWord(c, nullSpan + 2 * static_cast<std::uint32_t>(i), initial[i]);
    c.poke(calibrationStatus, std::array<std::uint8_t, 1>{statusIdle});

    chainReadHook(c, [state, seconds](SimController& self, std::uint32_t from, std::size_t count) {
        const double t = seconds();
        if (touches(from, count, signalWords, 16) || touches(from, count, valveCommand, 2)) {
            const auto s = hoySignals(t);
            // Words 1, 2 and 3 carry 'A', 'B' and the feedback on this type.
            pokeWord(self, signalWords + 2, s[0]);
            pokeWord(self, signalWords + 4, s[1]);
            pokeWord(self, signalWords + 6, s[2]);
            pokeWord(self, valveCommand, s[3]);
        }
        // No timer ends a capture: the first read of any address after more than 1.5 s does, and
        // the mode returns to 0x85.
        if (state->captureStarted >= 0 && t - state->captureStarted > captureSeconds) {
            state->captureStarted = -1;
            state->status = statusActive | 5;
        }
        self.poke(calibrationStatus, std::array<std::uint8_t, 1>{state->status});
    });
    // Captures take the signals as they are when the code arrives, not those last read. For '7'
    // the second signal goes to 0xC064 + 4 + 2 = 0xC06A.
    c.setCodeHook([state, seconds](SimController& self, char code) {
        const bool active = (state->status & statusActive) != 0;
        const auto s = hoySignals(seconds());
        switch (code) {
        case '5': state->status = statusActive | 5; break;
        case '4':
            state->status = statusIdle;
            // Otherwise a capture still running would make the ended calibration active again once
            // its time was up.
            state->captureStarted = -1;
            break;
        case '6':
        case '7':
            // Without a '5' first, a capture code leaves both the block and the mode alone.
            if (!active)
                break;
            // Null words at 0, 4, 8; span words at 2, 6, 10 of the block.
            for (std::size_t k = 0; k < 3; ++k)
                pokeWord(self, nullSpan + 4 * static_cast<std::uint32_t>(k) + (code == '7' ? 2 : 0), s[k]);
            state->status = static_cast<std::uint8_t>(statusActive | (code - '0'));
            state->captureStarted = seconds();
            break;
        default: break;
        }
    });
}

}  // namespace

// Writes identity and parameters only; the calibration is added by populateTableDemo once the
// station is on the bus.
void populateHoy(SimController& c)
{
    setOlderIdentity(c, "HOY", 'A', "21 Sep.2004", "ES01740 v1.12", "Servo valve, LVDT feedback");
    const std::vector<std::pair<int, long>> params{{1, 1500}, {2, 250}, {3, 80}, {4, 0}, {5, 1000},
                                                   {6, -30},  {7, 10},  {9, 'H'}, {10, 0x0001}};
    for (const auto& [number, raw] : params)
        pokeWord(c, paramBase + 2 * static_cast<std::uint32_t>(number), raw);
}

void populateTableDemo(SimBus& bus, const DemoClock& clock)
{
    if (SimController* tov = bus.find('A')) {
        populateTovTable(*tov);
        populateTovLvdt(*tov, clock);
    }
    if (SimController* hoy = bus.find('H'))
        populateHoyCalibration(*hoy, clock);
}

}  // namespace kvx::sim
