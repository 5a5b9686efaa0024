// The calibration screen's logic against a simulated controller: the status
// byte, the signal and null/span words by type, the failure rule, the
// availability of the commands and the codes they send.
#include <gtest/gtest.h>

#include <set>

#include "link/controller_types.h"
#include "link/link_error.h"
#include "sim/sim_bus.h"
#include "support/sim_shell.h"
#include "tables/calibration.h"

namespace kvx::test {
namespace {

// Caption of the message box that reports a failed read.
constexpr const char* comms = "KVX COMMUNICATIONS";

TEST(CalibrationStatusTest, StatusByteLines)
{
    struct Case {
        std::uint8_t byte;
        std::string_view active, mode, reading, data, calibrate;
    };
    // Bit 7 is active, bit 6 invalid calibrate, bit 5 invalid data, bit 4 invalid reading, and the
    // low four bits are the mode. 0x27 is mode 7 with just bit 5 set. 0x1F has 15 in its low bits,
    // so a mode taken from three bits would wrongly show CAPTURE FS instead of IDLE.
    const Case cases[] = {
        {0x85, "YES", "CAL. START  ", " NO", " NO", " NO"},
        {0x04, " NO", "IDLE        ", " NO", " NO", " NO"},
        {0xF6, "YES", "CAPTURE NULL", "YES", "YES", "YES"},
        {0x27, " NO", "CAPTURE FS  ", " NO", "YES", " NO"},
        {0x1F, " NO", "IDLE        ", "YES", " NO", " NO"},
    };
    for (const Case& c : cases) {
        const CalibrationStatus s = decodeCalibrationStatus(c.byte);
        // The cast makes a failure print the byte as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(yesNoText(s.active), c.active) << int(c.byte);
        EXPECT_EQ(calibrationModeText(s.mode()), c.mode) << int(c.byte);
        EXPECT_EQ(yesNoText(s.invalidReading), c.reading) << int(c.byte);
        EXPECT_EQ(yesNoText(s.invalidData), c.data) << int(c.byte);
        EXPECT_EQ(yesNoText(s.invalidCalibrate), c.calibrate) << int(c.byte);
    }
}

TEST(CalibrationStatusTest, WordsArePercentOfFullScale)
{
    EXPECT_EQ(calibrationPercent(32767), "  100.0");
    EXPECT_EQ(calibrationPercent(static_cast<std::int16_t>(0x8001)), " -100.0");
    EXPECT_EQ(calibrationPercent(0), "    0.0");
    // The negative side of a 16-bit word has one step more than the positive side; with one
    // decimal, -32768 and -32767 both show as -100.0.
    EXPECT_EQ(calibrationPercent(static_cast<std::int16_t>(0x8000)), " -100.0");
    EXPECT_EQ(calibrationPercent(16384), "   50.0");
}

class CalibrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = &shell.bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
        shell.hostSettings.serial.replyTimeoutMs = 5;
        // A fatal failure here keeps the test body from running on a closed line.
        ASSERT_TRUE(shell.openSimLine());
        shell.controllerSession.identity = {'A', 'A', typeCodeLuf, 1740, 112, true};
        // Signal word k holds 1000 (k + 1); null and span words 100 (k + 1).
        std::vector<std::uint8_t> signals, nullSpan;
        for (int k = 0; k < 8; ++k) {
            // Words go in low byte first: 3000 is 0x0BB8, so 0xB8 is pushed before 0x0B.
            signals.push_back(static_cast<std::uint8_t>(1000 * (k + 1)));
            signals.push_back(static_cast<std::uint8_t>((1000 * (k + 1)) >> 8));
        }
        for (int k = 0; k < 6; ++k)
            nullSpan.insert(nullSpan.end(), {static_cast<std::uint8_t>(100 * (k + 1)),
                                             static_cast<std::uint8_t>((100 * (k + 1)) >> 8)});
        controller->poke(0x0024, signals);
        controller->poke(0xC064, nullSpan);
        // Low byte first again: the word is 0x7FFF, 32767, which the screen shows as 100.0.
        controller->poke(0x0052, std::vector<std::uint8_t>{0xFF, 0x7F});
        // The default is idle, mode 4 with the active bit clear; tests that need calibration
        // active set their own byte afterwards.
        setStatus(0x04);
    }
    // Without this check a message that a test expected but that never came would go unnoticed.
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }
    void setStatus(std::uint8_t byte) { controller->poke(0xC02B, std::vector<std::uint8_t>{byte}); }
    // The reads at these addresses answer with a bad check byte.
    void failReadsAt(std::set<std::uint32_t> addresses)
    {
        // The hook outlives this call, so it holds its own copy of the addresses. It assigns the
        // flag on each read, true or false, so a good address clears the fault left by a bad one
        // before it.
        controller->setReadHook([addresses](sim::SimController& self, std::uint32_t address, std::size_t) {
            self.faults.corruptCheck = addresses.contains(address);
        });
    }

    SimShell shell;
    // Points at the controller in shell.bus, set in SetUp; the fixture does not delete it.
    sim::SimController* controller = nullptr;
};

TEST_F(CalibrationTest, AnUpdateShowsStatusSignalsNullsAndSpans)
{
    CalibrationScreen screen(shell);
    setStatus(0x85);
    screen.tick();
    EXPECT_EQ(screen.leftValues()[0], "YES");
    EXPECT_EQ(screen.leftValues()[1], "CAL. START  ");
    // 'A' transducer word 3, 'B' word 0, feedback word 2 on this type.
    EXPECT_EQ(screen.rightValues()[0], calibrationPercent(4000));
    EXPECT_EQ(screen.rightValues()[1], calibrationPercent(1000));
    EXPECT_EQ(screen.rightValues()[2], calibrationPercent(3000));
    // The word at 0x0052.
    EXPECT_EQ(screen.rightValues()[3], "  100.0");
    // Nulls and spans fill rows 4 to 9 in controller order: k = 5 is word 600 in row 9.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(screen.rightValues()[4 + k], calibrationPercent(static_cast<std::int16_t>(100 * (k + 1))));
    EXPECT_TRUE(screen.calibrationActive());
    EXPECT_TRUE(screen.enabled(calcmd::captureNull));
    EXPECT_TRUE(screen.enabled(calcmd::saveToEeprom));
}

// Same memory, other words: this type shows signal words 1, 2 and 3 in order, where the fixture's
// type takes words 3, 0 and 2.
TEST_F(CalibrationTest, HoyShowsItsOwnSignalWords)
{
    shell.controllerSession.identity.typeCode = typeCodeHoy;
    CalibrationScreen screen(shell);
    screen.tick();
    EXPECT_EQ(screen.rightValues()[0], calibrationPercent(2000));  // bytes 2-3
    EXPECT_EQ(screen.rightValues()[1], calibrationPercent(3000));
    EXPECT_EQ(screen.rightValues()[2], calibrationPercent(4000));
}

TEST_F(CalibrationTest, MoreFailedReadsThanGoodOnesCloseTheScreenOnTheNextTick)
{
    struct Case {
        std::set<std::uint32_t> failing;
        bool closes;
    };
    // A tick makes four reads. Three failed against one good closes the screen; two against two
    // does not, so a tie keeps it open.
    const Case cases[] = {
        {{0xC02B, 0x0024, 0xC064}, true},
        {{0xC02B, 0x0052}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        CalibrationScreen screen(shell);
        failReadsAt(c.failing);
        // One message box for each failed read, expected before the tick that raises them.
        for (std::size_t i = 0; i < c.failing.size(); ++i)
            shell.scriptedHost.expect(linkErrorMessage('A', LinkError::Checksum), comms);
        screen.tick();
        // The tick that fails does not close the screen itself; its count is acted on at the start
        // of the next one.
        EXPECT_FALSE(screen.closeDue()) << c.failing.size();
        // With the faults gone, a close after the second tick can come only from what the first
        // tick counted.
        failReadsAt({});
        screen.tick();
        EXPECT_EQ(screen.closeDue(), c.closes) << c.failing.size() << " of 4 reads failed";
        shell.scriptedHost.verifyAllShown();
    }
}

TEST_F(CalibrationTest, CommandsSendTheirCodesWhileCalibrationIsActive)
{
    CalibrationScreen screen(shell);
    screen.tick();
    EXPECT_FALSE(screen.calibrationActive());
    EXPECT_TRUE(screen.enabled(calcmd::calibrate));
    // Exit is offered even though calibration is not active.
    EXPECT_TRUE(screen.enabled(calcmd::exitCalibrate));
    // Capture Null while the controller is idle does nothing.
    EXPECT_FALSE(screen.run(calcmd::captureNull));
    EXPECT_TRUE(controller->codesReceived.empty());

    EXPECT_TRUE(screen.run(calcmd::calibrate));
    // The test plays the controller's part: it sets mode 5 with the active bit, and the screen
    // learns of it at the next tick, not from having sent the code.
    setStatus(0x85);
    screen.tick();
    EXPECT_TRUE(screen.takeAvailabilityChange());
    shell.scriptedHost.expect("NULL Positions Captured.", "");
    EXPECT_TRUE(screen.run(calcmd::captureNull));
    // Polling has to be on again once the message box is closed.
    EXPECT_TRUE(shell.controllerSession.pollingEnabled);
    shell.scriptedHost.expect("Full Scale Positions Captured.", "");
    EXPECT_TRUE(screen.run(calcmd::captureFullScale));
    EXPECT_TRUE(screen.run(calcmd::saveKey));
    EXPECT_TRUE(screen.run(calcmd::exitCalibrate));
    // Calibrate, capture null, capture full scale and exit send '5', '6', '7' and '4'. The save
    // between the last two sends no code; it shows up as the store of 255.
    EXPECT_EQ(controller->codesReceived, (std::vector<char>{'5', '6', '7', '4'}));
    EXPECT_EQ(controller->storesReceived, std::vector<std::uint8_t>{255});

    // Modes 6 and 7 keep calibration active; another clears it.
    setStatus(0x86);
    screen.tick();
    EXPECT_TRUE(screen.calibrationActive());
    setStatus(0x04);
    screen.tick();
    EXPECT_FALSE(screen.calibrationActive());
}

TEST_F(CalibrationTest, BelowTheEditLevelOnlyExitCalibrateIsOffered)
{
    // The shell starts below this level, so the commands are withheld although the status byte
    // says calibration is active.
    shell.controllerSession.screenLevels[calibrateScreen].editLevel = 1;
    setStatus(0x85);
    CalibrationScreen screen(shell);
    screen.tick();
    for (const int command : {calcmd::calibrate, calcmd::captureNull, calcmd::captureFullScale, calcmd::saveToEeprom})
        EXPECT_FALSE(screen.enabled(command)) << command;
    EXPECT_TRUE(screen.enabled(calcmd::exitCalibrate));
    // Raising the level takes effect without another tick, because enabled looks at the level when
    // it is asked.
    shell.level = 1;
    EXPECT_TRUE(screen.enabled(calcmd::captureNull));
}

TEST_F(CalibrationTest, OfflineNothingIsRead)
{
    shell.controllerSession.identity.online = false;
    CalibrationScreen screen(shell);
    screen.tick();
    // Not one request reached the controller, so the value fields stay empty rather than showing
    // zeros.
    EXPECT_EQ(controller->requestsAnswered, 0u);
    EXPECT_EQ(screen.leftValues()[0], "");
    EXPECT_FALSE(screen.enabled(calcmd::calibrate));
}

}  // namespace
}  // namespace kvx::test
