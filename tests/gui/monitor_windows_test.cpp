// The motion data window, the channel voltmeter and the data log dialog
// offscreen over the demo line: live values drawn where the setup puts them,
// only changed cells repainted, Tab, Space and pointer selection, the close
// from a tick, one icon per picture however often the window opens, and a
// data log run that writes its file and reports it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "monitor/channel_voltmeter_window.h"
#include "monitor/data_log_dialog.h"
#include "monitor/motion_window.h"
#include "plots/plot_windows.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "support/gui_support.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

class MonitorWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(shell.bus);
        shell.hostSettings.serial.ports[0].devicePath = "sim";
        shell.hostSettings.serial.replyTimeoutMs = 5;
        shell.hostSettings.workingDirectory = dir.path();
        ASSERT_TRUE(shell.serialPort.openPort(19200, '1'));
        load("SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true});
    }
    void TearDown() override
    {
        for (Slot slot : {Slot::MotionData, Slot::VoltmeterFrame})
            if (Screen* open = shell.windows.at(slot))
                open->close();
        settle();
        shell.scriptedHost.verifyAllShown();
    }
    void load(const char* file, std::uint16_t word, SessionIdentity identity)
    {
        ASSERT_TRUE(readSetupFile(shell.controllerSession, word, std::filesystem::path(KVX_DEMO_DIR) / file,
                                  SetupForm::Plain, shell.scriptedHost));
        shell.controllerSession.identity = identity;
    }
    TMotionFrame* window() { return dynamic_cast<TMotionFrame*>(shell.windows.at(Slot::MotionData)); }
    const MonitorItem& item(int index) const
    {
        return (*shell.controllerSession.motionGroups)[0].items[static_cast<std::size_t>(index)];
    }
    // The canvas pixel in the middle of a page cell.
    static QPoint cellCentre(const MonitorFrame& frame, int column, int row)
    {
        const QSize cell = frame.cellSize();
        return {column * cell.width() + MonitorFrame::originX + cell.width() / 2,
                row * cell.height() + MonitorFrame::originY + cell.height() / 2};
    }
    // The index of the last character of the number shown at an item's value column, or -1.
    static int numberEnd(const TextPage& page, const MonitorItem& item)
    {
        const std::string row = page.rowText(item.row);
        std::size_t at = row.find_first_not_of(' ', static_cast<std::size_t>(item.valueColumn));
        if (at == std::string::npos || at > static_cast<std::size_t>(item.valueColumn) + 10)
            return -1;
        std::size_t end = row.find(' ', at);
        end = end == std::string::npos ? row.size() : end;
        const std::string text = row.substr(at, end - at);
        char* rest = nullptr;
        std::strtod(text.c_str(), &rest);
        return rest && *rest == '\0' ? static_cast<int>(end) - 1 : -1;
    }
    static void press(QWidget* target, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
        QCoreApplication::sendEvent(target, &event);
    }
    std::vector<std::string> logLines() const
    {
        std::istringstream in(dir.read("BMotion.CSV"));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    SimShell shell;
    TempDir dir;
};

TEST_F(MonitorWindowsTest, ShowsLiveValuesInItsFrameAndOpensOnce)
{
    openMotionData(shell, nullptr, false);
    TMotionFrame* frame = window();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->polls());
    EXPECT_EQ(shell.screenChanges, 1);
    openMotionData(shell, nullptr, false);  // already open: a beep, no second window
    EXPECT_EQ(window(), frame);
    EXPECT_EQ(shell.scriptedHost.beeps, 1);

    QStringList menu;
    for (QAction* action : frame->menuBar()->actions())
        menu << action->text();
    EXPECT_EQ(menu, (QStringList{"E&xit", "", "&Data Log", "&Graphs"}));
    for (int command : {MonitorFrame::cmdMultiPlot, MonitorFrame::cmdXyPlot}) {
        ASSERT_NE(frame->menuAction(command), nullptr);
        EXPECT_TRUE(frame->menuAction(command)->isEnabled());
    }

    const QSize cell = frame->cellSize();
    const MonitorPage& page = frame->page();
    const QSize natural(cell.width() * (page.naturalColumns() + 2) + 15, page.naturalRows() * cell.height() + 50);
    EXPECT_EQ(frame->canvas()->minimumSize(), natural);
    // The page, and its etched frame, fill the client; the client scrolls when smaller.
    settle();
    EXPECT_EQ(frame->canvas()->size(), frame->canvas()->size().expandedTo(natural));
    EXPECT_EQ(frame->canvas()->size(),
              natural.expandedTo(frame->centralWidget()->size())) << "the frame stops short of the client's edges";

    for (int i = 0; i < 3; ++i)
        shell.windows.tick(true, {});
    EXPECT_GT(page.groupReads(), 0);
    EXPECT_TRUE(frame->windowTitle().startsWith("Motion data for")) << frame->windowTitle().toStdString();
    // Pressure: its label at its column, a number ending in a blue digit, and blue pixels in that cell.
    const MonitorItem& pressure = item(0);
    const std::string row = page.page().rowText(pressure.row);
    EXPECT_EQ(row.find(pressure.label.view()), static_cast<std::size_t>(pressure.column)) << row;
    const int last = numberEnd(page.page(), pressure);
    ASSERT_GE(last, 0) << row;
    EXPECT_EQ(page.page().cell(last, pressure.row).foreground, PageColour::Blue);

    const QImage image = frame->canvas()->grab().toImage();
    const QPoint centre = cellCentre(*frame, last, pressure.row);
    bool blue = false;
    for (int y = centre.y() - cell.height() / 2; y < centre.y() + cell.height() / 2; ++y)
        for (int x = centre.x() - cell.width() / 2; x < centre.x() + cell.width() / 2; ++x)
            blue = blue || image.pixelColor(x, y) == QColor(0, 0, 255);
    EXPECT_TRUE(blue);
}

TEST_F(MonitorWindowsTest, RepaintsOnlyTheCellsThatChanged)
{
    openMotionData(shell, nullptr, false);
    TMotionFrame* frame = window();
    ASSERT_NE(frame, nullptr);
    shell.windows.tick(true, {});
    shell.windows.tick(true, {});
    EXPECT_TRUE(frame->refreshView().isEmpty());  // the tick refreshed already

    // Selecting a label repaints that label's part alone.
    const MonitorItem& flow = item(1);
    MonitorPage& page = frame->page();
    ASSERT_TRUE(page.selectAt(flow.column, flow.row));
    const QSize cell = frame->cellSize();
    const int part = flow.valueColumn - flow.column - 1;
    EXPECT_EQ(frame->refreshView(), QRegion(flow.column * cell.width() + MonitorFrame::originX,
                                            flow.row * cell.height() + MonitorFrame::originY,
                                            part * cell.width(), cell.height()));

    // The selection makes the next tick draw every value again; only value cells can change.
    int firstValueColumn = page.naturalColumns();
    for (int i = 0; i < 6; ++i)
        firstValueColumn = std::min(firstValueColumn, item(i).valueColumn);
    page.tick(0);
    for (const QRect& rect : frame->refreshView())
        EXPECT_GE((rect.left() - MonitorFrame::originX) / cell.width(), firstValueColumn);
}

TEST_F(MonitorWindowsTest, TabFocusSpaceAndPointerSelect)
{
    openMotionData(shell, nullptr, false);
    TMotionFrame* frame = window();
    ASSERT_NE(frame, nullptr);
    const MonitorPage& page = frame->page();
    ASSERT_GE(page.focusList().size(), 2u);

    press(frame->canvas(), Qt::Key_Tab);  // not taken by the focus chain
    ASSERT_EQ(page.focusIndex(), 1);
    const auto first = page.focusList()[0];
    const MonitorItem& focused = (*shell.controllerSession.motionGroups)[static_cast<std::size_t>(first.group)]
                                     .items[static_cast<std::size_t>(first.item)];
    EXPECT_EQ(page.page().cell(focused.column, focused.row).background, PageColour::Grey);
    press(frame->canvas(), Qt::Key_Space);
    EXPECT_EQ(page.selection()[0], (MonitorPage::ItemRef{first.group, first.item}));
    press(frame->canvas(), Qt::Key_Tab);
    EXPECT_EQ(page.focusIndex(), 2);
    // The unfocused selected label is shown on white.
    EXPECT_EQ(page.page().cell(focused.column, focused.row).background, PageColour::White);

    // The pointer: a click anywhere in a label's cells, or right of it on the same row, hits it.
    struct Case {
        int item;
        int columnOffset;
        bool selectedAfter;
    };
    const Case cases[] = {{3, 0, true}, {3, 2, false}, {5, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const MonitorItem& target = item(c.item);
        frame->clickAt(cellCentre(*frame, target.column + c.columnOffset, target.row));
        const bool selected = std::find(page.selection().begin(), page.selection().end(),
                                        MonitorPage::ItemRef{0, c.item}) != page.selection().end();
        EXPECT_EQ(selected, c.selectedAfter);
    }
    // Above the first row (the hint band) nothing on a page row is hit.
    const int before = page.selectedCount();
    frame->clickAt(QPoint(MonitorFrame::originX + 1, 5));
    EXPECT_EQ(page.selectedCount(), before);
}

TEST_F(MonitorWindowsTest, ACloseRequestClosesOnTheNextTick)
{
    openMotionData(shell, nullptr, false);
    QPointer<TMotionFrame> frame = window();
    ASSERT_NE(frame, nullptr);
    frame->QMainWindow::close();  // the close box
    settle();
    EXPECT_TRUE(frame);
    EXPECT_TRUE(frame->page().closePending());
    EXPECT_TRUE(shell.windows.isOpen(Slot::MotionData));
    shell.windows.tick(true, {});
    EXPECT_FALSE(shell.windows.isOpen(Slot::MotionData));
    settle();
    EXPECT_FALSE(frame);
}

TEST_F(MonitorWindowsTest, OpeningTheWindowAgainAddsNoIcons)
{
    // One icon per picture: an icon made anew for each window renders and
    // caches its pixmaps under keys of its own, so the pixmap cache would grow
    // with every window opened. The icons of the motion data window and of a
    // single plot it opens, window and buttons, rendered as they are shown,
    // keep their keys from one opening to the next. (Qt's own extension
    // buttons, "qt_...", have icons that go with them.)
    const auto iconsShown = [](std::initializer_list<QWidget*> windows) {
        std::set<qint64> keys;
        for (QWidget* window : windows) {
            QList<QIcon> icons{window->windowIcon()};
            for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
                if (!button->icon().isNull() && !button->objectName().startsWith(QLatin1String("qt_")))
                    icons.append(button->icon());
            for (const QIcon& icon : icons) {
                EXPECT_FALSE(icon.pixmap(16, 16).isNull());
                keys.insert(icon.cacheKey());
            }
        }
        return keys;
    };
    std::set<qint64> first;
    for (int open = 0; open < 3; ++open) {
        openMotionData(shell, nullptr, false);
        ASSERT_NE(window(), nullptr);
        window()->plots().openSinglePlot({0, 0});
        auto* plot = dynamic_cast<QWidget*>(shell.windows.at(Slot::SinglePlot1));
        ASSERT_NE(plot, nullptr);
        const std::set<qint64> keys = iconsShown({window(), plot});
        if (open == 0) {
            first = keys;
            EXPECT_GT(first.size(), 2u) << "the window icon and the plot's buttons'";
        } else {
            EXPECT_EQ(keys, first) << "opened " << open + 1 << " times";
        }
        window()->close();
        settle();
        EXPECT_EQ(shell.windows.at(Slot::SinglePlot1), nullptr);
    }
    openVoltmeterFrame(shell, nullptr);  // another picture, another icon
    ASSERT_NE(shell.windows.at(Slot::VoltmeterFrame), nullptr);
    EXPECT_FALSE(first.contains(dynamic_cast<QWidget*>(shell.windows.at(Slot::VoltmeterFrame))->windowIcon().cacheKey()));
}

TEST_F(MonitorWindowsTest, DataLogWritesItsFileAndReportsTheSamples)
{
    openMotionData(shell, nullptr, false);
    TMotionFrame* frame = window();
    ASSERT_NE(frame, nullptr);
    std::int64_t now = 1000;
    {
        TDatalog dialog(shell, false, frame, [&now] { return now; });
        EXPECT_EQ(dialog.secondsEdit()->text(), "10");
        EXPECT_EQ(dialog.secondsEdit()->selectedText(), "10");
        dialog.secondsEdit()->setText("2");
        dialog.startStopButton()->click();
        EXPECT_EQ(dialog.startStopButton()->text(), "&Stop");
        EXPECT_EQ(shell.windows.at(Slot::DataLog), &dialog.log());

        const long readsBefore = frame->page().groupReads();
        for (int step = 0; step < 3; ++step) {
            now += 600;
            shell.windows.tick(true, {});  // serves the log alone
        }
        EXPECT_EQ(frame->page().groupReads(), readsBefore);
        EXPECT_EQ(dialog.secondsEdit()->text(), "1");  // the countdown
        now += 1000;
        shell.scriptedHost.expect("3 samples written to " + (dir.path() / "BMotion.CSV").string(),
                                  "Motion Data Log");
        shell.windows.tick(true, {});  // time up: the dialog closes itself
        settle();
        EXPECT_TRUE(dialog.log().finished());
        EXPECT_FALSE(shell.windows.isOpen(Slot::DataLog));
    }
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("SEC,Pressure,Flow,", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("0.600,", 0), 0u) << lines[1];
}

TEST_F(MonitorWindowsTest, DataLogCommandRunsTheDialogWhileThePageDoesNotPoll)
{
    openMotionData(shell, nullptr, false);
    TMotionFrame* frame = window();
    ASSERT_NE(frame, nullptr);
    std::filesystem::create_directory(dir.path() / "BMotion.CSV");  // a folder in the way
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TDatalog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_FALSE(frame->page().live().polling());
        shell.scriptedHost.expect("The log file " + (dir.path() / "BMotion.CSV").string() +
                                      " could not be created: not a regular file (a device, a pipe or a folder); nothing was written.",
                                  "Motion Data Log");
        dialog->startStopButton()->click();
        EXPECT_FALSE(dialog->log().running());
        EXPECT_EQ(dialog->startStopButton()->text(), "&Start");
        dialog->closeButton()->click();  // no samples: a beep, no message
    });
    frame->dispatch(MonitorFrame::cmdDataLog);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(frame->page().live().polling());
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
}

TEST_F(MonitorWindowsTest, ChannelVoltmeterShowsTheVoltmeterGroupsWithItsRangeFrames)
{
    load("SZZA3107v140.ini", 9 << 8 | 'A', {'C', 'A', 9, 3107, 140, true});
    openVoltmeterFrame(shell, nullptr);
    auto* frame = dynamic_cast<TVoltMeterFrame*>(shell.windows.at(Slot::VoltmeterFrame));
    ASSERT_NE(frame, nullptr);
    openVoltmeterFrame(shell, nullptr);
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
    EXPECT_EQ(shell.windows.at(Slot::VoltmeterFrame), frame);
    EXPECT_EQ(frame->rangeFrames().size(), 2u);
    EXPECT_EQ(frame->rangeFrames()[0], (RangeFrame{-10, 10, 0, 20}));

    shell.windows.tick(true, {});
    shell.windows.tick(true, {});
    EXPECT_TRUE(frame->page().voltmeter());
    EXPECT_GT(frame->page().groupReads(), 0);
    EXPECT_TRUE(frame->windowTitle().startsWith("VoltMeter data for")) << frame->windowTitle().toStdString();
    const MonitorItem& force = (*shell.controllerSession.voltmeterGroups)[0].items[0];
    const std::string row = frame->page().page().rowText(force.row);
    EXPECT_EQ(row.find("Force Cmd:"), static_cast<std::size_t>(force.column)) << row;
    EXPECT_GE(numberEnd(frame->page().page(), force), 0) << row;
}

}  // namespace
}  // namespace kvx::test
