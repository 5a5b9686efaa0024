// The registry's one-instance rule, the tick order, and closing live windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/window_registry.h"

namespace kvx::test {
namespace {

// Stands in for a window in the WindowRegistry tests and records what the registry does to it. It
// enters its slot when constructed and leaves only in close(), so a screen that goes out of scope
// before its registry has to be closed first. All screens of a test write to one shared log, which
// therefore shows the order of calls across them.
class FakeScreen : public Screen {
public:
    FakeScreen(WindowRegistry& registry, Slot slot, std::string name, std::vector<std::string>& log)
        : registry_(registry), slot_(slot), name_(std::move(name)), log_(log)
    {
        registry_.enter(slot_, *this);
    }
    void tick() override
    {
        log_.push_back(name_);
        if (onTick)
            onTick();
    }
    bool polls() const override { return true; }
    bool mayClose() override { return agrees; }
    void close() override
    {
        log_.push_back("close " + name_);
        registry_.leave(slot_, *this);
    }

    bool agrees = true;
    std::function<void()> onTick;

private:
    WindowRegistry& registry_;
    Slot slot_;
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(WindowRegistryTest, EachScreenOnceAndOnlyTheOwnerLeaves)
{
    WindowRegistry registry;
    std::vector<std::string> log;
    FakeScreen status(registry, Slot::Status, "status", log);
    FakeScreen second(registry, Slot::Voltmeter, "volt", log);
    // The slot is taken, so enter refuses the newcomer; leave from a screen that does not hold the
    // slot must not empty it either.
    EXPECT_FALSE(registry.enter(Slot::Status, second));
    registry.leave(Slot::Status, second);
    EXPECT_EQ(registry.at(Slot::Status), &status);
}

TEST(WindowRegistryTest, TickServesTheDataLogThenTheSearchesThenThePolls)
{
    WindowRegistry registry;
    std::vector<std::string> log;
    // Entered in the reverse of the expected order, so the log proves that the registry's own
    // order decides and not the order of entry.
    FakeScreen lvdt(registry, Slot::Lvdt, "lvdt", log);
    FakeScreen status(registry, Slot::Status, "status", log);
    FakeScreen motion(registry, Slot::MotionData, "motion", log);
    FakeScreen calibration(registry, Slot::Calibration, "calibration", log);
    registry.tick(true, {});
    EXPECT_EQ(log, (std::vector<std::string>{"calibration", "motion", "status", "lvdt"}));

    log.clear();
    registry.tick(false, {});
    EXPECT_TRUE(log.empty()) << "polling disabled behind a modal box";

    {
        // While connect is open it alone is served, and once the data log is open that alone is
        // served, although the four polling screens are still entered.
        FakeScreen connect(registry, Slot::Connect, "connect", log);
        registry.tick(true, {});
        FakeScreen dataLog(registry, Slot::DataLog, "log", log);
        registry.tick(true, {});
        // Both screens end with this block while the registry lives on, so they must leave their
        // slots here.
        dataLog.close();
        connect.close();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"connect", "log", "close log", "close connect"}));
}

TEST(WindowRegistryTest, NoTickInsideATickAndEventsAfterEverySixthMotionTick)
{
    WindowRegistry registry;
    std::vector<std::string> log;
    FakeScreen motion(registry, Slot::MotionData, "motion", log);
    int pumps = 0;
    // Were the inner tick let through, it would call onTick again without end; 12 log entries for
    // 12 outer ticks show that it is dropped.
    motion.onTick = [&] { registry.tick(true, {}); };  // an event pump delivering another tick
    for (int i = 0; i < 12; ++i)
        registry.tick(true, [&] { ++pumps; });
    EXPECT_EQ(log.size(), 12u);
    // Events are let in on every sixth tick: 12 / 6 = 2.
    EXPECT_EQ(pumps, 2);
}

TEST(WindowRegistryTest, ClosingLiveWindowsAsksEachAndEditorsCloseFirst)
{
    WindowRegistry registry;
    std::vector<std::string> log;
    FakeScreen status(registry, Slot::Status, "status", log);
    FakeScreen parameter(registry, Slot::Parameter1, "parameter", log);
    FakeScreen mask(registry, Slot::FaultMask, "mask", log);
    parameter.agrees = false;
    registry.closeEditors();
    // The mask editor closes before the status window although status was entered first; the
    // parameter editor refuses and is passed over without stopping the rest.
    EXPECT_EQ(log, (std::vector<std::string>{"close mask", "close status"}));
    EXPECT_TRUE(registry.isOpen(Slot::Parameter1));
}

// Before another controller: the editors and the table builder are asked and
// closed one by one; the first that stays open (Cancel) ends the road, and the
// live windows are not this road's to close.
TEST(WindowRegistryTest, AnotherControllerWaitsForEveryEditorToClose)
{
    WindowRegistry registry;
    std::vector<std::string> log;
    FakeScreen status(registry, Slot::Status, "status", log);
    FakeScreen parameter(registry, Slot::Parameter1, "parameter", log);
    FakeScreen table(registry, Slot::TableBuilder, "table", log);
    FakeScreen mask(registry, Slot::FaultMask, "mask", log);
    table.agrees = false;
    EXPECT_FALSE(registry.closeEditorsForAnotherController());
    // The table builder is asked after both editors, though it was entered before the mask. Its
    // refusal makes the result false, but what has closed by then stays closed.
    EXPECT_EQ(log, (std::vector<std::string>{"close parameter", "close mask"}));
    EXPECT_TRUE(registry.isOpen(Slot::TableBuilder));

    table.agrees = true;
    // A second call has just the table builder left to ask; the status window stays open
    // throughout.
    EXPECT_TRUE(registry.closeEditorsForAnotherController());
    EXPECT_EQ(log.back(), "close table");
    EXPECT_TRUE(registry.isOpen(Slot::Status));
}

}  // namespace
}  // namespace kvx::test
