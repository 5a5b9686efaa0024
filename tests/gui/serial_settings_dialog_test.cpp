/*
 * Drives the serial settings dialog through its named child widgets, then checks the settings it
 * writes, the port it reopens and what reached the simulated line. The fixture's bus, settings,
 * port and dialog are shared by the helpers: a test adjusts the settings, calls open, acts as the
 * user, closes the dialog and looks at the results. List edits land in the settings at once, while
 * the protocol choice is taken on closing, so the order of those steps matters. The last two tests
 * check the list rules and the device search without a dialog.
 */
#include "shell/serial_settings_dialog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <string>
#include <vector>

#include "link/posix_serial_device.h"
#include "shell/serial_settings_rules.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/fake_sysfs.h"
#include "support/temp_dir.h"

namespace kvx {
namespace {

// COM1 is the simulated line, open at 19200 in SOH mode, as the demo has it.
class SerialDialogTest : public ::testing::Test {
protected:
    SerialDialogTest()
    {
        settings.ports[0].devicePath = "sim";
        EXPECT_TRUE(port.openPort(settings.baud, '1')) << port.lastError();
        // Opening has already put bytes on the line. They are dropped here so that probed()
        // reports only traffic caused by a later reopening.
        bus.clearWire();
    }

    TSerial& open(int accessLevel = 3)
    {
        // The new dialog is built before the assignment destroys the previous one. Control
        // pointers taken from the old dialog dangle after this, so fetch them again after each
        // open.
        dialog = std::make_unique<TSerial>(settings, port, accessLevel, [this] { ++helpCalls; });
        return *dialog;
    }
    // Finds a child by object name and type. A miss records a failure but still returns null, so a
    // caller that uses the result directly will crash; the tests that keep the pointer can stop
    // with ASSERT_NE first.
    template <typename T>
    T* control(const char* name)
    {
        auto* widget = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QComboBox* combo(const char* name) { return control<QComboBox>(name); }
    QLineEdit* timeout() { return control<QLineEdit>("timeout"); }

    // A pick from a list by the user.
    void pick(const char* name, int index)
    {
        // Setting the index from code does not emit activated, which Qt reserves for user action,
        // so the signal is sent by hand. It goes out even when the index is already current, just
        // as when a user picks the same entry again.
        combo(name)->setCurrentIndex(index);
        emit combo(name)->activated(index);
    }
    // Typing into the timeout field, then moving the focus elsewhere.
    void typeTimeout(const QString& text)
    {
        // The focus event is sent straight to the field, so this works on a dialog that was never
        // shown and never had the focus.
        timeout()->setText(text);
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(timeout(), &focusOut);
    }
    void press(const char* button) { control<QPushButton>(button)->click(); }
    // Closing reopened the port: the echo probe went out on the line.
    bool probed() const { return !bus.hostBytes().empty(); }

    // The order of these members matters: the port is built from the settings and the bus, and the
    // dialog works on the settings and the port. Destruction runs in reverse, so the dialog goes
    // first and the bus last.
    sim::SimBus bus;
    SerialSettings settings;
    SerialPort port{settings, sim::simOrHostFactory(bus)};
    std::unique_ptr<TSerial> dialog;
    int helpCalls = 0;
};

TEST_F(SerialDialogTest, OpensShowingTheStoredSettings)
{
    // Port characters count from one and the array from zero, so '3' shows as COM3 and takes its
    // device from ports[2].
    settings.port = '3';
    settings.baud = 38400;
    settings.replyTimeoutMs = 333;
    settings.protocolMode = ProtocolMode::NineBit;
    settings.ports[2] = {"/dev/ttyUSB7", DirectionControl::KernelRs485};
    open();
    EXPECT_EQ(dialog->windowTitle(), "Serial Communications");
    EXPECT_EQ(combo("port")->currentText(), "COM3");
    // "None" plus COM1 to COM8.
    EXPECT_EQ(combo("port")->count(), 9);
    EXPECT_EQ(combo("baud")->currentText(), "38400");
    // The leading blank pads the four-digit rate to the width of the five-digit ones, and is part
    // of the entry text.
    EXPECT_EQ(combo("baud")->itemText(0), " 9600");
    EXPECT_EQ(timeout()->text(), "333");
    EXPECT_TRUE(control<QRadioButton>("ninebit")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("soh")->isChecked());
    EXPECT_EQ(control<QRadioButton>("soh")->text(), "&SOH");
    EXPECT_EQ(control<QRadioButton>("ninebit")->text(), "&Nine bit");
    EXPECT_EQ(combo("device")->currentText(), "/dev/ttyUSB7");
    EXPECT_EQ(combo("direction")->currentData().toString(), "rs485");
    EXPECT_EQ(combo("device")->itemText(combo("device")->count() - 1), "sim");
    EXPECT_FALSE(dialog->changed());

    // Any port character but '1'..'8' shows "None", with no device to edit.
    settings.port = '9';
    open();
    EXPECT_EQ(combo("port")->currentText(), "None");
    EXPECT_FALSE(combo("device")->isEnabled());
    EXPECT_FALSE(combo("direction")->isEnabled());
}

TEST_F(SerialDialogTest, ShowsWhetherEveryLoadIsReadBack)
{
    open();
    auto* note = control<QLabel>("loadCheck");
    ASSERT_NE(note, nullptr);
    // isHidden() is asked instead of isVisible() because the dialog itself is not shown, which
    // would make isVisible() false for every child.
    EXPECT_TRUE(note->isHidden()) << "until told";
    dialog->showLoadCheck(true);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), "Load check: on (every load is read back and compared)");
    dialog->showLoadCheck(false);
    EXPECT_EQ(note->text(), "Load check: off (V;0 in PELORIN.INI)");
}

TEST_F(SerialDialogTest, SlowUsbAdapterIsNotedWithTheCommandThatLowersItsTimer)
{
    open();
    EXPECT_EQ(dialog->findChild<QLabel*>("latency"), nullptr) << "the simulated line needs no note";

    // COM2 on a pseudo-terminal whose (fake) sysfs entry shows a 16 ms latency timer.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    // The slave side of a pseudo-terminal can be opened only after grantpt and unlockpt, so both
    // come before the port is opened on it.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a static buffer that a later call may overwrite, hence the copy into a
    // string.
    const std::string slave = ::ptsname(master);
    // The fake entry is named after the last part of the slave path: /dev/pts/4 would give "4".
    // The same part appears in the command checked below.
    test::FakeSysfs sysfs(std::filesystem::path(slave).filename().string());
    sysfs.setPortTimer("16\n");
    SerialSettings usbSettings;
    usbSettings.ports[1].devicePath = slave;
    usbSettings.replyTimeoutMs = 60;
    SerialPort usbPort(usbSettings, posixDeviceFactory(sysfs.root()));
    ASSERT_TRUE(usbPort.openPort(19200, '2')) << usbPort.lastError();
    dialog = std::make_unique<TSerial>(usbSettings, usbPort, 3, [] {});
    const auto* note = control<QLabel>("latency");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().startsWith("The USB adapter behind " + QString::fromStdString(slave) +
                                        " holds received bytes back for 16 ms"))
        << note->text().toStdString();
    EXPECT_TRUE(note->text().endsWith(QString::fromStdString(
        "echo 1 | sudo tee " + (sysfs.root() / "class/tty" / std::filesystem::path(slave).filename() /
                                "device/latency_timer").string())));
    // This dialog works on the local settings and port, while its owner is a fixture member that
    // outlives them. It has to be destroyed before this function returns.
    dialog.reset();
    usbPort.closePort('2');
    ::close(master);
}

TEST_F(SerialDialogTest, AStoredBaudNotInTheListStaysUntilTheUserPicks)
{
    settings.baud = 12345;
    open();
    // An unlisted rate is displayed as the last entry, yet the stored 12345 must survive closing.
    EXPECT_EQ(combo("baud")->currentText(), "57600");
    press("ok");
    EXPECT_EQ(settings.baud, 12345u);
    EXPECT_FALSE(dialog->reopened());
    EXPECT_FALSE(probed());
    EXPECT_TRUE(port.isOpen());

    open();
    // Entry 3 is already the one displayed, so the index does not change; the activated signal
    // alone makes the dialog store 57600.
    pick("baud", 3);
    EXPECT_EQ(settings.baud, 57600u);  // stored at once
    EXPECT_TRUE(dialog->changed());
    press("ok");
    EXPECT_TRUE(dialog->reopened());
    EXPECT_FALSE(dialog->reopenFailed());
    EXPECT_EQ(bus.hostLine().baud, 57600u);
    EXPECT_TRUE(probed());
}

TEST_F(SerialDialogTest, TimeoutIsReadWhenTheFieldLosesTheFocus)
{
    struct Case {
        const char* typed;
        std::uint32_t stored;
        bool changed;
    };
    // Numbers below 20 are raised to 20. Leading blanks, a plus sign and trailing letters are
    // accepted, so " +75ms" gives 75. Text without a usable number, a negative one included,
    // leaves the stored 250.
    const Case cases[] = {
        {"10", 20, true},
        {"0", 20, true},
        {"20", 20, true},
        {"500", 500, true},
        {"250", 250, false},  // the stored value: no change
        {" +75ms", 75, true},
        {"123456789012345", 4294967295u, true},  // 11 characters read, too large saturates
        {"00000000000500", 20, true},            // only "00000000000" is read
        {"abc", 250, false},
        {"-5", 250, false},
        {"", 250, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Restored on each pass, because the case before may have stored another value and the
        // changed flag is judged against 250.
        settings.replyTimeoutMs = 250;
        open();
        typeTimeout(QString::fromLatin1(c.typed));
        EXPECT_EQ(settings.replyTimeoutMs, c.stored);
        // The field is rewritten with the value in force, so "abc" turns back into "250" and "10"
        // into "20".
        EXPECT_EQ(timeout()->text(), QString::number(c.stored));
        EXPECT_EQ(dialog->changed(), c.changed);
    }
}

TEST_F(SerialDialogTest, ATimeoutOf10Shows20AndTheOpenPortUses60)
{
    open();
    typeTimeout("10");
    EXPECT_EQ(timeout()->text(), "20");
    press("ok");
    EXPECT_TRUE(dialog->reopened());
    EXPECT_TRUE(port.isOpen());
    // Two floors apply in turn: the dialog turns 10 into 20, then reopening the port raises the
    // stored setting itself to 60.
    EXPECT_EQ(settings.replyTimeoutMs, 60u);

    // Enter in the field closes the dialog without a focus change: the typed value still counts.
    open();
    timeout()->setText("10");
    // setText clears the modified flag that real typing would set, so it is set by hand to stand
    // for a user's edit.
    timeout()->setModified(true);
    dialog->accept();
    EXPECT_EQ(settings.replyTimeoutMs, 60u);
    // The stored value was 60 before and is 60 again, so the reopening is what proves the typed
    // text was read: 10 became 20, which differs from 60.
    EXPECT_TRUE(dialog->reopened());
}

TEST_F(SerialDialogTest, NoneClosesTheLink)
{
    open();
    pick("port", 0);
    EXPECT_EQ(settings.port, '0');
    EXPECT_FALSE(combo("device")->isEnabled());
    press("ok");
    EXPECT_TRUE(dialog->reopened());
    EXPECT_FALSE(port.isOpen());
    // '0' is the character for no port, the same one that the "None" entry stores.
    EXPECT_EQ(port.openPortChar(), '0');
    EXPECT_FALSE(dialog->reopenFailed());  // chosen on purpose: nothing to tell
    EXPECT_TRUE(bus.claim()) << "the simulated line is released";
}

TEST_F(SerialDialogTest, BelowLevel2OnlyPortAndBaudCanBeChanged)
{
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        open(level);
        EXPECT_FALSE(control<QRadioButton>("soh")->isEnabled());
        EXPECT_FALSE(control<QRadioButton>("ninebit")->isEnabled());
        EXPECT_FALSE(timeout()->isEnabled());
        EXPECT_TRUE(combo("port")->isEnabled());
        EXPECT_TRUE(combo("baud")->isEnabled());
    }
    // The dialog still open here is the one from the last pass of the loop, at level 1.
    pick("baud", 0);
    press("ok");
    EXPECT_EQ(bus.hostLine().baud, 9600u);
    EXPECT_EQ(settings.protocolMode, ProtocolMode::Soh);

    // A stored timeout below the field's floor is left alone when nobody may edit it.
    settings.replyTimeoutMs = 10;
    open(1);
    press("ok");
    // Had the disabled field been read on closing, 10 would have become 20, counted as a change
    // and reopened the port.
    EXPECT_FALSE(dialog->reopened());
    EXPECT_EQ(settings.replyTimeoutMs, 10u);

    open(2);
    EXPECT_TRUE(control<QRadioButton>("ninebit")->isEnabled());
    EXPECT_TRUE(timeout()->isEnabled());
}

TEST_F(SerialDialogTest, EveryWayOfClosingKeepsTheChangesAndReopens)
{
    for (const char* way : {"ok", "cancel", "close box", "escape"}) {
        SCOPED_TRACE(way);
        // Each way of closing keeps the changes, so the starting values must be put back or the
        // later passes would have nothing to change.
        settings.baud = 19200;
        settings.protocolMode = ProtocolMode::Soh;
        // The dialog is really shown, otherwise the check that it is no longer visible would pass
        // without any closing.
        open().show();
        pick("baud", 2);
        control<QRadioButton>("ninebit")->setChecked(true);
        EXPECT_EQ(settings.protocolMode, ProtocolMode::Soh);  // taken on closing only
        if (std::string(way) == "close box") {
            dialog->close();
        } else if (std::string(way) == "escape") {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dialog.get(), &escape);
        } else {
            press(way);
        }
        EXPECT_FALSE(dialog->isVisible());
        // Even cancel and escape end as accepted, since there is no way to discard the changes.
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(settings.baud, 38400u);
        EXPECT_EQ(settings.protocolMode, ProtocolMode::NineBit);
        EXPECT_TRUE(port.isOpen());
        EXPECT_EQ(bus.hostLine().baud, 38400u);
        // Space parity on the line shows that nine-bit mode reached the reopened port and not just
        // the settings.
        EXPECT_EQ(bus.hostLine().parity, Parity::Space);
    }
}

TEST_F(SerialDialogTest, OnlyAChangeReopensThePort)
{
    // Picking the entries already selected changes nothing.
    open();
    // Entry 1 is COM1 in the port list and 19200 in the baud list, both already in use.
    pick("port", 1);
    pick("baud", 1);
    press("ok");
    EXPECT_FALSE(dialog->reopened());
    EXPECT_FALSE(probed());

    // The protocol alone is a change.
    open();
    control<QRadioButton>("ninebit")->setChecked(true);
    press("ok");
    // changed() does not cover the protocol buttons, which are compared on closing; the port is
    // reopened although this stays false.
    EXPECT_FALSE(dialog->changed());
    EXPECT_TRUE(dialog->reopened());
    EXPECT_TRUE(probed());
    EXPECT_EQ(bus.hostLine().parity, Parity::Space);
}

TEST_F(SerialDialogTest, DeviceAndDirectionBelongToTheChosenPort)
{
    test::TempDir dir;
    // Only the directory is created, so opening this path is bound to fail.
    const std::string missing = (dir / "ttyUSB9").string();
    settings.ports[1] = {"/dev/ttyACM0", DirectionControl::None};
    open();
    EXPECT_EQ(combo("device")->currentText(), "sim");

    pick("port", 2);
    EXPECT_EQ(combo("device")->currentText(), "/dev/ttyACM0");
    EXPECT_EQ(combo("direction")->currentData().toString(), "none");
    EXPECT_TRUE(dialog->changed());

    pick("direction", 1);
    EXPECT_EQ(settings.ports[1].direction, DirectionControl::KernelRs485);
    // Each edit of the text is stored at once for the chosen port, with the blanks around it
    // removed.
    combo("device")->setEditText(QString::fromStdString("  " + missing + " "));
    EXPECT_EQ(settings.ports[1].devicePath, missing);
    EXPECT_EQ(settings.ports[0].devicePath, "sim");  // the other ports keep theirs

    // Back to COM1: its own mapping shows, and editing it is a change.
    pick("port", 1);
    EXPECT_EQ(combo("device")->currentText(), "sim");
    EXPECT_EQ(combo("direction")->currentData().toString(), "rts");
    pick("port", 2);
    press("ok");
    // The reopening fails on the missing device, and the line used before is not taken back: the
    // port ends up closed.
    EXPECT_TRUE(dialog->reopenFailed());
    EXPECT_FALSE(port.isOpen());
    EXPECT_NE(port.lastError().find(missing), std::string::npos) << port.lastError();
    EXPECT_TRUE(bus.claim()) << "the simulated line is released";
}

// A loopback port that takes connections (the kernel completes them on its
// own); nothing is ever read from them.
class Listener {
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port number stays zero, so the kernel picks a free one; getsockname then reads it
        // back for path(). This avoids clashes between tests running side by side.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    std::string path() const { return "tcp://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(SerialDialogTest, ANetworkPortSaysWhatReachesTheServerAndTakesItsAllowance)
{
    // A server that really listens keeps a failed connection from being mistaken for the nine-bit
    // refusal checked at the end.
    const Listener server;
    settings.ports[1] = {server.path(), DirectionControl::Rts};
    open();
    auto* note = control<QLabel>("network");
    auto* allowance = control<QLineEdit>("allowance");
    EXPECT_TRUE(note->isHidden());
    EXPECT_FALSE(allowance->isEnabled());

    pick("port", 2);
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text().startsWith("Raw TCP: no serial settings are sent")) << note->text().toStdString();
    EXPECT_FALSE(combo("direction")->isEnabled());  // the device server switches its end of the line
    // The braces above give only a path and a direction, so the allowance keeps its default.
    EXPECT_EQ(allowance->text(), "50");
    allowance->setText("120");
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(allowance, &focusOut);
    EXPECT_EQ(settings.ports[1].networkAllowanceMs, 120u);
    EXPECT_EQ(settings.ports[0].networkAllowanceMs, defaultNetworkAllowanceMs);

    combo("device")->setEditText("rfc2217://gw:2001");
    EXPECT_TRUE(note->text().startsWith("RFC 2217: the baud rate and framing are sent")) << note->text().toStdString();
    combo("device")->setEditText("tcp://no-port");
    EXPECT_EQ(note->text(), "A network port is written tcp://HOST:PORT or rfc2217://HOST:PORT.");

    // Nine-bit mode is refused on a network port, and the box says why.
    combo("device")->setEditText(QString::fromStdString(server.path()));
    control<QRadioButton>("ninebit")->setChecked(true);
    press("ok");
    EXPECT_TRUE(dialog->reopenFailed());
    EXPECT_NE(port.lastError().find("Nine-bit mode cannot run on a network port"), std::string::npos)
        << port.lastError();
}

TEST_F(SerialDialogTest, BelowLevel2TheNetworkAllowanceCannotBeChanged)
{
    // COM1 is itself a network port here, so the access level is what disables the field and not
    // the kind of device.
    settings.ports[0].devicePath = "rfc2217://gw:2001";
    open(1);
    EXPECT_FALSE(control<QLineEdit>("allowance")->isEnabled());
}

TEST_F(SerialDialogTest, EditingTheDeviceAloneReopens)
{
    settings.ports[0].devicePath = "/dev/null-kvx";
    open();
    EXPECT_EQ(combo("device")->currentText(), "/dev/null-kvx");
    // No activated signal is sent this time: the change of the text in the box is enough to store
    // the device.
    combo("device")->setCurrentIndex(combo("device")->findText("sim"));
    EXPECT_EQ(settings.ports[0].devicePath, "sim");
    EXPECT_TRUE(dialog->changed());
    // Closed beforehand so that an open port after OK can only come from the dialog's own
    // reopening.
    port.closePort('1');
    press("ok");
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(dialog->reopenFailed());
}

TEST_F(SerialDialogTest, HelpRunsTheCallbackAndLeavesTheDialogOpen)
{
    open();
    dialog->show();
    press("help");
    EXPECT_EQ(helpCalls, 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->reopened());
    dialog->close();
}

TEST(SerialSettingsRules, ListEntries)
{
    EXPECT_EQ(portEntryOf('0'), 0u);
    EXPECT_EQ(portEntryOf('1'), 1u);
    EXPECT_EQ(portEntryOf('8'), 8u);
    EXPECT_EQ(portEntryOf('9'), 0u);
    EXPECT_EQ(portEntryOf('\0'), 0u);
    EXPECT_EQ(portOfEntry(0), '0');
    EXPECT_EQ(portOfEntry(8), '8');
    EXPECT_EQ(portOfEntry(9), '0');

    // Six entries are asked of a four-entry list: 4 and 5 give 57600 again instead of reading past
    // the end.
    const std::uint32_t rates[] = {9600, 19200, 38400, 57600, 57600, 57600};
    for (std::size_t entry = 0; entry < std::size(rates); ++entry)
        EXPECT_EQ(baudOfEntry(entry), rates[entry]) << entry;  // past the list: the last entry
    EXPECT_EQ(baudEntryOf(9600), 0u);
    EXPECT_EQ(baudEntryOf(57600), 3u);
    // Rates that are not listed map to the last entry, whether higher or lower than the listed
    // ones.
    EXPECT_EQ(baudEntryOf(115200), 3u);
    EXPECT_EQ(baudEntryOf(0), 3u);
}

TEST(SerialSettingsRules, ListsTheSerialDevicesPresent)
{
    test::TempDir root;
    std::filesystem::create_directories(root / "dev/serial/by-id");
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS1", "ttyS0", "ttyS10", "ttyS2", "tty0",
                             "ttyprintk", "null", "usb-x"})
        root.write("dev/" + std::string(name), "");
    // A relative link target is resolved from the link's own directory, so this one leads to
    // dev/ttyUSB2. The next link leads nowhere and is still expected in the list.
    std::filesystem::create_symlink("../../ttyUSB2", root / "dev/serial/by-id/usb-FTDI_USB_RS485-if00-port0");
    std::filesystem::create_symlink("../../gone", root / "dev/serial/by-id/usb-Prolific-if00");

    // The stable by-id names come first, then USB, ACM and plain serial ports, with "sim" last.
    // Numbers sort by value, so ttyUSB2 precedes ttyUSB10. A device reached by a link is listed
    // under its own name too, and tty0, ttyprintk, null and usb-x are left out.
    const std::vector<std::string> expected{
        "/dev/serial/by-id/usb-FTDI_USB_RS485-if00-port0",
        "/dev/serial/by-id/usb-Prolific-if00",
        "/dev/ttyUSB2",
        "/dev/ttyUSB10",
        "/dev/ttyACM0",
        "/dev/ttyS0",
        "/dev/ttyS1",
        "/dev/ttyS2",
        "/dev/ttyS10",
        "sim",
    };
    EXPECT_EQ(serialDeviceCandidates(root.path()), expected);
    // A root without any device directory is no error; the simulated line is still offered.
    EXPECT_EQ(serialDeviceCandidates(root / "nowhere"), std::vector<std::string>{"sim"});
}

}  // namespace
}  // namespace kvx
