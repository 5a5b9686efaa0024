// The line's health as the link counts it: every transaction of every
// station, whatever the answer, through the one place they all pass.
#include <gtest/gtest.h>

#include <functional>

#include "link/commands.h"
#include "link/line_health.h"
#include "support/link_fixture.h"

namespace kvx::test {
namespace {

using namespace std::chrono_literals;

class LineHealthTest : public LinkFixture {
protected:
    const StationHealth& of(char id) const { return *link.health().station(id); }
};

StationHealth counts(std::uint64_t requests, std::uint64_t answers, std::uint64_t retries, std::uint64_t timeouts,
                     std::uint64_t checkErrors, std::uint64_t naks)
{
    StationHealth health;
    health.requests = requests;
    health.answers = answers;
    health.retries = retries;
    health.timeouts = timeouts;
    health.checkErrors = checkErrors;
    health.naks = naks;
    return health;
}

struct HealthCase {
    const char* name;
    std::function<void(sim::Faults&)> fault;
    bool write;  // an acknowledged write instead of a read
    StationHealth expected;  // the counts; the answer times are checked apart
};

const HealthCase healthCases[] = {
    {"a good answer", [](sim::Faults&) {}, false, counts(1, 1, 0, 0, 0, 0)},
    {"a silent station: three time-outs, two retries", [](sim::Faults& f) { f.silent = true; }, false,
     counts(1, 0, 2, 3, 0, 0)},
    {"a wrong check byte every time", [](sim::Faults& f) { f.corruptCheck = true; }, false,
     counts(1, 0, 2, 0, 3, 0)},
    {"an answer a byte short times out", [](sim::Faults& f) { f.truncate = true; }, false, counts(1, 0, 2, 3, 0, 0)},
    {"a write acknowledged", [](sim::Faults&) {}, true, counts(1, 1, 0, 0, 0, 0)},
    {"a write answered with NAK", [](sim::Faults& f) { f.nak = true; }, true, counts(1, 1, 0, 0, 0, 1)},
};

TEST_F(LineHealthTest, CountsEveryOutcomeOfATransaction)
{
    for (const HealthCase& healthCase : healthCases) {
        SCOPED_TRACE(healthCase.name);
        bus.controllers().clear();
        healthCase.fault(bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older).faults);
        openLine();
        link.health().reset();
        Bytes data(4);
        if (healthCase.write)
            writeBlock(link, 'A', 0x8100, Bytes{0x12});
        else
            readBlock16(link, 'A', 0x8100, data);
        const StationHealth& a = of('A');
        EXPECT_EQ(a.requests, healthCase.expected.requests);
        EXPECT_EQ(a.answers, healthCase.expected.answers);
        EXPECT_EQ(a.retries, healthCase.expected.retries);
        EXPECT_EQ(a.timeouts, healthCase.expected.timeouts);
        EXPECT_EQ(a.checkErrors, healthCase.expected.checkErrors);
        EXPECT_EQ(a.naks, healthCase.expected.naks);
        EXPECT_EQ(a.lastAnswerTime.has_value(), a.answers > 0);
        port.closePort('1');
    }
}

TEST_F(LineHealthTest, KeepsStationsApartAndStartsAfreshOnReset)
{
    bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    openLine();
    Bytes data(2);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(readBlock16(link, 'A', 0x8100, data), LinkError::None);
    EXPECT_EQ(readBlock16(link, 'Q', 0x8100, data, Attempts::Single), LinkError::Timeout);
    EXPECT_EQ(of('A').requests, 3u);
    EXPECT_EQ(of('A').answers, 3u);
    EXPECT_EQ(of('Q').requests, 1u);
    EXPECT_EQ(of('Q').timeouts, 1u);
    EXPECT_EQ(of('Q').retries, 0u);
    EXPECT_EQ(of('B').requests, 0u);
    EXPECT_EQ(link.health().station('a'), nullptr);  // no station id

    const auto before = link.health().revision();
    link.health().reset();
    EXPECT_GT(link.health().revision(), before);
    EXPECT_EQ(of('A').requests, 0u);
    EXPECT_FALSE(of('A').lastAnswerTime);
    EXPECT_FALSE(of('A').meanAnswerTime());
}

// The answer time runs from the end of the request to the last answer byte:
// with the wire's timing on, it holds the controller's turnaround and the
// answer's bytes at their bit time (less the moment the host takes to notice
// that its request has left), and min <= mean <= max.
TEST_F(LineHealthTest, AnswerTimesHoldTheTurnaroundAndTheAnswersWireTime)
{
    bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    bus.timingModel = true;
    bus.turnaround = 5ms;
    openLine();
    Bytes data(16);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(readBlock16(link, 'A', 0x8100, data), LinkError::None);
    const StationHealth& a = of('A');
    // 18 answer bytes (start, 16 data, check) of 10 bits at 19200 baud.
    const auto answerWire = std::chrono::microseconds(18 * 10 * 1'000'000 / 19200);
    ASSERT_TRUE(a.lastAnswerTime);
    // On a busy machine the clock of one read may start late, after part of
    // its answer is on the way, so the longest read is held to both.
    EXPECT_GE(a.maxAnswerTime, 5ms + answerWire - 1ms);
    EXPECT_LE(a.minAnswerTime, *a.meanAnswerTime());
    EXPECT_LE(*a.meanAnswerTime(), a.maxAnswerTime);
}

}  // namespace
}  // namespace kvx::test
