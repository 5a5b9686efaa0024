// The device list: its lines and preselection from the user's type names, and
// picking a type to work offline from its newest setup file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "discovery/device_list.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// An open editor that records being closed and, closing, leaves its slot.
struct Editor final : Screen {
    Editor(WindowRegistry& registry, Slot slot) : registry(registry), slot(slot) { registry.enter(slot, *this); }
    void close() override
    {
        closed = true;
        registry.leave(slot, *this);
    }
    WindowRegistry& registry;
    Slot slot;
    bool closed = false;
};

class DeviceListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two setup versions of SEK B 2044: the newer one is loaded.
        const auto demo = std::filesystem::path(KVX_DEMO_DIR);
        std::filesystem::copy_file(demo / "SEKB2044v205.ini", dir / "SEKB2044v205.ini");
        std::filesystem::copy_file(demo / "SEKB2044v205.ini", dir / "SEKB2044v150.ini");
        shell.settings().workingDirectory = dir.path();
        auto& names = shell.settings().names.typeNames;
        names = {{'A', 1, "Line one"}, {'B', 2, "Pump unit"}, {'B', 2, "Second pump"}, {'A', 9, "Press"}};
        ControllerSession& session = shell.session();
        session.identity = {'C', 'A', 9, 2044, 140, true};
        session.currentValues[0] = ValueCell::fromInt(77);
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    TempDir dir;
    SimShell shell;
};

TEST_F(DeviceListTest, ListsTheTypeNamesAndPreselectsTheLastOfTheSessionsType)
{
    shell.session().identity.typeCode = 2;
    const DeviceList list(shell);
    const std::vector<std::string> expected = {"TOV: Line one", "SEK: Pump unit", "SEK: Second pump", "SZZ: Press"};
    EXPECT_EQ(list.lines(), expected);
    EXPECT_EQ(list.initialSelection(), 2);

    shell.session().identity.typeCode = 5;
    EXPECT_EQ(DeviceList(shell).initialSelection(), 0);
}

TEST_F(DeviceListTest, WithoutTypeNamesItShowsNoneAndPickingChangesNothing)
{
    shell.settings().names.typeNames.clear();
    DeviceList list(shell);
    EXPECT_EQ(list.lines(), std::vector<std::string>{"NONE IN PELORIN.INI FILE"});
    EXPECT_EQ(list.initialSelection(), 0);
    EXPECT_FALSE(list.pick(0));
    EXPECT_TRUE(shell.session().identity.online);
    EXPECT_FALSE(shell.offline());
    EXPECT_EQ(shell.session().identity.typeCode, 9);
    EXPECT_EQ(shell.scriptedHost.beeps, 0);
}

TEST_F(DeviceListTest, PickingATypeGoesOfflineWithItsNewestSetup)
{
    Editor faultMask(shell.registry(), Slot::FaultMask);
    DeviceList list(shell);
    ASSERT_TRUE(list.pick(1));

    const ControllerSession& session = shell.session();
    EXPECT_TRUE(faultMask.closed);
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
    EXPECT_FALSE(session.identity.online);
    EXPECT_TRUE(shell.offline());
    EXPECT_EQ(session.identity.typeCode, 2);
    EXPECT_EQ(session.identity.typeLetter, 'B');
    EXPECT_EQ(session.identity.firmwareVersion, 205);
    EXPECT_GT(session.paramCount, 0);
    EXPECT_EQ(session.setupEsNumber, 2044);
    EXPECT_EQ(session.currentValues[0].asInt(), 0);
    EXPECT_EQ(session.pendingValues, session.currentValues);
    EXPECT_EQ(shell.titleRefreshes, 1);
}

// Without an offline setup the pick is refused with a word: the session keeps
// its controller, type, setup and values, so no file of the new type is ever
// written with the old type's values nor looked for at the next start.
TEST_F(DeviceListTest, PickingATypeWithoutOfflineSetupSaysSoAndChangesNothing)
{
    Editor faultMask(shell.registry(), Slot::FaultMask);
    DeviceList list(shell);
    const int paramsBefore = shell.session().paramCount;
    shell.scriptedHost.expect("There is no offline setup for TOVA2044 (TOVA2044v<version>.ini or .set) in "
                                  + dir.path().string() + ".\nKVXH keeps working with the controller it had.",
                              "Device List");
    EXPECT_FALSE(list.pick(0));  // TOV A: no TOVA2044 setup in the folder

    const ControllerSession& session = shell.session();
    EXPECT_FALSE(shell.offline());
    EXPECT_TRUE(session.identity.online);
    EXPECT_EQ(session.identity.typeCode, 9);
    EXPECT_EQ(session.identity.typeLetter, 'A');
    EXPECT_EQ(session.identity.firmwareVersion, 140);
    EXPECT_EQ(session.paramCount, paramsBefore);
    EXPECT_EQ(session.currentValues[0].asInt(), 77);
    EXPECT_FALSE(faultMask.closed);
    EXPECT_EQ(shell.titleRefreshes, 0);

    EXPECT_FALSE(list.pick(4));
    EXPECT_FALSE(list.pick(-1));
}

}  // namespace
}  // namespace kvx::test
