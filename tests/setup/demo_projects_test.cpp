// Every sample project: read without a note, in both forms, and checked
// against its simulated controller.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "link/identify.h"
#include "setup/connection.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "setup/setup_scrambling.h"
#include "setup/user_names.h"
#include "setup/values.h"
#include "sim/demo_bus.h"
#include "support/link_fixture.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// One row per sample project. The fourth letter of the file name is the type letter, which is also
// the station in A to D and H but not in E (SEJA at station 'E'), so the station has its own
// field. mode and baud are used when the row's line is opened; reading the file alone needs
// neither.
struct Project {
    char station;
    const char* file;
    ProtocolMode mode;
    std::uint32_t baud;
};

const Project projects[] = {
    {'A', "TOVA1021v123.ini", ProtocolMode::Soh, 19200},
    {'B', "SEKB2044v205.ini", ProtocolMode::Soh, 19200},
    {'C', "SZZA3107v140.ini", ProtocolMode::Soh, 19200},
    {'D', "BIRC4210v310.ini", ProtocolMode::NineBit, 19200},
    {'E', "SEJA1530v107.ini", ProtocolMode::Soh, 9600},
    {'H', "HOYA1740v112.ini", ProtocolMode::Soh, 9600},
};

// Builds the word that the reader takes as identity: type code in the high byte, type letter in
// the low byte, so the 'A' of "TOVA1021v123.ini" gives 0x41 in the low byte. The name must have at
// least four characters. Type names are looked up with Soh for each project, also for the one
// whose line runs in NineBit.
std::uint16_t identityWordOf(const std::string& file)
{
    return static_cast<std::uint16_t>((typeCode(file.substr(0, 3), ProtocolMode::Soh) << 8) |
                                      static_cast<std::uint8_t>(file[3]));
}

std::string slurp(const std::filesystem::path& path)
{
    // Binary mode keeps the line ends as they are stored, so the scrambler gets the same bytes
    // that the reader finds on disk.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DemoProjectsTest, EveryFileReadsWithoutANoteAndItsScrambledFormAlike)
{
    const std::filesystem::path demo = KVX_DEMO_DIR;
    TempDir dir;
    for (const auto& project : projects) {
        ScriptedHost host;
        ControllerSession plain;
        SetupReadReport report;
        ASSERT_TRUE(readSetupFile(plain, identityWordOf(project.file), demo / project.file, SetupForm::Plain, host,
                                  &report))
            << project.file;
        for (const auto& note : report.notes)
            ADD_FAILURE() << project.file << " line " << note.line << ": " << note.text;
        EXPECT_GT(plain.paramCount, 10) << project.file;

        std::string error;
        const std::string scrambled = scrambleSetupText(slurp(demo / project.file), &error);
        ASSERT_TRUE(error.empty()) << error;
        // Each project name is exactly 16 characters long, so this gives "TOVA1021v123.ini.set".
        // Neither the form nor the identity is taken from that name: both are passed to the reader
        // separately.
        const auto setFile = dir.write(std::string(project.file, 16) + ".set", scrambled);
        ControllerSession fromSet;
        ASSERT_TRUE(readSetupFile(fromSet, identityWordOf(project.file), setFile, SetupForm::Scrambled, host))
            << project.file;
        EXPECT_EQ(fromSet.paramCount, plain.paramCount);
        for (int i = 0; i < plain.paramCount; ++i) {
            EXPECT_EQ(fromSet.params[i].name, plain.params[i].name);
            EXPECT_EQ(fromSet.params[i].scale, plain.params[i].scale);
        }
        // A plain password would be hashed with a fresh salt in each of the two reads and come out
        // different, so equality holds for files with stored hashes or with no passwords.
        EXPECT_EQ(fromSet.levelPasswords, plain.levelPasswords);
    }
}

class DemoControllersTest : public LinkFixture {};

TEST_F(DemoControllersTest, EachConnectsOnlineAndReadsValuesWithinTheirLimits)
{
    sim::populateDemoBus(bus);
    for (const auto& project : projects) {
        // Session, port and link are made anew for each project, because mode and speed differ and
        // nothing read from one controller may carry over to the next.
        ControllerSession session;
        SerialSettings lineSettings;
        lineSettings.protocolMode = project.mode;
        lineSettings.ports[0].devicePath = "sim";
        SerialPort line(lineSettings, sim::simOrHostFactory(bus));
        Link projectLink(line, lineSettings, session.identity, host);
        ASSERT_TRUE(line.openPort(project.baud, '1'));
        UserNames names;
        DeviceIdentity record;
        ASSERT_TRUE(checkConnection(projectLink, session, names, KVX_DEMO_DIR, host, project.station, record))
            << project.file;
        ASSERT_TRUE(readAll(projectLink, session, host)) << project.file;
        for (int i = 0; i < session.paramCount; ++i) {
            const ParamDescriptor& p = session.params[i];
            // Headings of kind G, the station id and parameters without a real range are left out,
            // as there are no limits to compare with.
            if (p.kind == 'G' || i == session.stationIdParam || p.maximum <= p.minimum)
                continue;
            const ValueCell cell = session.currentValues[i];
            // The same 32 bits mean different numbers by kind: 0xFFFFFFFE is 4294967294 for a D
            // parameter but -2 as a signed value, which would fail a minimum of 0.
            const double value = holdsFloat(session, i) ? cell.asFloat()
                                 : p.kind == 'D'       ? double(cell.bits)  // D holds an unsigned 32-bit value
                                                       : double(cell.asInt());
            EXPECT_GE(value, p.minimum - 1e-3) << project.file << ": " << p.name.view();
            EXPECT_LE(value, p.maximum + 1e-3) << project.file << ": " << p.name.view();
        }
        if (session.stationIdParam >= 0) {
            EXPECT_EQ(session.currentValues[session.stationIdParam].byte(0), project.station);
        }
        EXPECT_EQ(session.identity.esNumber, session.setupEsNumber);
        line.closePort('1');
    }
}

}  // namespace
}  // namespace kvx::test
