// The parameter editor window offscreen over the SEK setup: it enters its
// slot, draws its rows, shows the current row's limits, moves on keys, and
// saves and opens controller files through a scripted file chooser.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <climits>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "editors/controller_file_dialogs.h"
#include "editors/param_editor_window.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/commands.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/gui_support.h"
#include "support/scripted_chooser.h"
#include "support/scripted_host.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

class FakeShell final : public SimShell {
public:
    FakeShell() { level = 1; }
};

class ParamEditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(shell.bus);
        shell.hostSettings.serial.ports[0].devicePath = "sim";
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.serialPort.openPort(19200, '1'));
        ASSERT_TRUE(readSetupFile(session, (2 << 8) | 'B', std::filesystem::path(KVX_DEMO_DIR) / "SEKB2044v205.ini",
                                  SetupForm::Plain, shell.scriptedHost));
        session.identity = {'B', 'B', 2, 2044, 205, true};
        shell.hostSettings.workingDirectory = dir.path();
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    FakeShell shell;
    ControllerSession& session = shell.controllerSession;
    ScriptedChooser chooser;
    TempDir dir;
};

TEST_F(ParamEditorWindowTest, OpensDrawsAndShowsTheCurrentRowsLimits)
{
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    EXPECT_EQ(shell.windows.at(Slot::Parameter1), frame);
    frame->show();
    frame->grab();
    EXPECT_GT(frame->client().paints(), 0);
    ParamEditor& logic = frame->logic();
    EXPECT_EQ(frame->statusText().toStdString(), logic.statusText(logic.currentRow()));
    EXPECT_EQ(frame->windowTitle().toStdString(), logic.caption());

    QLineEdit* edit = frame->client().editBox();
    const int before = logic.currentRow();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(edit, &down);
    EXPECT_NE(logic.currentRow(), before);
    EXPECT_EQ(frame->statusText().toStdString(), logic.statusText(logic.currentRow()));
    EXPECT_EQ(edit->text().trimmed(), QString::fromStdString(logic.editText()).trimmed());

    // Offline the read button is greyed and the command does nothing.
    session.identity.online = false;
    frame->refreshTitle();
    ASSERT_NE(frame->toolButton(paramcmd::read), nullptr);
    EXPECT_FALSE(frame->toolButton(paramcmd::read)->isEnabled());
    frame->dispatch(paramcmd::read);  // no "NOT ONLINE" box: a greyed command is silent

    frame->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shell.windows.isOpen(Slot::Parameter1));
}

TEST_F(ParamEditorWindowTest, SavesAsAndOpensControllerFilesThroughTheChooser)
{
    session.identity.online = false;
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    const int gain = 10;  // "Proportional Gain"
    ASSERT_EQ(session.params[gain].name, std::string_view("Proportional Gain"));
    session.pendingValues[gain] = ValueCell::fromFloat(12.5f);

    const std::string base = (dir.path() / "first").string();
    chooser.answers.push_back(base);
    frame->dispatch(paramcmd::saveAs);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].title, "Save KVX File");
    EXPECT_EQ(chooser.asked[0].filter, "SEK Files|*.SEK|");
    EXPECT_EQ(chooser.asked[0].initial.rfind((dir.path() / "B").string(), 0), 0u) << chooser.asked[0].initial;
    EXPECT_TRUE(std::filesystem::exists(base + ".SEK"));
    EXPECT_TRUE(session.fileNameKnown);
    EXPECT_NE(frame->windowTitle().toStdString().find("first.SEK"), std::string::npos);

    session.pendingValues[gain] = ValueCell::fromFloat(1.0f);
    chooser.answers.push_back(base + ".SEK");
    frame->dispatch(paramcmd::open);
    ASSERT_EQ(chooser.asked.size(), 2u);
    EXPECT_EQ(chooser.asked[1].title, "Call KVX File");
    EXPECT_EQ(chooser.asked[1].initial, base + ".SEK");
    EXPECT_FLOAT_EQ(session.pendingValues[gain].asFloat(), 12.5f);
    EXPECT_TRUE(frame->logic().editedNotLoaded());
    EXPECT_TRUE(session.pollingEnabled);

    // Delete asks, naming the file, before it deletes, and deletes only the
    // chosen file; the caption no longer names the file that is gone.
    const auto other = dir.write("other.SEK", "x");
    chooser.answers.push_back(base + ".SEK");
    shell.scriptedHost.expect("Are You Sure?\n" + base + ".SEK", "DELETE " + base + ".SEK", Answer::Cancel);
    frame->dispatch(paramcmd::remove);
    EXPECT_TRUE(std::filesystem::exists(base + ".SEK"));
    chooser.answers.push_back(base + ".SEK");
    shell.scriptedHost.expect("Are You Sure?\n" + base + ".SEK", "DELETE " + base + ".SEK", Answer::Ok);
    frame->dispatch(paramcmd::remove);
    EXPECT_FALSE(std::filesystem::exists(base + ".SEK"));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(chooser.asked.back().title, "Delete KVX File");
    EXPECT_FALSE(session.fileNameKnown);
    EXPECT_GT(shell.titleRefreshes, 0);
    frame->refreshTitle();  // as the main window's refresh does
    EXPECT_EQ(frame->windowTitle().toStdString().find("first.SEK"), std::string::npos)
        << frame->windowTitle().toStdString();

    // Save to a place that cannot be written says so and keeps the modified flag.
    session.fileNameKnown = true;
    session.fileName = (dir.path() / "missing" / "x.SEK").string();
    session.fileModified = true;
    shell.scriptedHost.expect("Cannot write file " + session.fileName + ": No such file or directory", "WriteFile");
    frame->dispatch(paramcmd::save);
    EXPECT_TRUE(session.fileModified);
    delete frame;
}

// Values that a failed read left unread are refused before a name is asked for.
TEST_F(ParamEditorWindowTest, SaveAsOfUnreadValuesAsksForNoName)
{
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    session.pendingValuesUnread = true;
    shell.scriptedHost.expect("Not all values could be read from the controller, so they are not saved: the file "
                              "would hold values the controller does not have. Read the controller again (or open "
                              "a file), then save.",
                              "WriteFile");
    frame->dispatch(paramcmd::saveAs);
    EXPECT_TRUE(chooser.asked.empty());
    EXPECT_FALSE(session.fileNameKnown);
    delete frame;
}

// A name typed without a dot is saved as name.SEK, which the dialog did not
// ask about: an existing one is replaced only when the user says Yes.
TEST_F(ParamEditorWindowTest, SaveAsAsksBeforeReplacingTheFileWithTheAddedExtension)
{
    session.identity.online = false;
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    const std::string base = (dir.path() / "pump").string();
    const std::string question = base + ".SEK already exists.\nDo you want to replace it?";
    dir.write("pump.SEK", "keep me\n");

    chooser.answers.push_back(base);
    shell.scriptedHost.expect(question, "Save KVX File", Answer::No);
    frame->dispatch(paramcmd::saveAs);
    EXPECT_EQ(dir.read("pump.SEK"), "keep me\n");
    EXPECT_FALSE(session.fileNameKnown);

    chooser.answers.push_back(base);
    shell.scriptedHost.expect(question, "Save KVX File", Answer::Yes);
    frame->dispatch(paramcmd::saveAs);
    EXPECT_EQ(dir.read("pump.SEK").substr(0, 9), "2044 B 1\n");
    EXPECT_TRUE(session.fileNameKnown);

    // A name typed with its extension was the dialog's own question.
    chooser.answers.push_back(base + ".SEK");
    frame->dispatch(paramcmd::saveAs);
    shell.scriptedHost.verifyAllShown();
    delete frame;
}

TEST_F(ParamEditorWindowTest, OpensOncePerSetAndNotForAnEmptySet)
{
    openParameterEditor(shell, nullptr, 1);
    Screen* first = shell.windows.at(Slot::Parameter1);
    ASSERT_NE(first, nullptr);
    openParameterEditor(shell, nullptr, 1);
    EXPECT_EQ(shell.windows.at(Slot::Parameter1), first);
    openParameterEditor(shell, nullptr, 2);
    EXPECT_TRUE(shell.windows.isOpen(Slot::Parameter2));
    shell.windows.at(Slot::Parameter2)->close();
    session.secondSetCount = 0;
    openParameterEditor(shell, nullptr, 2);
    EXPECT_FALSE(shell.windows.isOpen(Slot::Parameter2));
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell.windows.empty());
}

// The dialogs start in the working directory, never in the process's current one.
TEST_F(ParamEditorWindowTest, FileDialogsStartInTheWorkingDirectory)
{
    session.identity.online = false;
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    for (int command : {paramcmd::open, paramcmd::saveAs, paramcmd::remove})
        frame->dispatch(command);  // each dialog cancelled
    ASSERT_EQ(chooser.asked.size(), 3u);
    const std::string sek = (dir.path() / "*.SEK").string();
    EXPECT_EQ(chooser.asked[0].initial, sek);
    EXPECT_EQ(chooser.asked[1].initial.rfind((dir.path() / "B").string(), 0), 0u) << chooser.asked[1].initial;
    EXPECT_EQ(chooser.asked[1].initial.substr(chooser.asked[1].initial.size() - 4), ".SEK");
    EXPECT_EQ(chooser.asked[2].initial, sek);
    delete frame;
}

// The client is light grey, so that the white value boxes show.
TEST_F(ParamEditorWindowTest, TheClientIsLightGreyAndTheValueBoxesWhite)
{
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    frame->show();
    const ParamEditor& logic = frame->logic();
    int row = 0;
    while (row < logic.rowCount() && (logic.isHeading(row) || row == logic.currentRow()))
        ++row;
    ASSERT_LT(row, logic.rowCount());
    const QRect box = frame->client().pendingBox(row);
    const QImage shot = frame->client().viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(box.right(), box.bottom()), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(box.left() - 3, box.top() + 1), QColor(192, 192, 192));
    delete frame;
}

// The horizontal extent of the dark pixels of `image` within `area` (empty
// when there are none).
std::pair<int, int> inkColumns(const QImage& image, const QRect& area)
{
    int left = INT_MAX;
    int right = INT_MIN;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// How wide the dark pixels of `text` are when drawn alone in `font`.
int inkWidth(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 20, metrics.height() + 4, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, 2 + metrics.ascent(), text);
    painter.end();
    const auto [left, right] = inkColumns(image, image.rect());
    return right - left + 1;
}

// Every label shows whole in its column, the longest names of 32 characters
// too (the screen font's stand-in is wider than the rounded average width
// says), and a value stays inside its box.
TEST_F(ParamEditorWindowTest, LabelsShowWholeAndValuesStayInTheirBoxes)
{
    const std::string longest = "Pressure Feedback Filter Time Lo";  // 32 characters
    ASSERT_EQ(longest.size(), 32u);
    session.params[4].name = longest;
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    frame->resize(550, 900);
    frame->show();
    const ParamEditor& logic = frame->logic();
    TParamClient& client = frame->client();
    const QImage shot = client.viewport()->grab().toImage();
    int checked = 0;
    for (int row = 0; row < logic.rowCount(); ++row) {
        const QRect box = client.pendingBox(row);
        if (box.bottom() > shot.height())
            break;
        const QString name = QString::fromStdString(logic.description(row)).trimmed();
        if (name.isEmpty())
            continue;
        const auto [left, right] = inkColumns(shot, QRect(0, box.top(), box.left() - 1, client.rowHeight() - 1));
        // Within a pixel: the name may sit on a fraction of a pixel.
        EXPECT_NEAR(right - left + 1, inkWidth(name, client.font()), 1) << name.toStdString();
        ++checked;
        if (logic.isHeading(row))
            continue;
        // Between the current box and the units column only the client's grey shows.
        const QRect current = client.currentBox(row);
        const QRect gap(current.right() + 2, box.top(), 6, box.height());
        EXPECT_EQ(pixelsOf(shot, gap, QColor(192, 192, 192)), gap.width() * gap.height()) << name.toStdString();
    }
    EXPECT_GT(checked, 20);
    delete frame;
}

// The box being typed in shows its number from the first digit (5021.5 is
// not scrolled to "021.5" by the blanks that pad the value's column).
TEST_F(ParamEditorWindowTest, TheCurrentBoxShowsItsNumberFromTheFirstDigit)
{
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    frame->show();
    ParamEditor& logic = frame->logic();
    int row = 0;
    while (row < logic.rowCount() && logic.description(row).find("Total Volume") == std::string::npos)
        ++row;
    ASSERT_LT(row, logic.rowCount());
    session.pendingValues[std::size_t(logic.paramIndex(row))] = ValueCell::fromFloat(5021.5f);
    logic.moveTo(row);
    frame->client().sync();
    QLineEdit* edit = frame->client().editBox();
    EXPECT_EQ(edit->text().trimmed().toStdString(), "5021.5");
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_TRUE(showsItsTextFromTheStart(*edit)) << edit->text().toStdString();
    delete frame;
}

// Moving to a row that reads the same as the one before selects its text: a
// typed value replaces it instead of being appended.
TEST_F(ParamEditorWindowTest, TypingAfterMovingToARowOfTheSameTextReplacesIt)
{
    session.identity.online = false;
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    frame->show();
    ParamEditor& logic = frame->logic();
    int row = 0;
    while (row + 1 < logic.rowCount() &&
           (logic.isHeading(row) || logic.isHeading(row + 1) || logic.pendingText(row) != logic.pendingText(row + 1) ||
            logic.pendingText(row).find('.') == std::string::npos))
        ++row;
    ASSERT_LT(row + 1, logic.rowCount()) << "two following rows that read the same";
    logic.moveTo(row);
    frame->client().sync();
    QLineEdit* edit = frame->client().editBox();
    edit->end(false);  // the user put the cursor at the end of the row's text
    auto press = [&](Qt::Key key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &event);
    };
    press(Qt::Key_Down);
    ASSERT_EQ(logic.currentRow(), row + 1);
    press(Qt::Key_7, QStringLiteral("7"));
    EXPECT_EQ(edit->text(), "7");
    press(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(std::stod(logic.pendingText(row + 1)), 7.0) << logic.pendingText(row + 1);
    delete frame;
}

// The units column can be scrolled into view; Calc is a command of the menu
// bar; Ctrl with the keypad's "/" opens a layout as Ctrl+O does.
TEST_F(ParamEditorWindowTest, UnitsScrollIntoViewCalcIsAMenuCommandAndKeypadSlashOpensALayout)
{
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    frame->resize(550, 400);
    frame->show();
    const int w = QFontMetrics(frame->client().font()).averageCharWidth();
    const int unitsEnd = (56 + 12) * w + 4;
    EXPECT_GE(frame->client().horizontalScrollBar()->maximum() + frame->client().viewport()->width(), unitsEnd);

    QAction* calc = frame->menuAction(paramcmd::calc);
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->menu(), nullptr);
    EXPECT_TRUE(frame->menuBar()->actions().contains(calc));

    EXPECT_TRUE(fireShortcut(*frame, QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier,
                                                                  Qt::Key_Slash))));
    EXPECT_EQ(shell.forwarded, std::vector<int>{mainwin::cmdOpenLayout});
    delete frame;
}

// The frame opens 50 right of and 75 below the main window's client area,
// which begins under its menu bar and toolbar.
TEST_F(ParamEditorWindowTest, OpensAtAnOffsetFromTheMainWindowsClientArea)
{
    QMainWindow owner;
    owner.menuBar()->addMenu(QStringLiteral("&File"));
    owner.addToolBar(QStringLiteral("tools"))->addAction(QStringLiteral("x"));
    owner.setCentralWidget(new QWidget);
    owner.setGeometry(100, 80, 600, 400);
    owner.show();
    auto* frame = new TParamFrame(shell, &owner, 1, &chooser);
    EXPECT_EQ(frame->pos(), owner.centralWidget()->mapToGlobal(QPoint(0, 0)) + QPoint(50, 75));
    delete frame;
}

// A place from a layout file is kept on the desktop.
TEST_F(ParamEditorWindowTest, ALayoutPlaceLargerThanTheDesktopIsKeptOnIt)
{
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    frame->show();
    frame->setGeometry(ScreenRect{5, 5, 30000, 30000});
    const QRect desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    EXPECT_TRUE(desktop.contains(frame->frameGeometry())) << frame->frameGeometry().width();
    delete frame;
}

}  // namespace
}  // namespace kvx::test
