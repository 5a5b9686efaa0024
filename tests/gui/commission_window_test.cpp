// The Commission Line window offscreen over the simulated line: the table
// fills in from the plan and the run, polls are held off while it runs, the
// program's own session keeps its controller, Cancel ends the run between
// stations, and the report and a plan from the line are written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

#include "commission/commission_window.h"
#include "editors/controller_file.h"
#include "editors/param_editor.h"
#include "link/wire_trace.h"
#include "setup/connection.h"
#include "setup/read_back.h"
#include "setup/values.h"
#include "sim/demo_bus.h"
#include "support/param_rows.h"
#include "support/scripted_chooser.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

class CommissionWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.hostSettings.workingDirectory = KVX_DEMO_DIR;
        shell.hostSettings.storeDelayMs = 0;
        sim::populateDemoBus(shell.bus);
        ASSERT_TRUE(shell.openSimLine());
        // B's own values, then the program is connected to the SZZ at C.
        ASSERT_TRUE(connectTo('B'));
        ASSERT_TRUE(readAll(shell.link(), shell.session(), shell.scriptedHost));
        ASSERT_TRUE(writeControllerFile(shell.session(), dir / "b.SEK", shell.session().currentValues));
        dir.write("plan.csv", "station,file,store\nB,b.SEK,no\nF,b.SEK\nC,b.SEK\n");
        ASSERT_TRUE(connectTo('C'));
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    bool connectTo(char station)
    {
        DeviceIdentity record;
        return checkConnection(shell.link(), shell.session(), shell.hostSettings.names, KVX_DEMO_DIR,
                               shell.scriptedHost, station, record);
    }
    QString cell(int row, int column) { return window.table().item(row, column)->text(); }

    SimShell shell;
    TempDir dir;
    ScriptedChooser chooser;
    TCommissionLine window{shell, nullptr, &chooser};
};

TEST_F(CommissionWindowTest, TheTableFillsInRowByRowAndTheSessionKeepsItsController)
{
    chooser.answers.push_back((dir / "plan.csv").string());
    window.choosePlan();
    ASSERT_EQ(window.table().rowCount(), 3);
    EXPECT_EQ(cell(1, TCommissionLine::stationColumn), "F");
    EXPECT_EQ(cell(1, TCommissionLine::detailColumn), "b.SEK");
    EXPECT_FALSE(window.saveReportButton().isEnabled());

    window.start();
    EXPECT_TRUE(shell.session().lineHeld);
    EXPECT_FALSE(shell.session().pollingEnabled);
    EXPECT_TRUE(window.cancelButton().isEnabled());
    QApplication::processEvents();  // the first station
    EXPECT_EQ(cell(0, TCommissionLine::resultColumn), "ok");
    EXPECT_EQ(cell(0, TCommissionLine::identityColumn), "SEK-B ES 2044 v2.05");
    EXPECT_EQ(cell(1, TCommissionLine::resultColumn), "");
    window.runToEnd();
    EXPECT_EQ(cell(1, TCommissionLine::resultColumn), "no-answer");
    EXPECT_EQ(cell(2, TCommissionLine::resultColumn), "wrong-controller");
    EXPECT_EQ(window.status().text(), "1 of 3 stations ok.");

    EXPECT_FALSE(shell.session().lineHeld);
    EXPECT_TRUE(shell.session().pollingEnabled);
    EXPECT_EQ(shell.session().identity.stationId, 'C');
    EXPECT_EQ(shell.session().identity.typeCode, typeCodeSzz);
    EXPECT_TRUE(shell.session().identity.online);

    chooser.answers.push_back((dir / "report.csv").string());
    window.saveReport();
    EXPECT_TRUE(dir.read("report.csv").starts_with("station,result,detail,type,es,version,seconds\n"
                                                   "B,ok,26 values loaded,SEK-B,2044,ES2044 v2.05,"));
}

TEST_F(CommissionWindowTest, CancelEndsTheRunBeforeTheNextStation)
{
    ASSERT_TRUE(window.openPlan((dir / "plan.csv").string()));
    window.start();
    QApplication::processEvents();
    window.cancelButton().click();
    window.runToEnd();
    EXPECT_EQ(cell(0, TCommissionLine::resultColumn), "ok");
    EXPECT_EQ(cell(1, TCommissionLine::resultColumn), "not-run");
    EXPECT_EQ(cell(2, TCommissionLine::detailColumn), "cancelled");
    EXPECT_EQ(window.status().text(), "1 of 3 stations ok. Cancelled.");
    EXPECT_FALSE(shell.session().lineHeld);
}

// The run wrote to the program's own controller behind the open editors:
// afterwards they show what it holds now, and the edits waiting in them stay,
// drawn red where they differ.
TEST_F(CommissionWindowTest, TheProgramsOwnControllerIsReadAgainOnceTheRunWroteToIt)
{
    shell.level = 1;
    // Connected to B as the connect window does, with the parameter editor open.
    ASSERT_TRUE(connectTo('B'));
    ControllerSession& own = shell.session();
    ASSERT_TRUE(readAll(shell.link(), own, shell.scriptedHost));
    own.pendingValues = own.currentValues;
    ParamEditor editor(shell, 1);
    const int overlap = rowNamed(editor, "Overlap");
    const int gain = rowNamed(editor, "Proportional Gain");
    const auto overlapCell = static_cast<std::size_t>(editor.paramIndex(overlap));
    std::vector<ValueCell> planned = own.currentValues;
    ASSERT_NE(planned[overlapCell].asFloat(), 3.5f);
    planned[overlapCell] = ValueCell::fromFloat(3.5f);
    ASSERT_TRUE(writeControllerFile(own, dir / "b2.SEK", planned));
    dir.write("own.csv", "station,file,store\nB,b2.SEK,no\n");
    type(editor, gain, "7.25");
    ASSERT_FALSE(editor.pendingRed(overlap));
    // What an earlier Load All left unstored, which the run has written over.
    noteUnstoredLoad(own, loadAllSpans(own, own.pendingValues));

    ASSERT_TRUE(window.openPlan((dir / "own.csv").string()));
    window.start();
    window.runToEnd();
    ASSERT_EQ(cell(0, TCommissionLine::resultColumn), "ok");
    editor.refreshFromSession();  // as the main window's refresh does for every open screen

    EXPECT_FLOAT_EQ(own.currentValues[overlapCell].asFloat(), 3.5f);
    EXPECT_TRUE(editor.pendingRed(overlap)) << editor.pendingText(overlap) << " |" << editor.currentText(overlap);
    EXPECT_NE(editor.pendingText(gain).find("7.25"), std::string::npos) << editor.pendingText(gain);
    EXPECT_TRUE(editor.pendingRed(gain));
    EXPECT_EQ(own.identity.stationId, 'B');
    EXPECT_TRUE(own.identity.online);
    EXPECT_TRUE(unstoredLoadsOf(own).empty()) << "a later Save to Memory would check the overwritten loads";
}

// The run talks through a link of its own, yet the wire trace and the Line
// window's counters see its traffic as they see the program's.
TEST_F(CommissionWindowTest, TheRunShowsInTheWireTraceAndTheLineHealth)
{
    std::vector<char> traced;
    WireTraceWriter trace([&](std::string_view line) { traced.push_back(line.at(27)); });
    shell.link().setWireTrace(&trace);
    shell.link().health().reset();
    ASSERT_TRUE(window.openPlan((dir / "plan.csv").string()));
    window.start();
    window.runToEnd();
    shell.link().setWireTrace(nullptr);
    EXPECT_NE(std::count(traced.begin(), traced.end(), 'B'), 0);
    EXPECT_NE(std::count(traced.begin(), traced.end(), 'F'), 0);
    ASSERT_NE(shell.link().health().station('B'), nullptr);
    EXPECT_GT(shell.link().health().station('B')->answers, 20u);
    EXPECT_GT(shell.link().health().station('F')->timeouts, 0u);
}

TEST_F(CommissionWindowTest, APlanFromTheLineListsTheStationsThatAnswer)
{
    chooser.answers.push_back((dir / "line.csv").string());
    shell.scriptedHost.expect(
        "The plan lists every station that answered. Fill in the file column of each, then open the plan.",
        "Commission Line");
    window.planFromLineButton().click();
    EXPECT_NE(dir.read("line.csv").find("B,,yes,SEK-B,2044,ES2044 v2.05\n"), std::string::npos);
    EXPECT_EQ(shell.session().identity.stationId, 'C');

    dir.write("bad.csv", "station\nB\n");
    shell.scriptedHost.expect((dir / "bad.csv").string() + " line 1: the column file is missing", "Commission Line");
    EXPECT_FALSE(window.openPlan((dir / "bad.csv").string()));
    EXPECT_FALSE(window.startButton().isEnabled());
}

}  // namespace
}  // namespace kvx::test
