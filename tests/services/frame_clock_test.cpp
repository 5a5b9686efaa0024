#include "services/frame_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kvx {
namespace {

// A clock whose frames come when the test says.
class HandClock final : public FrameClock {
public:
    int wanted = 0;

protected:
    void frameWanted() override { ++wanted; }
};

// A client that notes each time it is shown in a shared log.
class Noting final : public FrameClient {
public:
    Noting(std::string name, std::string& log) : name_(std::move(name)), log_(log) {}
    std::function<void()> whenShown;
    void showFrame() override
    {
        log_ += name_;
        if (whenShown)
            whenShown();
    }

private:
    std::string name_;
    std::string& log_;
};

TEST(FrameClockTest, EachClientIsShownOncePerFrameInTheOrderItAsked)
{
    HandClock clock;
    std::string log;
    Noting a("a", log), b("b", log);
    for (int tick = 0; tick < 5; ++tick) {  // many ticks, one frame
        clock.request(b);
        clock.request(a);
    }
    EXPECT_EQ(clock.wanted, 1);  // a frame is wanted once, when the first asks
    clock.showFrame();
    EXPECT_EQ(log, "ba");
    EXPECT_FALSE(clock.pending());
    clock.showFrame();  // nobody asked again: nothing shown
    EXPECT_EQ(log, "ba");
}

TEST(FrameClockTest, AClientWithdrawnIsNotReachedEvenInTheFrameUnderWay)
{
    HandClock clock;
    std::string log;
    Noting a("a", log), b("b", log), c("c", log);
    a.whenShown = [&] { clock.withdraw(b); };  // a window closing its plot
    clock.request(a);
    clock.request(b);
    clock.request(c);
    clock.withdraw(c);
    clock.showFrame();
    EXPECT_EQ(log, "a");
}

TEST(FrameClockTest, AskingDuringAFrameWaitsForTheNextAndAFrameInsideAFrameDoesNothing)
{
    HandClock clock;
    std::string log;
    Noting a("a", log), b("b", log);
    a.whenShown = [&] {
        clock.request(b);
        clock.showFrame();  // an event pump inside the frame
    };
    clock.request(a);
    clock.showFrame();
    EXPECT_EQ(log, "a");
    EXPECT_TRUE(clock.pending());
    EXPECT_EQ(clock.wanted, 2);  // the frame that ended wants the next
    clock.showFrame();
    EXPECT_EQ(log, "ab");
}

TEST(FrameClockTest, FramesAtOnceShowEachRequestWhenMade)
{
    FramesAtOnce clock;
    std::string log;
    Noting a("a", log);
    clock.request(a);
    clock.request(a);
    EXPECT_EQ(log, "aa");
    EXPECT_FALSE(clock.pending());
}

}  // namespace
}  // namespace kvx
