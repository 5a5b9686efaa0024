// The connection check against the simulated demo line, and the captions.
#include <gtest/gtest.h>

#include <string>

#include "link/identify.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "link/serial_settings.h"
#include "setup/connection.h"
#include "setup/session.h"
#include "setup/user_names.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// Station B of the demo line is a SEK, letter B, ES 2044, v2.05.
constexpr const char* sekSetupName = "SEKB2044v205.ini";
// Has to equal the description the demo line gives for station B, since the tests expect it as the
// stored type name. It differs from the Pump in the setup text, so a name taken from the setup
// would be noticed.
constexpr const char* sekDescription = "Pump pressure and flow";

// Gives a J line with the ES number under test and two P lines, so a setup that was read leaves
// paramCount at 2. The station id is the second P line, hence index 1 in the value arrays although
// the line itself says 17.
std::string sekSetup(int esNumber)
{
    return "J;" + std::to_string(esNumber) + ";Pump\n"
           "P;16;W;Mode; ;0;0;0;65535;0\n"
           "P;17;A;Station Id; ;0;0;0;90;48\n";
}

// Runs checkConnection through a SerialPort and a Link over a simulated bus. A test scripts the
// message boxes it expects in host before the check and afterwards reads the session, the names,
// the beeps and the number of title refreshes.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(bus);
        settings.ports[0].devicePath = "sim";
        // Kept short because one test waits for a station that does not answer.
        settings.replyTimeoutMs = 20;
        ASSERT_TRUE(port.openPort(19200, '1')) << port.lastError();
    }
    // Catches a box that was scripted but did not appear, which the other expectations could miss.
    void TearDown() override { host.verifyAllShown(); }

    bool check(char station, const EsFilter& filter = buildEsFilter)
    {
        return checkConnection(link, session, names, dir.path(), host, station, record, [this] { ++titleRefreshes; },
                               filter);
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse, and port and link are handed bus, settings, session.identity and host, which must
    // therefore come first.
    sim::SimBus bus;
    SerialSettings settings;
    ControllerSession session;
    ScriptedHost host;
    SerialPort port{settings, sim::simOrHostFactory(bus)};
    Link link{port, settings, session.identity, host};
    UserNames names;
    TempDir dir;
    DeviceIdentity record;
    int titleRefreshes = 0;
};

TEST_F(ConnectionTest, MatchingEsNumberGoesOnlineAndNamesTheType)
{
    dir.write(sekSetupName, sekSetup(2044));
    // Set beforehand so that the check is seen to clear it.
    session.fileNameKnown = true;
    // The high byte 0x7F is a leftover to be wiped: replacing only the low byte would give 0x7F42,
    // while the test expects plain 'B', 0x42.
    session.pendingValues[1] = ValueCell::fromInt(0x7F41);

    ASSERT_TRUE(check('B'));
    EXPECT_TRUE(session.identity.online);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(titleRefreshes, 1);
    EXPECT_EQ(session.paramCount, 2);
    // The session takes the controller's identity.
    EXPECT_EQ(session.identity.stationId, 'B');
    EXPECT_EQ(session.identity.typeCode, 2);
    EXPECT_EQ(session.identity.typeLetter, 'B');
    EXPECT_EQ(session.identity.esNumber, 2044);
    EXPECT_EQ(session.identity.firmwareVersion, 205);
    EXPECT_EQ(session.device.description, record.description);
    // Both station id cells hold the station in byte 0 and 0 in byte 1.
    EXPECT_EQ(session.stationIdParam, 1);
    EXPECT_EQ(session.pendingValues[1], ValueCell::fromInt('B'));
    EXPECT_EQ(session.currentValues[1], ValueCell::fromInt('B'));
    EXPECT_FALSE(session.fileNameKnown);
    ASSERT_EQ(names.typeNames.size(), 1u);
    EXPECT_EQ(names.typeNames[0].typeCode, 2);
    EXPECT_EQ(names.typeNames[0].typeLetter, 'B');
    EXPECT_EQ(names.typeNames[0].name, sekDescription);
}

TEST_F(ConnectionTest, MismatchingEsNumberKeepsTheSetupButStaysOffline)
{
    // The setup says 2045 and the controller 2044, so the file is found and read but the
    // comparison fails.
    dir.write(sekSetupName, sekSetup(2045));
    host.expect("Device 2044 does not match setup 2045", "Connect");
    EXPECT_FALSE(check('B'));
    EXPECT_FALSE(session.identity.online);
    EXPECT_EQ(session.paramCount, 2) << "the setup stays loaded";
    EXPECT_EQ(session.setupEsNumber, 2045);
    EXPECT_EQ(session.identity.esNumber, 2044);
    // The station id is written into the values even when the check ends offline.
    EXPECT_EQ(session.currentValues[1], ValueCell::fromInt('B'));
    EXPECT_TRUE(names.typeNames.empty());
    EXPECT_EQ(titleRefreshes, 1);
}

TEST_F(ConnectionTest, MissingSetupAnsweredNoStaysOffline)
{
    // The question names a .set file, though the .ini file the other tests write is accepted
    // without asking.
    host.expect("SEKB2044v205.set NOT FOUND. Would you like to browse for this file?", "KVX SETUP", Answer::No);
    EXPECT_FALSE(check('B'));
    EXPECT_EQ(host.beeps, 0);
    EXPECT_EQ(session.paramCount, 0);
    // The identity was read before the setup was looked for, so it remains in the session although
    // no parameters were loaded.
    EXPECT_EQ(session.identity.stationId, 'B');
    EXPECT_EQ(session.identity.esNumber, 2044);
    EXPECT_EQ(titleRefreshes, 1);
}

TEST_F(ConnectionTest, ASetupChosenByBrowsingIsChecked)
{
    // The name does not fit the controller, so the file is reached only through the browse answer
    // queued below; its ES number still has to match.
    const auto chosen = dir.write("elsewhere.ini", sekSetup(2044));
    host.expect("SEKB2044v205.set NOT FOUND. Would you like to browse for this file?", "KVX SETUP", Answer::Yes);
    host.openFileAnswers.push_back(chosen.string());
    EXPECT_TRUE(check('B'));
    EXPECT_EQ(session.paramCount, 2);
}

TEST_F(ConnectionTest, ALinkErrorBeepsShowsItAndStaysOffline)
{
    // Starts online so that the failed check has to take the session offline.
    session.identity.online = true;
    host.expect("KVX F: TIMEOUT", "KVX COMMUNICATIONS");
    EXPECT_FALSE(check('F'));
    EXPECT_FALSE(session.identity.online);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(session.identity.stationId, 'F');
    EXPECT_EQ(titleRefreshes, 1);
}

TEST_F(ConnectionTest, EsFilterRejectsNumbersNotListed)
{
    dir.write(sekSetupName, sekSetup(2044));
    // The filter's second value says how many entries count: with 2 the controller's 2044 is left
    // out and the box lists just the first two, with 3 it is accepted.
    const std::uint16_t accepted[] = {1021, 3107, 2044};
    host.expect("This program is configured for es number(s):\n \t1021\n\t3107\n \n The program is unable to "
                "connect to the selected controller.",
                "Non-Compatible Controller");
    EXPECT_FALSE(check('B', EsFilter{accepted, 2}));
    // A matching setup file is there, so zero parameters show that the filter decides before any
    // setup is read.
    EXPECT_EQ(session.paramCount, 0) << "no setup is read";
    EXPECT_EQ(session.identity.esNumber, 2044);
    EXPECT_EQ(titleRefreshes, 1);

    EXPECT_TRUE(check('B', EsFilter{accepted, 3}));
    EXPECT_TRUE(check('B', EsFilter{{}, EsFilter::anyLength}));
    EXPECT_TRUE(buildEsFilter.accepts(0) && buildEsFilter.accepts(65535)) << "the build accepts any number";
}

struct TypeNameCase {
    const char* what;
    std::vector<TypeNameEntry> before;
    std::string description;  // of the controller at station B
    std::vector<TypeNameEntry> after;
};

TEST_F(ConnectionTest, TypeNamesAreRenamedOrAddedWhileThereIsRoom)
{
    dir.write(sekSetupName, sekSetup(2044));
    std::vector<TypeNameEntry> full;
    // Letters 'C' to 'N' with type code 2: the code matches station B but no letter does, so the
    // list is full without holding an entry for it.
    for (int i = 0; i < 12; ++i)
        full.push_back({static_cast<char>('C' + i), 2, "Other " + std::to_string(i)});
    const TypeNameCase cases[] = {
        {"added", {{'A', 1, "Actuator"}}, sekDescription, {{'A', 1, "Actuator"}, {'B', 2, sekDescription}}},
        {"renamed", {{'A', 1, "Actuator"}, {'B', 2, "Mine"}}, "  Trimmed  ",
         {{'A', 1, "Actuator"}, {'B', 2, "Trimmed"}}},
        {"twelve entries: none added, none renamed", full, sekDescription, full},
        {"a blank description keeps the names", {{'B', 2, "Mine"}}, "", {{'B', 2, "Mine"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the description changes from case to case; type, letter, ES number and version stay
        // the same so that the setup file still fits and the check succeeds.
        sim::setNewerIdentity(*bus.find('B'), "SEK", 'B', "30 Jun 2021", "ES2044 v2.05", c.description);
        // The previous case's check may have changed the names, so each case sets its own.
        names.typeNames = c.before;
        ASSERT_TRUE(check('B'));
        ASSERT_EQ(names.typeNames.size(), c.after.size());
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(names.typeNames[i].typeLetter, c.after[i].typeLetter) << i;
            EXPECT_EQ(names.typeNames[i].typeCode, c.after[i].typeCode) << i;
            EXPECT_EQ(names.typeNames[i].name, c.after[i].name) << i;
        }
    }
}

struct CaptionCase {
    const char* what;
    bool online;
    std::vector<StationEntry> stations;
    std::vector<TypeNameEntry> typeNames;
    std::string window;
    std::string file;
};

TEST(Captions, NameTheControllerAndTheFile)
{
    // Online, the window takes the station's description only if the type letter fits too, else
    // the type name, while the file caption takes it by station alone: an entry for B with type
    // letter 'A' gives Pumps in one and Press 1 in the other. Offline, stations are ignored; the
    // window needs code and letter, the file takes the first entry with code 2, here Other pumps.
    const CaptionCase cases[] = {
        {"no names", true, {}, {}, "Parameters for SEK: B", "Parameters for SEK: B -[pump.kvx] modified"},
        {"online: the station's description", true, {{'B', 'B', 2, "Press 1"}}, {{'B', 2, "Pumps"}},
         "Parameters for SEK: B-Press 1", "Parameters for SEK: B-Press 1 -[pump.kvx] modified"},
        {"online: a station of another type falls back to the type name", true, {{'B', 'A', 2, "Press 1"}},
         {{'B', 2, "Pumps"}}, "Parameters for SEK: B-Pumps", "Parameters for SEK: B-Press 1 -[pump.kvx] modified"},
        {"online: another station", true, {{'C', 'B', 2, "Press 2"}}, {}, "Parameters for SEK: B",
         "Parameters for SEK: B -[pump.kvx] modified"},
        {"offline: type names only", false, {{'B', 'B', 2, "Press 1"}}, {{'B', 2, "Pumps"}},
         "Parameters for SEK: B-Pumps", "Parameters for SEK: B-Pumps -[pump.kvx] modified"},
        {"offline: the file takes the first name of the type code", false, {},
         {{'A', 1, "Actuators"}, {'C', 2, "Other pumps"}, {'B', 2, "Pumps"}}, "Parameters for SEK: B-Pumps",
         "Parameters for SEK: B-Other pumps -[pump.kvx] modified"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerSession session;
        session.identity.typeCode = 2;
        session.identity.typeLetter = 'B';
        session.identity.online = c.online;
        // UserNames takes the type names first and the stations second, the reverse of their order
        // in CaptionCase.
        const UserNames names{c.typeNames, c.stations};
        EXPECT_EQ(windowCaption(session, names, "Parameters for", 'B'), c.window);
        EXPECT_EQ(fileCaption(session, names, "Parameters for", 'B', "pump.kvx", true), c.file);
    }
    ControllerSession session;
    session.identity.typeCode = 2;
    session.identity.typeLetter = 'B';
    // The last argument false drops the word modified, and without names nothing follows the
    // station letter.
    EXPECT_EQ(fileCaption(session, UserNames{}, "Table for", 'B', "pump.kvx", false), "Table for SEK: B -[pump.kvx]");
}

}  // namespace
}  // namespace kvx::test
