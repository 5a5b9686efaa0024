/*
 * Runs the serial device against a pseudo-terminal, so that no hardware is needed: the device
 * opens the slave end by its path, and the test writes and reads the master end as the far side of
 * the line. The fixture makes a new pair for each of its tests but leaves the open to the test,
 * which must come before any transfer. Time limits have a tight lower bound where a wait is
 * promised and a generous upper one, so that a slow machine does not fail them.
 */
#include "link/posix_serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kvx {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An assertion result instead of a bool, so that a failure prints both the text and the part it
// lacks.
testing::AssertionResult mentions(const std::string& text, const std::string& part)
{
    if (text.find(part) != std::string::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << '"' << text << "\" does not mention \"" << part << '"';
}

// A pseudo-terminal: the device under test opens its slave end, the test
// plays the far end of the line on the master.
class PtyLineTest : public testing::Test {
protected:
    void SetUp() override
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        // The slave end cannot be opened until the master has been unlocked.
        ASSERT_EQ(::unlockpt(master_), 0);
        slavePath_ = ::ptsname(master_);
    }

    void TearDown() override
    {
        device_.close();
        // Is -1 when the set-up failed or the test has given the master away to close it itself.
        if (master_ >= 0)
            ::close(master_);
    }

    void openDevice()
    {
        ASSERT_TRUE(device_.open(slavePath_)) << device_.errorText();
    }

    void sendFromFarEnd(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    std::vector<std::uint8_t> receiveAtFarEnd(std::size_t count)
    {
        std::vector<std::uint8_t> bytes;
        const auto deadline = Clock::now() + 5s;
        // Polls in steps of 100 ms so that the deadline is looked at even when nothing arrives;
        // after 5 s the caller gets what there is.
        while (bytes.size() < count && Clock::now() < deadline) {
            pollfd entry{master_, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0)
                continue;
            std::uint8_t chunk[512];
            // Never takes more than is still wanted; further bytes stay queued for the next call.
            const ssize_t got = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (got > 0)
                bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }

    // Sees only what the kernel holds for the device, not the bytes the device has already read
    // ahead.
    bool deviceHasInput()
    {
        pollfd entry{device_.fd(), POLLIN, 0};
        return ::poll(&entry, 1, 5000) == 1;
    }

    int master_ = -1;
    std::string slavePath_;
    PosixSerialDevice device_;
};

TEST(PosixSerialDeviceOpen, FailuresSayWhatIsWrongWithThePath)
{
    struct Case {
        const char* path;
        const char* why;
    };
    // The first path cannot be opened at all; the second opens but is no terminal, so it has to be
    // found out after the open. Both must leave no descriptor behind.
    for (const Case& c : {Case{"/dev/kvx-no-such-device", "does not exist"},
                          Case{"/dev/null", "is not a serial device"}}) {
        SCOPED_TRACE(c.path);
        PosixSerialDevice device;
        EXPECT_FALSE(device.open(c.path));
        EXPECT_TRUE(mentions(device.errorText(), c.path));
        EXPECT_TRUE(mentions(device.errorText(), c.why));
        EXPECT_EQ(device.fd(), -1);
    }
}

TEST_F(PtyLineTest, SecondOpenIsBusyUntilTheFirstCloses)
{
    openDevice();
    PosixSerialDevice second;
    EXPECT_FALSE(second.open(slavePath_));
    EXPECT_TRUE(mentions(second.errorText(), slavePath_));
    EXPECT_TRUE(mentions(second.errorText(), "in use by another program"));

    device_.close();
    // Closing a closed device must do no harm.
    device_.close();
    EXPECT_TRUE(second.open(slavePath_)) << second.errorText();
}

TEST_F(PtyLineTest, WriteDeliversEveryByteAndReturnsNoSoonerThanTheirFrameTime)
{
    openDevice();
    ASSERT_TRUE(device_.applyLine({9600, Parity::None, false})) << device_.errorText();
    std::vector<std::uint8_t> bytes(128);
    // The values 0x80 to 0xFF: all have the top bit set, so a line that strips to seven bits would
    // change every one.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0x80});

    const auto start = Clock::now();
    ASSERT_TRUE(device_.write(bytes)) << device_.errorText();
    const auto elapsed = Clock::now() - start;

    // A pseudo-terminal reports no transmitter state: 128 bytes of 10 bits at 9600 baud.
    EXPECT_GE(elapsed, 133ms);
    EXPECT_LT(elapsed, 3s);
    EXPECT_EQ(receiveAtFarEnd(bytes.size()), bytes);
}

TEST_F(PtyLineTest, ReadsEveryByteInOrderBeyondTheReadAheadCapacity)
{
    openDevice();
    std::vector<std::uint8_t> sent(300);
    // Counts from 0 to 255 and wraps to 0 to 43. That includes the control characters a terminal
    // normally acts on, and no line settings are applied here, so the open alone must make the
    // line pass them through.
    std::iota(sent.begin(), sent.end(), std::uint8_t{0});
    sendFromFarEnd(sent);

    std::vector<std::uint8_t> received;
    std::uint8_t byte = 0;
    while (received.size() < sent.size() && device_.readByte(byte, 2s) == ReadStatus::Byte)
        received.push_back(byte);
    EXPECT_EQ(received, sent);
}

TEST_F(PtyLineTest, ReadWithoutInputTimesOutAfterTheTimeout)
{
    openDevice();
    std::uint8_t byte = 0;
    const auto start = Clock::now();
    EXPECT_EQ(device_.readByte(byte, 120ms), ReadStatus::Timeout);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 120ms);
    EXPECT_LT(elapsed, 3s);
}

TEST_F(PtyLineTest, HangUpDuringAReadIsReportedAsGoneAtOnce)
{
    openDevice();
    // Hands the descriptor to the thread and leaves -1 behind, so TearDown() does not close the
    // same number a second time.
    const int master = std::exchange(master_, -1);
    std::thread hangUp([master] {
        std::this_thread::sleep_for(50ms);
        ::close(master);
    });
    std::uint8_t byte = 0;
    const auto start = Clock::now();
    // The time-out is far longer than the 5 s allowed below, so only the hang-up can end the read
    // in time.
    const ReadStatus status = device_.readByte(byte, 20s);
    const auto elapsed = Clock::now() - start;
    hangUp.join();

    EXPECT_EQ(status, ReadStatus::Gone);
    EXPECT_LT(elapsed, 5s);
    EXPECT_EQ(device_.errorText(), "The serial device " + slavePath_ + " was disconnected.");
    const std::uint8_t probe = 0x04;
    EXPECT_FALSE(device_.write(std::span(&probe, 1)));
    EXPECT_TRUE(mentions(device_.errorText(), "was disconnected"));
    // The device stays gone: a later read says so again instead of waiting out its time.
    EXPECT_EQ(device_.readByte(byte, 20s), ReadStatus::Gone);
}

// Linux pseudo-terminals clear PARENB: the read-back must catch it.
TEST_F(PtyLineTest, ApplyLineRefusesWhatThePseudoTerminalDrops)
{
    openDevice();
    struct Case {
        LineSettings line;
        bool accepted;
        const char* why;
    };
    // Nine-bit mode by itself is accepted, with no parity; it is mark and space parity that the
    // terminal drops, and 12345 is no rate it offers.
    for (const Case& c : {Case{{19200, Parity::None, false}, true, ""},
                          Case{{115200, Parity::None, true}, true, ""},
                          Case{{19200, Parity::Space, true}, false, "cannot send mark and space parity"},
                          Case{{9600, Parity::Mark, true}, false, "cannot send mark and space parity"},
                          Case{{12345, Parity::None, false}, false, "cannot run at 12345 baud"}}) {
        SCOPED_TRACE(std::to_string(c.line.baud) + " parity " + std::to_string(int(c.line.parity)));
        EXPECT_EQ(device_.applyLine(c.line), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(mentions(device_.errorText(), slavePath_));
            EXPECT_TRUE(mentions(device_.errorText(), c.why));
        }
    }
}

TEST_F(PtyLineTest, KernelRs485IsRefusedWithAReason)
{
    openDevice();
    EXPECT_FALSE(device_.enableKernelRs485());
    EXPECT_TRUE(mentions(device_.errorText(), "RS-485"));
}

TEST_F(PtyLineTest, DiscardInputDropsReadAheadAndQueuedBytes)
{
    openDevice();
    std::uint8_t byte = 0;
    sendFromFarEnd({0x01, 0x02});
    ASSERT_EQ(device_.readByte(byte, 2s), ReadStatus::Byte);  // 0x02 waits in the read-ahead
    sendFromFarEnd({0x03, 0x04});
    // Without this wait the second pair could arrive after the discard and be read as new input.
    ASSERT_TRUE(deviceHasInput());

    device_.discardInput();
    // At this point 0x02 was in the read-ahead and 0x03 and 0x04 in the kernel's queue; a time-out
    // shows that both places were emptied.
    EXPECT_EQ(device_.readByte(byte, 50ms), ReadStatus::Timeout);
    sendFromFarEnd({0x05});
    ASSERT_EQ(device_.readByte(byte, 2s), ReadStatus::Byte);
    EXPECT_EQ(byte, 0x05);
}

}  // namespace
}  // namespace kvx
