// The LVDT setup's logic against a simulated controller: the filtered signal,
// the marker and bar geometry, Start, Restart and the offset in adjust mode,
// and the close that always writes, saves and sends '0'.
#include <gtest/gtest.h>

#include "link/controller_types.h"
#include "sim/sim_bus.h"
#include "support/sim_shell.h"
#include "tables/lvdt_setup.h"

namespace kvx::test {
namespace {

constexpr const char* startCaption = " ";
// The two-byte word of parameter 6: 0x8100 + 12 = 0x810C.
constexpr std::uint32_t offsetAddress = 0x8100 + 2 * 6;

TEST(LvdtGeometryTest, MarkerBarAndScale)
{
    const LvdtGeometry g(8, 16);
    EXPECT_EQ(g.clientWidth(), 328);
    EXPECT_EQ(g.clientHeight(), 246);
    EXPECT_EQ(g.bar(), (EdgeRect{78, 78, 238, 94}));
    EXPECT_EQ(g.markerLeft(), 79);
    // The bar's middle is 78 + 160 / 2 = 158, and half a character of 4 pixels to the left gives
    // 154. When the range starts at zero there is no separate zero label.
    EXPECT_EQ(g.zeroLabelX(-10, 10), 154);
    EXPECT_EQ(g.zeroLabelX(0, 10), std::nullopt);
    EXPECT_EQ(g.rulerY(), 108);
    EXPECT_EQ(g.rulerMark(20, 20), 238);

    struct Case {
        int signal;
        int x;
        EdgeRect block;
        bool line;
    };
    // The marker runs from 79 to 237, 158 pixels. Signal 0 is halfway between -10 and 10, so x =
    // 79 + 79 = 158. Its block spans x - 4 to x + 5; at the left end it is shifted to keep its
    // width, at the right end it is cut off at 237. The line is drawn just for the inner position.
    const Case cases[] = {
        {0, 158, {154, 79, 163, 93}, true},
        {-30, 79, {79, 79, 88, 93}, false},   // beyond the minimum: the bar's left end
        {10, 237, {233, 79, 237, 93}, false},  // the maximum: the bar's right end, the block kept on it
        {30, 237, {233, 79, 237, 93}, false},
    };
    for (const Case& c : cases) {
        const int x = g.markerX(c.signal, -10, 10);
        EXPECT_EQ(x, c.x) << c.signal;
        EXPECT_EQ(g.markerBlock(x), c.block) << c.signal;
        EXPECT_EQ(g.markerLine(x), c.line) << c.signal;
    }
    EXPECT_EQ(g.markerX(5, 3, 3), g.markerLeft()) << "an empty range puts the marker at the left end";
    EXPECT_EQ(LvdtSetup::number(-30), " -30");
}

TEST(LvdtSignalTest, RawWordToPercent)
{
    EXPECT_DOUBLE_EQ(lvdtSignalPercent(0), -100.0);
    EXPECT_DOUBLE_EQ(lvdtSignalPercent(16368), 0.0);
    EXPECT_DOUBLE_EQ(lvdtSignalPercent(32736), 100.0);
    // 16368 is the zero point and 163.68 counts make one percent, so 164 counts above zero give
    // 164 / 163.68 = 1.002.
    EXPECT_NEAR(lvdtSignalPercent(16532), 1.002, 1e-3);
}

class LvdtSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = &shell.bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.openSimLine());
        ControllerSession& s = shell.controllerSession;
        s.identity = {'A', 'A', typeCodeTov, 1021, 123, true};
        s.paramCount = 2;
        s.params[0].number = 5;
        s.params[1].number = 6;
        s.params[1].kind = 'I';
        s.params[1].maximum = 50;
        s.params[1].minimum = -50;
        // The setup names its offset by parameter number, not by index: 6 is found at params[1],
        // whose limits of -50 and 50 bound the slider.
        s.lvdt.second.value = 6;
        pokeOffset(12);
        setSignal(16368);
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }
    void setSignal(std::uint16_t raw)
    {
        // Low byte first: 16532 is 0x4094, written as 0x94, 0x40.
        controller->poke(48, std::vector<std::uint8_t>{static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8)});
    }
    void pokeOffset(std::int16_t raw)
    {
        controller->poke(offsetAddress, std::vector<std::uint8_t>{static_cast<std::uint8_t>(raw),
                                                                  static_cast<std::uint8_t>(raw >> 8)});
    }
    std::int16_t offsetInController() const
    {
        const auto b = controller->peek(offsetAddress, 2);
        // The two bytes are joined as an int, so the cast is what restores the sign: 0xCE, 0xFF is
        // 65486 before it and -50 after.
        return static_cast<std::int16_t>(b[0] | (b[1] << 8));
    }
    void startAdjusting(LvdtSetup& lvdt)
    {
        // Queued before start, because the question is answered while start runs. A failed ASSERT
        // below leaves this helper but not the calling test.
        shell.scriptedHost.expect(std::string(lvdtStartQuestion), startCaption, Answer::Yes);
        lvdt.start();
        ASSERT_TRUE(lvdt.adjustMode());
    }

    SimShell shell;
    sim::SimController* controller = nullptr;
};

TEST_F(LvdtSetupTest, SetUpReadsTheOffsetAndTheSignalSettlesByAFifthPerTick)
{
    LvdtSetup lvdt(shell, 0);
    ASSERT_TRUE(lvdt.valid());
    EXPECT_EQ(lvdt.offsetShown(), 12);
    EXPECT_TRUE(lvdt.startEnabled());
    EXPECT_FALSE(lvdt.restartEnabled());
    lvdt.tick();
    EXPECT_EQ(lvdt.signalShown(), 0);

    setSignal(16532);
    lvdt.tick();
    EXPECT_NEAR(lvdt.filteredSignal(), 0.2 * 1.002, 1e-3) << "a fifth of the distance";
    int ticks = 1;
    // The limit of 100 ends the loop if the signal never arrives.
    while (lvdt.signalShown() == 0 && ticks < 100) {
        lvdt.tick();
        ++ticks;
    }
    EXPECT_EQ(lvdt.signalShown(), 1);
    // After n ticks the filter holds 1.00196 * (1 - 0.8^n), which first reaches 1 at n = 28. The
    // shown value is cut, not rounded; rounding would show 1 after four ticks.
    EXPECT_EQ(ticks, 28);
}

TEST_F(LvdtSetupTest, WithoutTheOffsetParameterTheScreenCloses)
{
    // No parameter has number 99, so the setup is not valid and must not send a single request.
    shell.controllerSession.lvdt.second.value = 99;
    LvdtSetup lvdt(shell, 0);
    EXPECT_FALSE(lvdt.valid());
    EXPECT_EQ(controller->requestsAnswered, 0u);
}

TEST_F(LvdtSetupTest, StartWritesAndSavesTheOffsetThenSendsOne)
{
    LvdtSetup lvdt(shell, 0);
    shell.scriptedHost.expect(std::string(lvdtStartQuestion), startCaption, Answer::No);
    lvdt.start();
    EXPECT_FALSE(lvdt.adjustMode());
    EXPECT_TRUE(controller->codesReceived.empty());
    EXPECT_TRUE(lvdt.live().polling()) << "polling is on again after the box";

    // The controller's word is changed behind the setup's back, so finding 12 there afterwards
    // proves that start wrote it.
    pokeOffset(0);
    startAdjusting(lvdt);
    EXPECT_EQ(offsetInController(), 12);
    EXPECT_EQ(controller->storesReceived, std::vector<std::uint8_t>{6});
    EXPECT_EQ(controller->codesReceived, std::vector<char>{'1'});
    EXPECT_FALSE(lvdt.startEnabled());
    EXPECT_TRUE(lvdt.restartEnabled());
    // A written value is no longer pending: both arrays must agree for the offset's index.
    EXPECT_EQ(shell.controllerSession.pendingValues[1], shell.controllerSession.currentValues[1]);
}

TEST_F(LvdtSetupTest, PlusAndMinusOnlyInAdjustModeAndWithinTheLimits)
{
    LvdtSetup lvdt(shell, 0);
    lvdt.step(+1);  // not in adjust mode: nothing changes
    EXPECT_EQ(lvdt.offsetShown(), 12);
    EXPECT_EQ(controller->requestsAnswered, 1u) << "only the set-up's read";

    startAdjusting(lvdt);
    lvdt.step(-1);
    EXPECT_EQ(lvdt.offsetShown(), 11);
    EXPECT_EQ(offsetInController(), 11);
    // Position 100 is 100 steps above the minimum: -50 + 100 = 50.
    lvdt.sliderReleased(100);  // slider 0..100 stands for -50..50
    EXPECT_EQ(lvdt.offsetShown(), 50);
    // The shown value cannot rise above 50, so a write at the limit would be invisible unless the
    // controller held something else first.
    pokeOffset(0);
    lvdt.step(+1);  // at the maximum, "+" writes the maximum again
    EXPECT_EQ(lvdt.offsetShown(), 50);
    EXPECT_EQ(offsetInController(), 50);
    EXPECT_EQ(lvdt.sliderPosition(), 100);
    EXPECT_EQ(lvdt.sliderTickInterval(), 10);
    // The one store came from Start; step and slider write the value without saving it.
    EXPECT_EQ(controller->storesReceived.size(), 1u) << "live changes are not stored";
}

TEST_F(LvdtSetupTest, RestartSendsZeroAndLeavesAdjustMode)
{
    LvdtSetup lvdt(shell, 0);
    startAdjusting(lvdt);
    lvdt.restart();
    EXPECT_FALSE(lvdt.adjustMode());
    EXPECT_EQ(controller->codesReceived, (std::vector<char>{'1', '0'}));
    // Start saved the offset once and Restart saves it again.
    EXPECT_EQ(controller->storesReceived.size(), 2u);
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
}

TEST_F(LvdtSetupTest, HoldingTheSignalAtZeroInAdjustModeBeepsEveryEleventhTick)
{
    LvdtSetup lvdt(shell, 0);
    // Eleven ticks would be enough for a beep in adjust mode. They must not count towards the one
    // expected after Start either.
    for (int i = 0; i < 11; ++i)
        lvdt.tick();
    EXPECT_EQ(shell.scriptedHost.beeps, 0) << "not in adjust mode";
    startAdjusting(lvdt);
    for (int i = 0; i < 10; ++i)
        lvdt.tick();
    EXPECT_EQ(shell.scriptedHost.beeps, 0);
    lvdt.tick();
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
    // The count starts over after a beep, so the second comes at tick 22, not at tick 12.
    for (int i = 0; i < 11; ++i)
        lvdt.tick();
    EXPECT_EQ(shell.scriptedHost.beeps, 2);
}

TEST_F(LvdtSetupTest, ClosingWithoutStartStillWritesSavesAndSendsZero)
{
    LvdtSetup lvdt(shell, 0);
    // Clears the controller's word so that the write made on closing can be seen.
    pokeOffset(0);
    EXPECT_FALSE(lvdt.requestClose()) << "the close waits for the next tick";
    EXPECT_TRUE(controller->codesReceived.empty());
    // The tick after the request carries out the close: it writes 12, stores parameter 6 and sends
    // '0', though Start was never pressed.
    lvdt.tick();
    EXPECT_TRUE(lvdt.closeDue());
    EXPECT_EQ(offsetInController(), 12);
    EXPECT_EQ(controller->storesReceived, std::vector<std::uint8_t>{6});
    EXPECT_EQ(controller->codesReceived, std::vector<char>{'0'});
    // The tick has already run the sequence; calling it again must not send a second '0'.
    lvdt.closeSequence();  // once only
    EXPECT_EQ(controller->codesReceived.size(), 1u);
}

}  // namespace
}  // namespace kvx::test
