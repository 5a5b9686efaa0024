// The table builder's window offscreen: drawing with synthesised mouse events,
// the first read, the control bar's states, the scans-per-point edit, the
// Smooth button held over ticks, printing, the setup dialog, and files.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrinter>
#include <QToolButton>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "editors/controller_file_dialogs.h"
#include "support/gui_support.h"
#include "support/scripted_chooser.h"
#include "support/temp_dir.h"
#include "tables/table_builder_window.h"
#include "tables/table_fixture.h"
#include "tables/table_printout.h"
#include "tables/table_setup_dialog.h"

namespace kvx::test {
namespace {

class TableBuilderWindowTest : public TableFixture {
protected:
    void TearDown() override
    {
        // Null when the test has closed the window itself and it has been deleted.
        if (frame)
            frame->close();
        settle();
        TableFixture::TearDown();
    }
    TTableFrame& open()
    {
        // The callbacks capture the fixture, so the window has to be gone before the fixture's
        // members are. Printing keeps a copy of the page, and the colour choice returns
        // chosenColour, which is empty unless a test sets it.
        frame = new TTableFrame(
            shell, nullptr, &chooser, [this](QWidget*, const TablePrintout& p) { printed.push_back(p); },
            [this](QWidget*, std::uint32_t) { return chosenColour; });
        frame->show();
        settle();  // the first paint
        settle();  // the read it asks for
        return *frame;
    }
    TableBuilder& model() { return frame->logic(); }
    // Closes a modified table's window, answering the question about writing it.
    void closeModified(Answer answer)
    {
        // The expectation comes first because close() asks the question before it returns.
        shell.scriptedHost.expect("Would you like to download(write) the table to the controller before exiting?",
                                  "save table?", answer);
        frame->close();
        settle();
    }
    std::string formatted(float value)
    {
        char text[32];
        // Six decimals, the form in which the files hold their values: 5 becomes "5.000000".
        std::snprintf(text, sizeof text, "%f", double(value));
        return text;
    }
    int rowOf(double value) { return model().axes().rowOfValue(value); }
    int left() { return model().geometry().plot.left; }
    void mouse(QEvent::Type type, QPoint at)
    {
        // Qt reports the buttons still down after the event, so a release carries none while a
        // press or a move carries the left one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), frame->client().mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&frame->client(), &event);
    }
    // Draws one entry for the press and one for each column moved, so 30 columns give 31 entries.
    // The values vary by x % 3 to keep the curve from being flat: from 70, four columns give 71,
    // 72, 70, 71.
    void drawFreehand(int columns, double value)
    {
        frame->dispatch(tablecmd::freehand);
        mouse(QEvent::MouseButtonPress, {left(), rowOf(value)});
        for (int x = 1; x <= columns; ++x)
            mouse(QEvent::MouseMove, {left() + x, rowOf(value + x % 3)});
        // Lets go in the last column already drawn, so the release adds no entry.
        mouse(QEvent::MouseButtonRelease, {left() + columns, rowOf(value)});
    }
    std::vector<std::string> fileLines(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        std::vector<std::string> lines;
        // getline drops the line ends, and a final newline yields no extra empty line. A file that
        // can't be opened gives an empty list, which the size checks catch.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Turns null when the window is deleted, which lets TearDown and the tests see that it has
    // gone.
    QPointer<TTableFrame> frame;
    ScriptedChooser chooser;
    std::vector<TablePrintout> printed;
    std::optional<std::uint32_t> chosenColour;
    TempDir dir;
};

TEST_F(TableBuilderWindowTest, OpeningOnlineReadsTheTableWithoutAMessage)
{
    pokeTable({10, 20, 30});
    open();
    EXPECT_TRUE(shell.windows.isOpen(Slot::TableBuilder));
    EXPECT_EQ(model().length(), 3);
    EXPECT_GE(frame->client().paints(), 1);
    EXPECT_EQ(frame->windowTitle().toStdString(), model().caption());
    EXPECT_FALSE(model().geometry().scrollBar);
}

TEST_F(TableBuilderWindowTest, TheReadoutStripShowsEveryTextWholeAtOpening)
{
    pokeTable({10, 20, 30});
    open();
    const TableLayout& l = model().geometry();
    const QFontMetrics metrics(frame->client().font());
    for (const auto& texts : {model().readoutLabels(), model().readoutValues()})
        for (const ReadoutText& t : texts)
            EXPECT_LE(l.readout.left + t.column * l.cw + metrics.horizontalAdvance(QString::fromStdString(t.text)),
                      l.readout.right)
                << t.text;
}

TEST_F(TableBuilderWindowTest, AFreehandStrokeDrawsIntoThePlot)
{
    open();
    const int paintsBefore = frame->client().paints();
    drawFreehand(30, 40);
    EXPECT_EQ(model().length(), 31) << "one entry per column";
    EXPECT_FALSE(model().penDown());
    settle();
    EXPECT_GT(frame->client().paints(), paintsBefore);
    const QImage& plot = frame->client().plotImage();
    // pixelOf() gives a position in the client area, while the plot image starts at the plot's own
    // corner, hence the subtraction of left and top below.
    const PixelPoint drawn = model().pixelOf(10);
    const EdgeRect& p = model().geometry().plot;
    EXPECT_EQ(plot.pixelColor(drawn.x - p.left, drawn.y - p.top), QColor(Qt::black)) << "the line colour";
    // Same column, close to the bottom edge: the curve runs at about 40 of 100, so this pixel
    // shows the background.
    EXPECT_EQ(plot.pixelColor(drawn.x - p.left, p.height() - 3), QColor(Qt::white)) << "the graph colour";
    EXPECT_TRUE(frame->windowTitle().startsWith("Table for"));
    closeModified(Answer::No);
}

TEST_F(TableBuilderWindowTest, ReadAndLoadButtonsFollowTheConnectionAndTheLevel)
{
    open();
    QToolButton* read = frame->toolButton(tablecmd::read);
    QToolButton* load = frame->toolButton(tablecmd::load);
    ASSERT_TRUE(read && load);
    EXPECT_TRUE(read->isEnabled() && load->isEnabled());
    shell.controllerSession.screenLevels[tableBuilderScreen].editLevel = 1;
    // Brings the buttons and the menu in line with the changed session. An edit level of 1 blocks
    // loading but still allows reading, while going offline blocks reading too.
    frame->refreshTitle();
    EXPECT_TRUE(read->isEnabled());
    EXPECT_FALSE(load->isEnabled());
    EXPECT_TRUE(load->isChecked()) << "a greyed command's button is shown pressed";
    EXPECT_FALSE(frame->menuAction(tablecmd::load)->isEnabled());
    shell.controllerSession.identity.online = false;
    frame->refreshTitle();
    EXPECT_FALSE(read->isEnabled());
    frame->dispatch(tablecmd::read);  // does nothing, asks nothing

    frame->dispatch(tablecmd::pointToPoint);
    EXPECT_TRUE(frame->toolButton(tablecmd::pointToPoint)->isChecked());
    EXPECT_FALSE(frame->toolButton(tablecmd::freehand)->isChecked());
    // Drawing modes and the cursors exclude each other: choosing one has to release the button of
    // the one before.
    frame->dispatch(tablecmd::activateCursors);
    EXPECT_TRUE(frame->toolButton(tablecmd::activateCursors)->isChecked());
    EXPECT_FALSE(frame->toolButton(tablecmd::pointToPoint)->isChecked());
}

TEST_F(TableBuilderWindowTest, TheScansPerPointEditAppliesOnEnterAndEscape)
{
    open();
    EXPECT_EQ(frame->scansEdit().text(), "1");
    frame->scansEdit().setText("300");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame->scansEdit(), &enter);
    // 300 is above the limit and is cut to 255.
    EXPECT_EQ(frame->scansEdit().text(), "255");
    frame->scansEdit().setText("7");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame->scansEdit(), &escape);
    // Escape does not bring back the old 255: it applies the typed text just as Enter does.
    EXPECT_EQ(frame->scansEdit().text(), "7");
    frame->dispatch(tablecmd::decreaseScans);
    EXPECT_EQ(frame->scansEdit().text(), "6");
    // One less than 7 is 6 scans per point, and the time axis shrinks with it to end at 60.
    EXPECT_DOUBLE_EQ(model().axes().xMax(), 60.0);
}

TEST_F(TableBuilderWindowTest, HoldingSmoothRunsOnePassPerTick)
{
    pokeTable({0, 90, 0, 90, 0, 90});
    open();
    QToolButton* smooth = frame->toolButton(tablecmd::smooth);
    ASSERT_NE(smooth, nullptr);
    const int changes = shell.screenChanges;
    // Pressed without released stands for a button held down, until the released signal further
    // below.
    emit smooth->pressed();
    EXPECT_TRUE(frame->drawing());
    EXPECT_GT(shell.screenChanges, changes) << "the main timer runs while the button is held";
    shell.windows.tick(true, {});
    const float afterOne = model().curve()[1].value;
    // The mean of the entry and its two neighbours: (0 + 90 + 0) / 3 = 30.
    EXPECT_FLOAT_EQ(afterOne, 30);
    shell.windows.tick(false, {});  // the drawing step runs even while polls are held off
    EXPECT_NE(model().curve()[1].value, afterOne);
    emit smooth->released();
    EXPECT_FALSE(frame->drawing());
    EXPECT_TRUE(model().modified());
    closeModified(Answer::No);
}

TEST_F(TableBuilderWindowTest, PrintHandsThePageItsContent)
{
    pokeTable({10, 20, 30});
    open();
    frame->dispatch(tablecmd::print);
    ASSERT_EQ(printed.size(), 1u);
    // Refers into the list of printed pages, so nothing may be printed through the window while p
    // is in use.
    const TablePrintout& p = printed.front();
    EXPECT_EQ(p.title, "Table");
    EXPECT_EQ(p.values, (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(p.pointCount, points);
    EXPECT_EQ(p.valueTitle, "Position");
    EXPECT_EQ(p.valueMax, 100);
    EXPECT_EQ(p.lineWidth, 1);

    // Without a printer the page goes into a PDF file.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const auto pdf = dir / "table.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(printTable(printer, QFont("Courier New", 10), p));
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
    // The signature that opens every PDF file, so this is a real document and not just a file of
    // some size.
    EXPECT_EQ(dir.read("table.pdf").substr(0, 5), "%PDF-");
}

TEST_F(TableBuilderWindowTest, TheSetupDialogResetsAndChoosesColours)
{
    open();
    TTableset dialog(model(), shell.scriptedHost, [](QWidget*, std::uint32_t) { return std::optional<std::uint32_t>(0x00FF00); },
                     {}, frame);
    // Entry 0 of the list is the reset, so entry n stands for colour n - 1: entry 2 changes
    // colours()[1].
    dialog.colourChoice()->setCurrentIndex(2);  // Graph
    dialog.chooseColour();
    EXPECT_EQ(model().colours()[1], 0x00FF00u);
    dialog.colourChoice()->setCurrentIndex(0);
    // Choosing a colour with entry 0 selected asks this question in place of opening the colour
    // choice, and Yes restores the defaults.
    shell.scriptedHost.expect("Do you really want to reset the colors?", "Color change", Answer::Yes);
    dialog.chooseColour();
    EXPECT_EQ(model().colours(), defaultPlotColours());
    dialog.colourChoice()->setCurrentIndex(1);
    dialog.chooseColour();
    dialog.gridBox()->setChecked(false);
    // The grid setting and the shared colours are checked after accepting. The colour changes
    // above were already in the model before that.
    dialog.accept();
    EXPECT_FALSE(model().gridOn());
    EXPECT_EQ(shell.hostSettings.plotColours[0], 0x00FF00u) << "the colours become the shared plot colours";

    TTableSelect line(model(), [](QWidget*, std::uint32_t) { return std::optional<std::uint32_t>(0x0000FF); }, {},
                      frame);
    line.widthChoice()->setCurrentIndex(2);
    EXPECT_EQ(model().lineWidth(), 3);
    line.chooseColour();
    EXPECT_EQ(model().lineColour(), 0x0000FFu);
}

TEST_F(TableBuilderWindowTest, ClosingOfflineAsksToSaveTheTableToAFile)
{
    shell.controllerSession.identity.online = false;
    open();
    drawFreehand(5, 20);
    // Copied now, because the model goes away with the window before the file is compared.
    const float first = model().curve()[0].value;
    const auto path = dir / "drawn.TOV";
    chooser.answers.push_back(path.string());
    shell.scriptedHost.expect("Would you like to save the table to a file before exiting?", "save table?",
                              Answer::Yes);
    frame->close();
    settle();
    EXPECT_FALSE(frame);
    EXPECT_FALSE(shell.windows.isOpen(Slot::TableBuilder));
    ASSERT_FALSE(chooser.asked.empty());
    EXPECT_EQ(chooser.asked.back().title, "Save KVX File");
    const auto lines = fileLines(path);
    // Two header lines, the title and six values: five columns plus the press make six entries.
    ASSERT_EQ(lines.size(), 2u + 1u + 6u);
    EXPECT_EQ(lines[2], "Table");
    EXPECT_EQ(lines[3], formatted(first));
}

TEST_F(TableBuilderWindowTest, AnotherEditorsSaveHoldsTheOpenTable)
{
    open();
    drawFreehand(4, 70);
    // Set to zero so that the 5 found at the end must come from the save picking up the open
    // table.
    shell.controllerSession.tableValueCount = 0;
    std::string last;
    const auto path = dir / "editor.TOV";
    chooser.answers.push_back(path.string());
    ASSERT_TRUE(fileSaveAs(shell, nullptr, last, chooser));
    const auto lines = fileLines(path);
    ASSERT_EQ(lines.size(), 2u + 1u + 5u);
    EXPECT_EQ(lines[3], formatted(model().curve()[0].value));
    // Values start at line index 3, after two header lines and the title, so the fifth and last
    // one is at index 7.
    EXPECT_EQ(lines[7], formatted(model().curve()[4].value));
    EXPECT_EQ(shell.controllerSession.tableValueCount, 5);
    closeModified(Answer::No);
}

TEST_F(TableBuilderWindowTest, OpenTakesTheFilesTable)
{
    // Two header lines, the title, then the values 5 and 6: this gives a length of 2, and the
    // 2.000 becomes "2" in the scans edit.
    const auto path = dir.write("saved.TOV", "1021 A 1\n    2.000     | Scans per Point\nTable\n5\n6\n");
    open();
    chooser.answers.push_back(path.string());
    frame->dispatch(tablecmd::open);
    ASSERT_FALSE(chooser.asked.empty());
    EXPECT_EQ(chooser.asked.back().title, "Open File");
    EXPECT_EQ(chooser.asked.back().filter, "TOV Files|*.TOV|");
    EXPECT_EQ(model().length(), 2);
    EXPECT_EQ(frame->scansEdit().text(), "2");
    EXPECT_NE(frame->windowTitle().indexOf("saved.TOV"), -1) << frame->windowTitle().toStdString();
}

TEST_F(TableBuilderWindowTest, ASecondOpenBeeps)
{
    open();
    // The slot is already taken by the window from open(), so this call answers with a beep.
    openTableBuilder(shell, nullptr);
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
}

}  // namespace
}  // namespace kvx::test
