// The program upload against the simulated flash receiver (timing model off,
// so the steps' pauses are returned, not waited): the pieces on the wire, the
// gauge, XOFF and XON, the two transmit errors, a piece that cannot be
// written, Cancel, and the files that have nothing to send.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/serial_port.h"
#include "memtools/program_upload.h"
#include "sim/flash_receiver.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

using namespace std::chrono_literals;

// `count` lines of `length` bytes each, the line feed included.
std::string lines(int count, std::size_t length)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += ":" + std::string(length - 2, static_cast<char>('A' + i % 26)) + "\n";
    return text;
}

class ProgramUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        receiver = &shell.bus.addFlashReceiver(19200, {});
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.openSimLine());
        shell.bus.clearWire();
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    // Runs every step; records the gauge after each and every pause asked for.
    void run(ProgramUpload& upload)
    {
        while (const auto pause = upload.step()) {
            pauses.push_back(*pause);
            if (gauge.empty() || gauge.back() != upload.percent())
                gauge.push_back(upload.percent());
        }
        if (gauge.empty() || gauge.back() != upload.percent())
            gauge.push_back(upload.percent());
    }
    ProgramUpload loaded(const std::string& text)
    {
        ProgramUpload upload(shell.serialPort, shell.scriptedHost);
        upload.loadText(text);
        return upload;
    }

    SimShell shell;
    sim::FlashReceiver* receiver = nullptr;
    std::vector<int> gauge;
    std::vector<std::chrono::milliseconds> pauses;
};

TEST_F(ProgramUploadTest, TenLinesOf47BytesGoOnePerAnswerInTenPercentSteps)
{
    const std::string program = lines(10, 47);
    ASSERT_EQ(program.size(), 470u);
    ProgramUpload upload = loaded(program);
    run(upload);
    EXPECT_EQ(upload.outcome(), ProgramUpload::Outcome::Done);
    EXPECT_EQ(gauge, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(9, 2ms)) << "2 ms after each answer";
    // Sent as it stands: no station, no framing, no check byte.
    const auto sent = shell.bus.hostBytes();
    EXPECT_EQ(std::string(sent.begin(), sent.end()), program);
    EXPECT_EQ(receiver->program(), program);
    EXPECT_EQ(receiver->pieces(), 10u);
    EXPECT_EQ(shell.scriptedHost.beeps, 0);
}

TEST_F(ProgramUploadTest, XoffMakesOneBeepAndASecondsPauseThenXonGoesOn)
{
    receiver->schedule.xoffEvery = 2;
    ProgramUpload upload = loaded(lines(3, 47));
    run(upload);
    EXPECT_EQ(upload.outcome(), ProgramUpload::Outcome::Done);
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{2ms, 1000ms, 2ms}));
    EXPECT_EQ(receiver->pieces(), 3u);
}

TEST_F(ProgramUploadTest, LongLinesGoInPiecesOf77)
{
    const std::string program = std::string(200, 'S') + "\n" + std::string(77, 'T') + "\nend";
    ProgramUpload upload = loaded(program);
    run(upload);
    EXPECT_EQ(upload.outcome(), ProgramUpload::Outcome::Done);
    // 77 + 77 + 47, then 77 and the line feed alone, then the unterminated last line.
    EXPECT_EQ(receiver->pieces(), 6u);
    EXPECT_EQ(upload.line(), 6);
    EXPECT_EQ(receiver->program(), program);
}

TEST_F(ProgramUploadTest, TextIsReadAsTextModeReadsIt)
{
    ProgramUpload upload = loaded("S1 first\r\nS9 last\r\n\x1A garbage after the end");
    run(upload);
    EXPECT_EQ(receiver->program(), "S1 first\nS9 last\n");
}

// A file saved with CR-only line ends goes line by line too, each line ending
// in a line feed as from any other file.
TEST_F(ProgramUploadTest, CrOnlyLineEndsEndLinesAsWell)
{
    ProgramUpload upload = loaded("S1 first\rS2 second\r\nS9 last\r");
    run(upload);
    EXPECT_EQ(receiver->program(), "S1 first\nS2 second\nS9 last\n");
    EXPECT_EQ(receiver->pieces(), 3u);
}

TEST_F(ProgramUploadTest, NoAnswerIsError2)
{
    receiver->schedule.silentFrom = 3;
    ProgramUpload upload = loaded(lines(5, 47));
    shell.scriptedHost.expect("Error 2 Sending File To Controller. ", "File Transmit Error");
    run(upload);
    EXPECT_EQ(upload.outcome(), ProgramUpload::Outcome::Failed);
    EXPECT_EQ(upload.line(), 3);
    EXPECT_EQ(receiver->pieces(), 3u) << "nothing after the unanswered line";
    EXPECT_EQ(shell.scriptedHost.shown.back().icon, Icon::Warning);
}

TEST_F(ProgramUploadTest, XoffWithoutXonIsError1After5000Reads)
{
    receiver->schedule.stuckAt = 2;
    ProgramUpload upload = loaded(lines(5, 47));
    shell.scriptedHost.expect("Error 1 Sending File To Controller. ", "File Transmit Error");
    run(upload);
    EXPECT_EQ(upload.outcome(), ProgramUpload::Outcome::Failed);
    EXPECT_EQ(receiver->pieces(), 2u);
    EXPECT_EQ(pauses.size(), 1u + 1u + (ProgramUpload::xonReads - 1)) << "a step per read";
}

TEST_F(ProgramUploadTest, APieceThatCannotBeWrittenEndsTheUploadNamingIt)
{
    ProgramUpload upload = loaded(lines(5, 47));
    ASSERT_TRUE(upload.step());
    ASSERT_TRUE(upload.step());
    shell.bus.unplugged = true;
    shell.scriptedHost.expect(pieceNotSentText(3), "File Transmit Error");
    EXPECT_FALSE(upload.step());
    EXPECT_EQ(upload.outcome(), ProgramUpload::Outcome::Failed);
    EXPECT_LT(upload.percent(), 100);
}

TEST_F(ProgramUploadTest, CancelEndsBetweenLinesAndSaysSo)
{
    ProgramUpload upload = loaded(lines(5, 47));
    ASSERT_TRUE(upload.step());
    ASSERT_TRUE(upload.step());
    upload.cancel();
    shell.scriptedHost.expect("Upload cancelled after line 2: the controller has not received the whole program.",
                              "Programming To Flash");
    EXPECT_FALSE(upload.step());
    EXPECT_EQ(upload.outcome(), ProgramUpload::Outcome::Cancelled);
    EXPECT_EQ(receiver->pieces(), 2u);
}

// The receiver takes only the upload's writes: framed requests before and
// after it, in either framing, are neither program text nor answered.
TEST(ProgramUploadFramingTest, RequestsAroundTheUploadAreNoProgram)
{
    for (const ProtocolMode mode : {ProtocolMode::Soh, ProtocolMode::NineBit}) {
        SimShell shell;
        shell.bus.add('D', 19200, mode, sim::Generation::Newer).poke(0x100F0, std::vector<std::uint8_t>{'B', 'I', 'R'});
        auto& receiver = shell.bus.addFlashReceiver(19200, {});
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.openSimLine(19200, mode));
        std::vector<std::uint8_t> type(3);
        ASSERT_EQ(readBlock(shell.serialLink, 'D', 0x100F0, type), LinkError::None);

        const std::string program = lines(3, 47);
        ProgramUpload upload(shell.serialPort, shell.scriptedHost);
        upload.loadText(program);
        while (upload.step()) {
        }
        EXPECT_EQ(upload.outcome(), ProgramUpload::Outcome::Done);
        EXPECT_EQ(receiver.program(), program);
        EXPECT_EQ(receiver.pieces(), 3u);

        ASSERT_EQ(readBlock(shell.serialLink, 'D', 0x100F0, type), LinkError::None);
        EXPECT_EQ(type, (std::vector<std::uint8_t>{'B', 'I', 'R'}));
        EXPECT_EQ(shell.serialLink.failedAttempts, 0u);
        EXPECT_EQ(receiver.pieces(), 3u);
    }
}

// The gauge counts lines against a file of 47-byte lines; it never divides by
// zero, never passes 100 and ends at 100 when everything went.
struct GaugeCase {
    const char* name;
    std::string program;
    std::vector<int> gauge;
};

class ProgramUploadGaugeTest : public ProgramUploadTest, public ::testing::WithParamInterface<GaugeCase> {};

TEST_P(ProgramUploadGaugeTest, Steps)
{
    ProgramUpload upload = loaded(GetParam().program);
    run(upload);
    EXPECT_EQ(upload.outcome(), ProgramUpload::Outcome::Done);
    EXPECT_EQ(gauge, GetParam().gauge);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProgramUploadGaugeTest,
    ::testing::Values(GaugeCase{"shorter_than_one_line", lines(2, 15), {50, 100}},
                      GaugeCase{"short_lines", lines(4, 30), {50, 100}},       // 120 bytes: E = 2
                      GaugeCase{"long_lines", lines(3, 70), {25, 50, 100}}),  // 210 bytes: E = 4
    [](const auto& info) { return info.param.name; });

// A file that cannot be opened, and one with nothing to send (empty, or
// ending at once with Ctrl+Z), say "Length is zero" and send nothing: an
// empty file never ends at a full gauge as if the controller had a program.
TEST_F(ProgramUploadTest, AFileThatCannotBeOpenedOrHoldsNothingSaysLengthIsZero)
{
    TempDir dir;
    dir.write("empty.ram", "");
    dir.write("ctrlz.ram", "\x1A:rest");
    for (const auto& file : {dir / "missing.ram", dir.path(), dir / "empty.ram", dir / "ctrlz.ram"}) {
        ProgramUpload upload(shell.serialPort, shell.scriptedHost);
        shell.scriptedHost.expect("Length is zero", "Read");
        EXPECT_FALSE(upload.load(file)) << file;
        EXPECT_FALSE(upload.step()) << file;
        EXPECT_EQ(upload.outcome(), ProgramUpload::Outcome::Failed) << file;
        EXPECT_EQ(upload.percent(), 0) << file;
    }
    EXPECT_TRUE(shell.bus.hostBytes().empty());
}

}  // namespace
}  // namespace kvx::test
