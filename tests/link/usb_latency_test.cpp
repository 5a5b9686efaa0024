// The latency timer of a USB serial adapter, found through a fake sysfs tree
// laid out as the kernel lays out a USB serial port and its interface.
#include "link/usb_latency.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "link/posix_serial_device.h"
#include "support/fake_sysfs.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

namespace fs = std::filesystem;

// Checks how the latency timer of a USB serial adapter is found, read and reported. Each test
// builds a temporary sysfs tree, places a timer file in it and passes its root to findLatencyTimer
// or to a PosixSerialDevice, so no adapter is needed. The timer found is then turned into advice
// for the user, which stays empty when there is nothing to improve. The last test follows the same
// path through a device that is really opened.
constexpr const char* interfaceDir = FakeSysfs::interfaceDir;

TEST(UsbLatencyTest, TimerIsFoundFromThePortUpToTheInterfaceOnly)
{
    struct Case {
        const char* name;
        // "PORT" is a marker for the serial port's own timer, and an empty string puts no timer in
        // the tree. Anything else is a path below the root.
        std::string file;  // where the timer is, under the root
        const char* content;
        std::optional<unsigned> expected;
    };
    const std::vector<Case> cases = {
        {"on the serial port", "PORT", "16\n", 16},
        {"already low", "PORT", "1\n", 1},
        {"on the interface", interfaceDir + std::string("/latency_timer"), "4", 4},
        {"on the USB device above the interface", "devices/pci0000:00/usb1/1-1/latency_timer", "16", std::nullopt},
        {"unreadable content", "PORT", "fast\n", std::nullopt},
        {"none at all", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        FakeSysfs sysfs("ttyUSB0");
        if (c.file == "PORT")
            sysfs.setPortTimer(c.content);
        else if (!c.file.empty())
            sysfs.put(c.file, c.content);
        const auto timer = findLatencyTimer(sysfs.root(), "/dev/ttyUSB0");
        // A missing timer and one whose content is no number both come out as nullopt, so a caller
        // has one case to handle.
        EXPECT_EQ(timer ? std::optional(timer->milliseconds) : std::nullopt, c.expected) << c.name;
    }
}

TEST(UsbLatencyTest, AdviceGivesTheCommandForASlowTimerOnly)
{
    FakeSysfs sysfs("ttyUSB0");
    sysfs.setPortTimer("16\n");
    const auto timer = findLatencyTimer(sysfs.root(), "/dev/ttyUSB0");
    ASSERT_TRUE(timer);
    EXPECT_EQ(latencyAdvice("/dev/ttyUSB0", *timer),
              "The USB adapter behind /dev/ttyUSB0 holds received bytes back for 16 ms (its latency timer), which "
              "slows every request. To set it to 1 ms until the adapter is plugged in again:\n    echo 1 | sudo tee " +
                  (sysfs.root() / "class/tty/ttyUSB0/device/latency_timer").string());
    // The same file with 1 ms gives an empty text, which is how a caller knows there is nothing to
    // tell.
    EXPECT_EQ(latencyAdvice("/dev/ttyUSB0", LatencyTimer{timer->file, 1}), "");
}

TEST(UsbLatencyTest, StableByIdNameLeadsToTheTty)
{
    FakeSysfs sysfs("ttyUSB3");
    sysfs.setPortTimer("16");
    TempDir dev;
    dev.write("ttyUSB3", "");
    fs::create_directories(dev / "by-id");
    // The link target is relative to by-id, so it leads to ttyUSB3 in the temporary directory.
    // Sysfs knows the tty by that name and not by the link's, so the link has to be followed
    // before the lookup.
    fs::create_symlink("../ttyUSB3", dev / "by-id/usb-Maker_RS485_Cable_0001-if00-port0");
    const auto timer = findLatencyTimer(sysfs.root(), (dev / "by-id/usb-Maker_RS485_Cable_0001-if00-port0").string());
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->milliseconds, 16u);
    // The tree has no entry for ttyS0; the search must not settle for the timer of another port.
    EXPECT_FALSE(findLatencyTimer(sysfs.root(), "/dev/ttyS0"));
}

// A pseudo-terminal refuses the low-latency request; the open still succeeds,
// and a slow timer in (fake) sysfs is reported.
TEST(UsbLatencyTest, DeviceOpensWhateverTheDriverSaysAndNotesASlowTimer)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    // Sysfs entries go by the last part of the path, so for a slave such as /dev/pts/5 the fake
    // tree is built for "5".
    const std::string name = fs::path(slave).filename().string();

    FakeSysfs sysfs(name);
    sysfs.setPortTimer("16\n");
    PosixSerialDevice slow(sysfs.root());
    ASSERT_TRUE(slow.open(slave)) << slow.errorText();
    EXPECT_NE(slow.latencyAdvice().find("for 16 ms"), std::string::npos) << slow.latencyAdvice();
    slow.close();

    // Built without a root, this device does not look in the fake tree, so the slow timer there
    // must not show in its advice.
    PosixSerialDevice plain;
    ASSERT_TRUE(plain.open(slave)) << plain.errorText();
    EXPECT_EQ(plain.latencyAdvice(), "");
    plain.close();
    ::close(master);
}

}  // namespace
}  // namespace kvx::test
