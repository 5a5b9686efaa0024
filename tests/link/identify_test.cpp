// Identification of both generations and the type-10 layout, and version numbers.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/identify.h"
#include "sim/demo_bus.h"
#include "support/link_fixture.h"

namespace kvx::test {
namespace {

// Checks what identifyController makes of simulated controllers whose identity memory the sim
// helpers fill. A test adds station B and opens the line through controller(), writes an identity
// and calls identifyController, which probes the type block at 0x100F0 and goes on to the newer,
// type-ten or older layout. Results land in record, and the version number in session. The session
// is also an input, since its type stands in when an older controller has no identification block,
// so tests plant values there to see whether they are kept or replaced.
class IdentifyTest : public LinkFixture {
protected:
    sim::SimController& controller(ProtocolMode mode, sim::Generation generation)
    {
        auto& c = bus.add('B', 19200, mode, generation);
        openLine(mode);
        return c;
    }
    // Answers the type-block probe, then falls silent.
    void silentAfterProbe(sim::SimController& c)
    {
        // The hook gets the controller as self, so it captures nothing and can outlive this call.
        c.setReadHook([](sim::SimController& self, std::uint32_t address, std::size_t) {
            if (address == 0x100F0)
                self.faults.silent = true;
        });
    }
    DeviceIdentity record;
};

TEST_F(IdentifyTest, NewerControllerGivesTypeLetterEsNumberAndText)
{
    auto& c = controller(ProtocolMode::Soh, sim::Generation::Newer);
    sim::setNewerIdentity(c, "SEK", 'B', "30 Jun 2021", "ES2044 v2.05", "Pump pressure and flow");
    ASSERT_EQ(identifyController(link, 'B', record), LinkError::None);
    EXPECT_EQ(record.typeCode, 2);
    EXPECT_EQ(record.typeLetter, 'B');
    EXPECT_EQ(record.esNumber, 2044);
    EXPECT_EQ(session.firmwareVersion, 205);
    // Version and description come padded to fixed widths: "ES2044 v2.05" is 12 characters filled
    // to 16, and the 22 of the description are filled to 32.
    EXPECT_EQ(identityText(record),
              "Id: B  Type: SEK-B\nVersion: ES2044 v2.05    \nDate: 30 Jun 2021\nDesc: Pump pressure and flow          ");
}

TEST_F(IdentifyTest, EsNumberTakesFiveDigitsWhenTheSecondByteIsNotAnS)
{
    auto& c = controller(ProtocolMode::Soh, sim::Generation::Newer);
    sim::setNewerIdentity(c, "SEF", 'A', "", "V 012345v1", "");
    ASSERT_EQ(identifyController(link, 'B', record), LinkError::None);
    // The five digits start at offset 3: "12345". Starting at offset 2, right after the blank,
    // would give "01234" and so 1234.
    EXPECT_EQ(record.esNumber, 12345);
}

TEST_F(IdentifyTest, UnknownTypeNameIsReported)
{
    auto& c = controller(ProtocolMode::Soh, sim::Generation::Newer);
    // A type name that is present but not known is an error, unlike a blank one, which is taken as
    // type 10.
    sim::setNewerIdentity(c, "ABC", 'D', "", "", "");
    EXPECT_EQ(identifyController(link, 'B', record), LinkError::UnknownType);
}

TEST_F(IdentifyTest, BlankTypeBlockIsABirWithTheNewerLayout)
{
    auto& c = controller(ProtocolMode::NineBit, sim::Generation::Newer);
    sim::setNewerIdentity(c, "", 'Q', "01 Feb 2020", "", "");
    // Has to come after setNewerIdentity, because it blanks the type name and the start of the
    // version text with 0xFF. The letter and date written there stay readable.
    c.fill(0x100F0, 3, 0xFF);
    c.fill(0x10070, 3, 0xFF);
    ASSERT_EQ(identifyController(link, 'B', record), LinkError::None);
    EXPECT_EQ(record.typeCode, 10);
    EXPECT_EQ(record.typeLetter, 'Q');
    EXPECT_EQ(record.date, "01 Feb 2020");
    // The description is made up from the type, 5 characters and 27 blanks, for the usual width of
    // 32.
    EXPECT_EQ(record.description, "BIR-X" + std::string(27, ' '));
}

TEST_F(IdentifyTest, TypeTenReadsItsOwnBlockAndLetter)
{
    struct Case {
        char letterAt109000;
        char expected;
    };
    // The letter stored at 0x109000 wins over the 'z' given beside it. A digit there is no type
    // letter and gives 'X'.
    for (const auto [stored, expected] : {Case{'C', 'C'}, Case{'3', 'X'}}) {
        bus.controllers().clear();
        auto& c = bus.add('B', 19200, ProtocolMode::NineBit, sim::Generation::Newer);
        // The port stays open from the first case; only the controller is replaced.
        if (!port.isOpen())
            openLine(ProtocolMode::NineBit);
        // The text ahead of 0x01 becomes the version, the part up to 0x7F the date with its blanks
        // removed, and the rest the description, padded to 32 characters.
        sim::setTypeTenIdentity(c, 'z', stored, "BIR04210v3.10 \x01 2024-02-07 x  \x7F Injection unit\x02");
        ASSERT_EQ(identifyController(link, 'B', record), LinkError::None);
        EXPECT_EQ(record.typeLetter, expected);
        EXPECT_EQ(record.typeCode, 10);
        EXPECT_EQ(record.esNumber, 4210);
        EXPECT_EQ(record.version, "BIR04210v3.10");
        EXPECT_EQ(record.date, "2024-02-07x");
        EXPECT_EQ(record.description, "Injection unit " + std::string(17, ' '));
        EXPECT_EQ(session.firmwareVersion, 310);
    }
}

TEST_F(IdentifyTest, TypeTenThatFallsSilentAfterTheProbeKeepsTheDefaults)
{
    auto& c = controller(ProtocolMode::NineBit, sim::Generation::Newer);
    sim::setTypeTenIdentity(c, 'K', 'C', "BIR04210v3.10");
    silentAfterProbe(c);
    // A value no default would give, so the 100 below proves that the version was reset and not
    // left over.
    session.firmwareVersion = 555;
    ASSERT_EQ(identifyController(link, 'B', record), LinkError::None);
    // The later read of the letter at 0x109000 fails, so 'K' remains and the 'C' stored there is
    // not seen.
    EXPECT_EQ(record.typeLetter, 'K');
    EXPECT_EQ(record.version, "??");
    EXPECT_EQ(session.firmwareVersion, 100);
}

TEST_F(IdentifyTest, NewerControllerThatFallsSilentReturnsTheError)
{
    auto& c = controller(ProtocolMode::Soh, sim::Generation::Newer);
    sim::setNewerIdentity(c, "SEK", 'B', "", "", "");
    silentAfterProbe(c);
    // Silence after the probe is fatal in this layout, while the type-ten layout falls back to
    // defaults and reports None.
    EXPECT_EQ(identifyController(link, 'B', record), LinkError::Timeout);
}

// Whatever the session addresses (an SZZ reads wide even in SOH mode), an
// older controller is asked in the '4' form it knows.
TEST_F(IdentifyTest, OlderControllerIsReadWithShortAddresses)
{
    auto& c = controller(ProtocolMode::Soh, sim::Generation::Older);
    sim::setOlderIdentity(c, "HOY", 'C', "14 Mar.1999", "ES01021 v1.23", "Actuator");
    // Session type 9 would send wide reads in SOH mode, which makes it the case that could go
    // wrong here.
    for (const std::uint8_t sessionType : {1, 9}) {
        session.typeCode = sessionType;
        session.typeLetter = 'A';
        bus.clearWire();
        ASSERT_EQ(identifyController(link, 'B', record), LinkError::None) << int(sessionType);
        EXPECT_EQ(record.typeCode, 4);
        EXPECT_EQ(record.typeLetter, 'C');
        EXPECT_EQ(record.esNumber, 1021);
        EXPECT_EQ(record.date, "14 Mar.1999");
        EXPECT_EQ(record.version, "ES01021 v1.23   ");
        EXPECT_EQ(session.firmwareVersion, 123);
        const Bytes older = {0x01, 'B', '4', 0x00, 0x7F, 0x10};
        const Bytes wire = sent();
        // A search, not a comparison, because the probe for the newer generation goes over the
        // wire ahead of this request.
        EXPECT_NE(std::search(wire.begin(), wire.end(), older.begin(), older.end()), wire.end());
    }
}

TEST_F(IdentifyTest, OlderControllerWithoutIdentificationBlockKeepsTheSessionType)
{
    auto& c = controller(ProtocolMode::Soh, sim::Generation::Older);
    // Exactly 16 characters, the length of the older read: the read succeeds, but its content is
    // no identification block.
    c.pokeText(0x7F00, "no block here...");
    session.typeCode = 5;
    session.typeLetter = 'D';
    session.esNumber = 77;
    session.firmwareVersion = 321;
    ASSERT_EQ(identifyController(link, 'B', record), LinkError::None);
    EXPECT_EQ(record.typeCode, 5);
    EXPECT_EQ(record.typeLetter, 'D');
    EXPECT_EQ(record.esNumber, 77);
    EXPECT_EQ(record.version, "??");
    EXPECT_EQ(record.date, "\?\?/\?\?/\?\?");
    EXPECT_EQ(record.description, "");
    // With no version text to read, the session's number is kept, unlike the type-ten fallback to
    // 100.
    EXPECT_EQ(session.firmwareVersion, 321);
}

TEST_F(IdentifyTest, AbsentStationCostsOneAttemptPerGeneration)
{
    openLine();
    EXPECT_EQ(identifyController(link, 'Z', record), LinkError::Timeout);
    // One timeout for the newer probe and one for the older read; neither is repeated.
    EXPECT_EQ(link.failedAttempts, 2u);
}

TEST_F(IdentifyTest, EveryDemoControllerIdentifies)
{
    sim::populateDemoBus(bus);
    openLine();
    const std::vector<std::pair<char, std::string>> soh = {{'A', "TOV-A"}, {'B', "SEK-B"}, {'C', "SZZ-A"}};
    for (const auto& [station, type] : soh) {
        ASSERT_EQ(identifyController(link, station, record), LinkError::None) << station;
        EXPECT_NE(identityText(record).find("Type: " + type), std::string::npos) << identityText(record);
    }
    // Station D speaks nine-bit and E listens at 9600, so the port is closed and opened anew for
    // each.
    port.closePort('1');
    openLine(ProtocolMode::NineBit);
    ASSERT_EQ(identifyController(link, 'D', record), LinkError::None);
    EXPECT_EQ(record.typeLetter, 'C');
    port.closePort('1');
    openLine(ProtocolMode::Soh, 9600);
    ASSERT_EQ(identifyController(link, 'E', record), LinkError::None);
    EXPECT_EQ(record.esNumber, 1530);
}

TEST(VersionNumberTest, NumberAfterTheFirstV)
{
    // The number after the first 'v' is multiplied by 100 and rounded: 1.006 gives 100.6 and so
    // 101. Without a 'v' the result is 100, with a 'v' but no number after it 0, and a value too
    // large for int stops at its maximum.
    const std::vector<std::pair<std::string, int>> cases = {
        {"v1.23", 123}, {"ES2044 v2.05", 205}, {"v2", 200}, {"vA12", 0}, {"1.23", 100},
        {"", 100},      {"vx", 0},            {"v1.006", 101}, {"v99999999999", 2147483647},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(versionNumber(text), expected) << text;
}

}  // namespace
}  // namespace kvx::test
