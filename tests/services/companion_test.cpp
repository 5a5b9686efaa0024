/*
 * Checks how an offline setup's base name is built, how the highest stored version is found in a
 * directory, and that the store delay pumps window events while it waits.
 */
#include "services/companion.h"

#include <chrono>

#include <gtest/gtest.h>

#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace kvx {
namespace {

TEST(Companion, OfflineBaseNameIsTypeNameLetterAndFourDigitEsNumber)
{
    EXPECT_EQ(offlineBaseName("SZZ", 'B', 42), "SZZB0042");
    // Four digits is a minimum width: 42 is padded to 0042, while 12345 keeps its five digits.
    EXPECT_EQ(offlineBaseName("TOV", 'A', 12345), "TOVA12345");
}

TEST(Companion, OfflineVersionIsTheHighestAmongPlainAndScrambledSetups)
{
    test::TempDir dir;
    EXPECT_EQ(getOfflineFileVersion(dir.path(), "SZZB0042"), 0);
    EXPECT_EQ(getOfflineFileVersion(dir / "missing", "SZZB0042"), 0);

    for (const char* name : {"SZZB0042v105.ini", "SZZB0042v123.set", "SZZB0042v110.ini"})
        dir.write(name, "");
    // Names the setup reader would never open.
    for (const char* name : {"SZZB0042v999x.ini", "SZZB0042v.ini", "SZZB0042v0130.ini", "SZZB0042v-200.ini",
                             "SZZB0042v99999999999.set", "SZZB0042v300.txt", "SZZB0042v300.ini.bak",
                             "SZZB0043v300.ini", "SZZC0042v300.set", "xSZZB0042v300.ini", "SZZB00420v300.ini"})
        dir.write(name, "");
    // A directory with a well-formed name and a higher version must not count as a setup.
    std::filesystem::create_directory(dir / "SZZB0042v400.ini");
    EXPECT_EQ(getOfflineFileVersion(dir.path(), "SZZB0042"), 123);
    // The same file that was no match for SZZB0042 counts for its own base name.
    EXPECT_EQ(getOfflineFileVersion(dir.path(), "SZZB0043"), 300);
    EXPECT_EQ(getOfflineFileVersion(dir.path(), "TOVA0001"), 0);
}

TEST(Companion, StoreDelayWaitsAndKeepsTheWindowAlive)
{
    test::ScriptedHost host;
    const auto start = std::chrono::steady_clock::now();
    dllDelay(host, 20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_GT(host.eventPumps, 0);
}

}  // namespace
}  // namespace kvx
