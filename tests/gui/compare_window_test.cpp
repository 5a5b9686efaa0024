// The Compare window offscreen over the SEJ at E of the demo line: a station
// and a file chosen, the rows it shows with and without its filter, and Take
// marked; the parameter editor's File menu and toolbar open it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <memory>

#include "editors/param_compare_window.h"
#include "editors/param_editor_window.h"
#include "support/demo_session.h"
#include "support/scripted_chooser.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// The dialog holds on to the other members, so it is declared last and destroyed first.
class CompareWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.use(demoSej);
        // The values are read before the dialog is built, so its Controller and Pending columns
        // have something to show.
        shell.readValues();
        window = std::make_unique<TCompareDialog>(shell, lastPath, chooser, nullptr);
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }
    QString cell(int row, int column) const { return window->table()->item(row, column)->text(); }

    DemoShell shell;
    ScriptedChooser chooser;
    std::string lastPath;
    std::unique_ptr<TCompareDialog> window;
};

TEST_F(CompareWindowTest, AStationsDifferencesAreShownAndMarkedRowsTaken)
{
    EXPECT_EQ(window->table()->rowCount(), 0);
    EXPECT_TRUE(window->onlyDifferences()->isChecked());
    EXPECT_EQ(window->stations()->findText("E"), -1) << "the station the editor shows is not offered";
    // Choosing a station fills nothing by itself; the table is filled by the button below.
    window->stations()->setCurrentText("G");
    window->findChild<QPushButton*>("readStation")->click();

    // With the filter on, 3 of the 18 parameters are listed.
    ASSERT_EQ(window->table()->rowCount(), 3);
    EXPECT_EQ(window->table()->horizontalHeaderItem(TCompareDialog::Other)->text(), "KVX G");
    EXPECT_EQ(cell(0, TCompareDialog::Name), "Overlap");
    EXPECT_EQ(cell(0, TCompareDialog::Other), "1.8");
    EXPECT_EQ(cell(0, TCompareDialog::Controller), "1.5");
    EXPECT_EQ(cell(0, TCompareDialog::Pending), "1.5");
    EXPECT_EQ(window->summary()->text().toStdString(), "KVX G: 3 of 18 parameters differ.");

    window->onlyDifferences()->setChecked(false);
    EXPECT_EQ(window->table()->rowCount(), 18);
    // The filter goes back on so that row 0 is Overlap again for the steps below.
    window->onlyDifferences()->setChecked(true);

    window->table()->item(0, TCompareDialog::Mark)->setCheckState(Qt::Checked);
    window->findChild<QPushButton*>("take")->click();
    EXPECT_EQ(window->taken(), 1);
    // Element 4 is Overlap. Take copies the other station's 1.8 over the pending 1.5, ready to be
    // sent later like a typed edit.
    EXPECT_FLOAT_EQ(shell.controllerSession.pendingValues[4].asFloat(), 1.8f);
    EXPECT_EQ(cell(0, TCompareDialog::Pending), "1.8");
    // The mark is cleared once taken, so another Take does not count the row again.
    EXPECT_EQ(window->table()->item(0, TCompareDialog::Mark)->checkState(), Qt::Unchecked);
}

TEST_F(CompareWindowTest, AFileIsChosenInTheCompareDialog)
{
    TempDir dir;
    // No such file exists in the fresh directory, so the choice succeeds and the opening fails.
    chooser.answers.push_back((dir / "none.SEJ").string());
    // Queued before the click, because the chooser and the message both run inside it.
    shell.scriptedHost.expect("Cannot open file", "ReadFile");
    window->findChild<QPushButton*>("file")->click();
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].title, "Compare KVX File");
    EXPECT_EQ(chooser.asked[0].filter, "SEJ Files|*.SEJ|");
    EXPECT_EQ(window->table()->rowCount(), 0);
    // The path is remembered through the fixture's string even though the file could not be
    // opened.
    EXPECT_EQ(lastPath, (dir / "none.SEJ").string());
}

TEST(CompareCommandTest, TheParameterEditorOffersCompareInItsFileMenuAndToolbar)
{
    DemoShell shell;
    // The false leaves the session offline, with no values read from a controller.
    shell.use(demoSej, false);
    auto* frame = new TParamFrame(shell, nullptr, 1);
    ASSERT_NE(frame->menuAction(paramcmd::compare), nullptr);
    EXPECT_EQ(frame->menuAction(paramcmd::compare)->text(), "Compare...");
    EXPECT_TRUE(frame->menuAction(paramcmd::compare)->isEnabled()) << "a file compares offline too";
    ASSERT_NE(frame->toolButton(paramcmd::compare), nullptr);
    EXPECT_EQ(frame->toolButton(paramcmd::compare)->toolTip(), "Compare");
    // Deleting a widget sends no close event, so the logic is told of the closing by hand first.
    frame->logic().closing();
    delete frame;
}

}  // namespace
}  // namespace kvx::test
