// Compare's logic on the simulated demo line: the SEJ at E against the SEJ
// with the same setup at G and against a controller file; raw bytes decide
// what differs; the rows Load All does not write and the station id are
// marked as such; Take marked makes values pending; the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/controller_file.h"
#include "editors/param_compare.h"
#include "support/demo_session.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// Each test starts with the SEJ at E selected and its values already read, so the controller and
// pending cells agree until the test changes one. The scripted host is checked in TearDown: a box
// that was announced but never shown fails the test.
class ParamCompareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.use(demoSej);
        shell.readValues();
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    // Linear search by exact name. A miss is recorded as a non-fatal failure and row 0 is
    // returned, so the test runs on and later failures in it may only be consequences of this one.
    int rowNamed(const ParamCompare& compare, std::string_view name) const
    {
        for (std::size_t r = 0; r < compare.rows().size(); ++r)
            if (compare.rows()[r].name == name)
                return static_cast<int>(r);
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    // Names are listed in the order shownRows gives them, so tests that compare the list check the
    // order as well as the content.
    std::vector<std::string> differingNames(const ParamCompare& compare) const
    {
        std::vector<std::string> names;
        for (int r : compare.shownRows(true))
            names.push_back(compare.rows()[static_cast<std::size_t>(r)].name);
        return names;
    }

    DemoShell shell;
    // Refers into shell and therefore has to be declared after it.
    ControllerSession& s = shell.controllerSession;
};

TEST_F(ParamCompareTest, AnotherStationWithTheSameSetupIsComparedRowByRow)
{
    ParamCompare compare(shell);
    ASSERT_TRUE(compare.compareStation('G'));
    EXPECT_EQ(compare.otherTitle(), "KVX G");
    EXPECT_TRUE(compare.controllerRead());
    EXPECT_EQ(compare.rows().size(), static_cast<std::size_t>(s.paramCount));
    // The list is exact: one more differing row, the station id for instance, would fail here.
    EXPECT_EQ(differingNames(compare),
              (std::vector<std::string>{"Overlap", "Profile Time Scale", "Profile Tolerance"}));
    const CompareRow& overlap = compare.rows()[static_cast<std::size_t>(rowNamed(compare, "Overlap"))];
    EXPECT_EQ(overlap.other, "1.8");
    EXPECT_EQ(overlap.controller, "1.5");
    EXPECT_EQ(overlap.pending, "1.5");

    struct Noted {
        const char* name;
        CompareNote note;
        const char* text;
    };
    // Of the three notes only NotLoaded leaves a row markable. Load All skips such a row, yet its
    // value can still be taken over by hand; the station id and headings cannot be marked.
    for (const Noted& n : {Noted{"Station Id", CompareNote::StationId, "station id, not compared"},
                           Noted{"Valve Code", CompareNote::NotLoaded, "not written by Load All"},
                           Noted{"Profile", CompareNote::Heading, "heading, not written by Load All"}}) {
        const int row = rowNamed(compare, n.name);
        EXPECT_EQ(compare.rows()[static_cast<std::size_t>(row)].note, n.note) << n.name;
        EXPECT_EQ(compareNoteText(n.note), n.text);
        EXPECT_EQ(compare.markable(row), n.note == CompareNote::NotLoaded) << n.name;
    }
    // The cell holds G while the session is at E, and the row still does not count as different.
    EXPECT_EQ(compare.rows()[static_cast<std::size_t>(rowNamed(compare, "Station Id"))].other, "G");
    EXPECT_FALSE(compare.rows()[static_cast<std::size_t>(rowNamed(compare, "Station Id"))].differs);
}

TEST_F(ParamCompareTest, TakeMarkedMakesTheOtherValuesPending)
{
    ParamCompare compare(shell);
    ASSERT_TRUE(compare.compareStation('G'));
    const int overlap = rowNamed(compare, "Overlap");
    compare.setMarked(overlap, true);
    compare.setMarked(rowNamed(compare, "Station Id"), true);  // never taken
    // Two rows were passed to setMarked but only Overlap is taken and counted.
    EXPECT_EQ(compare.takeMarked(), 1);
    // Rows and cells are numbered separately; the row's index leads to its cell in pendingValues.
    EXPECT_FLOAT_EQ(s.pendingValues[static_cast<std::size_t>(compare.rows()[overlap].index)].asFloat(), 1.8f);
    EXPECT_EQ(s.pendingValues[static_cast<std::size_t>(s.stationIdParam)].byte(0), 'E');
    EXPECT_TRUE(s.fileModified);
    EXPECT_EQ(compare.rows()[static_cast<std::size_t>(overlap)].pending, "1.8");
    // Taking a row clears its mark, so a second take would not repeat it.
    EXPECT_FALSE(compare.marked(overlap));
}

TEST_F(ParamCompareTest, RawBytesDecideWhatDiffers)
{
    // Overlap is kept in hundredths: 1.504 is the same 150 as 1.5, 1.51 is not.
    const auto overlap = static_cast<std::size_t>(4);
    // Guards the fixed cell number 4: if the setup's order changes, the test stops here instead of
    // checking another parameter.
    ASSERT_EQ(s.params[overlap].name, "Overlap");
    std::vector<ValueCell> other = s.currentValues;
    for (const auto& [pending, differs] : {std::pair{1.504f, false}, {1.51f, true}}) {
        // Only the pending cells are altered. The other station's cells and the controller's are
        // equal copies, so a difference can come from nothing but the changed Overlap. 1.504
        // becomes raw 150 like 1.5, while 1.51 becomes 151.
        std::vector<ValueCell> values = s.currentValues;
        values[overlap] = ValueCell::fromFloat(pending);
        EXPECT_EQ(compareRows(s, other, s.currentValues, values)[overlap].differs, differs) << pending;
    }
}

TEST_F(ParamCompareTest, AControllerFileIsReadWithoutTouchingTheSession)
{
    TempDir dir;
    const auto file = dir / "E.SEJ";
    std::vector<ValueCell> values = s.currentValues;
    values[11] = ValueCell::fromFloat(150.0f);  // Profile Time Scale
    ASSERT_TRUE(writeControllerFile(s, file, values));
    const std::vector<ValueCell> pending = s.pendingValues;
    // Recognisable table values are put into the session before the file is read, so that a reader
    // writing into the session instead of its own cells would be noticed below.
    s.tableValueCount = 2;
    s.tableValues[0] = 42.0f;
    ParamCompare compare(shell);
    ASSERT_TRUE(compare.compareFile(file));
    EXPECT_EQ(compare.otherTitle(), "E.SEJ");
    EXPECT_EQ(differingNames(compare), std::vector<std::string>{"Profile Time Scale"});
    EXPECT_EQ(s.pendingValues, pending);
    EXPECT_EQ(s.tableValueCount, 2);
    EXPECT_FLOAT_EQ(s.tableValues[0], 42.0f);
}

TEST_F(ParamCompareTest, AStationThatCannotBeComparedIsRefusedWithWhy)
{
    ParamCompare compare(shell);
    // Each expected box is announced before the call that shows it.
    shell.scriptedHost.expect("KVX E is the controller the editor shows; choose another station.", "Compare");
    EXPECT_FALSE(compare.compareStation('E'));
    shell.scriptedHost.expect("KVX H is a HOY-A ES 1740 v1.12: it has another setup than KVX E.", "Compare");
    EXPECT_FALSE(compare.compareStation('H'));
    EXPECT_EQ(s.identity.firmwareVersion, 107) << "identifying H leaves the session's identity alone";
    // Nobody answers at Q, so the box comes from the link with its own caption instead of
    // "Compare".
    shell.scriptedHost.expect("KVX Q: TIMEOUT", "KVX COMMUNICATIONS");
    EXPECT_FALSE(compare.compareStation('Q'));
    // Going offline comes last, since the cases before it need the line.
    s.identity.online = false;
    shell.scriptedHost.expect("NOT ONLINE", "Compare");
    EXPECT_FALSE(compare.compareStation('G'));
    // None of the four refusals leaves rows behind.
    EXPECT_TRUE(compare.rows().empty());
}

}  // namespace
}  // namespace kvx::test
