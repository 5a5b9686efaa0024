// The table builder's logic against a simulated controller: the axes, drawing
// freehand and point to point, walking and editing the curve, the cursors,
// smoothing, scans per point, Read and Load on the wire, files and closing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "link/link_error.h"
#include "support/temp_dir.h"
#include "tables/table_builder.h"
#include "tables/table_fixture.h"
#include "tables/table_transfer.h"

namespace kvx::test {
namespace {

// Caption of the message boxes that report link and transfer failures.
constexpr const char* comms = "KVX COMMUNICATIONS";

TEST(TableTransferTest, RawWordsRoundHalfAwayFromZeroAndKeepTheirLowSixteenBits)
{
    TableDef t;
    t.scale = 100;
    struct Case {
        float value;
        std::uint16_t word;
    };
    // The scaled value is cut to 16 bits without limiting it: -1.0 gives -100, or 0xFF9C, and
    // -400.0 gives -40000, which wraps to 25536, or 0x63C0. 327.68 becomes 0x8000, the same word
    // that marks the end of a table.
    for (const Case& c : {Case{1.0f, 100}, Case{-1.0f, 0xFF9C}, Case{-2.25f, 0xFF1F}, Case{2.25f, 225},
                          Case{327.68f, 0x8000}, Case{-400.0f, 0x63C0}})
        EXPECT_EQ(tableRawWord(t, c.value), c.word) << c.value;
    EXPECT_FLOAT_EQ(tableValueFromRaw(t, -100), -1.0f);
    t.scale = 0;  // taken as 1
    t.offset = 5;
    // The offset is taken off on the way out, 12 - 5 = 7, and added again on the way back.
    EXPECT_EQ(tableRawWord(t, 12), 7);
    EXPECT_FLOAT_EQ(tableValueFromRaw(t, 7), 12.0f);
}

class TableBuilderTest : public TableFixture {
protected:
    TableBuilder& builder()
    {
        // Built at first use, so a test can change the session before the builder exists;
        // resetting the pointer gives the next call a fresh one.
        if (!builder_) {
            builder_ = std::make_unique<TableBuilder>(shell);
            builder_->layout(clientWidth, clientHeight, 8, 16);
        }
        return *builder_;
    }
    std::vector<float> values() const
    {
        std::vector<float> v;
        // Uses the pointer directly, so builder() must have been called before.
        for (const CurvePoint& p : builder_->curve())
            v.push_back(p.value);
        return v;
    }
    // Reads the controller's table into the curve.
    void readCurve(const std::vector<std::int16_t>& words)
    {
        pokeTable(words);
        // The success box appears during the read, so it has to be expected first.
        shell.scriptedHost.expect("Read successful.", "Read successful");
        ASSERT_TRUE(builder().read());
    }
    void freehandTo(std::initializer_list<PixelPoint> strokes)
    {
        // The first point is the press, so the list must not be empty; the others are moves with
        // the button held, and the release ends the stroke.
        auto at = strokes.begin();
        builder().press(*at);
        for (++at; at != strokes.end(); ++at)
            builder().move(*at);
        builder().release();
    }

    std::unique_ptr<TableBuilder> builder_;
};

TEST_F(TableBuilderTest, AScrollBarOnlyWhenThePlotIsNarrowerThanTheTable)
{
    const TableLayout& narrow = builder().geometry();
    EXPECT_EQ(narrow.plot, (EdgeRect{plotLeft, plotTop, plotLeft + 100, plotTop + 101}));
    EXPECT_FALSE(narrow.scrollBar);
    // 10 seconds over 50 entries make 0.2 per column, and 101 rows for 0 to 100 make one unit per
    // row.
    EXPECT_DOUBLE_EQ(builder().axes().xStep(), 0.2);
    EXPECT_DOUBLE_EQ(builder().axes().yStep(), 1.0);

    shell.controllerSession.table.pointCount = 150;
    TableBuilder wide(shell);
    wide.layout(clientWidth, clientHeight, 8, 16);
    EXPECT_TRUE(wide.geometry().scrollBar);
    // 150 entries less the 100 columns in view leave 50 to scroll, so the request for 80 below is
    // held at 50.
    EXPECT_EQ(wide.geometry().scrollMaximum, 50);
    EXPECT_EQ(wide.geometry().scrollBarRect, (EdgeRect{plotLeft, plotTop - 15, plotLeft + 100, plotTop}));
    wide.setScroll(80);
    EXPECT_EQ(wide.scroll(), 50);
    EXPECT_EQ(wide.visibleWidth(), 100);
}

TEST_F(TableBuilderTest, AFreehandRunReachesThePointersRowOneColumnBeforeIt)
{
    builder().setMode(DrawMode::Freehand);
    // The press at 60 does not start the curve there: an empty curve begins at the plot's left
    // edge, whatever column was pressed.
    builder().press({60, row(50)});
    EXPECT_EQ(builder().takePointerMove(), (PixelPoint{plotLeft, row(50)})) << "the pointer goes to the plot's edge";
    builder().move({54, row(60)});
    builder().move({58, row(40)});
    // The move to 58 starts at the entry holding 60 and falls 20 over four columns, 5 a column.
    // That first entry keeps its value and the next takes the second step, so the run goes 60, 50,
    // 45, 40 with no 55 in it.
    EXPECT_EQ(values(), (std::vector<float>{50, 60, 50, 45, 40}));
    // The pen rests on the last entry, index 4, one column short of the pointer at 58.
    EXPECT_EQ(builder().pen(), (PixelPoint{57, row(40)}));
    EXPECT_FLOAT_EQ(builder().curve()[4].time, 0.8f);
    EXPECT_TRUE(builder().modified());
    EXPECT_TRUE(shell.controllerSession.fileModified);

    // Drawing never goes left: the pointer goes back onto the pen.
    builder().takePointerMove();
    builder().move({55, row(90)});
    // Taking the pointer move also clears it, so the check after the next move sees only what that
    // move asked for.
    EXPECT_EQ(builder().takePointerMove(), builder().pen());
    EXPECT_EQ(builder().length(), 5);
    // A move that changes only the row is ignored.
    builder().move({55, row(10)});
    EXPECT_EQ(builder().takePointerMove(), std::nullopt);
    EXPECT_EQ(values(), (std::vector<float>{50, 60, 50, 45, 40}));
}

// The value axis title has its own area between the value labels: at the
// window's opening size a name of 16 letters shows whole; in a short window
// its lines close up before any letter is lost.
TEST_F(TableBuilderTest, TheValueAxisTitleShowsWholeBetweenTheValueLabels)
{
    shell.controllerSession.table.name = "Position Profile";
    struct Case {
        int height;
        std::size_t letters;
    };
    // The name has 16 letters. At a height of 226 there is room for eight, and the title must then
    // be the first eight, not a selection from the middle.
    for (const Case c : {Case{390, 16}, Case{330, 16}, Case{226, 8}}) {
        builder().layout(600, c.height, 8, 16);
        const TableLayout& l = builder().geometry();
        const auto letters = builder().valueTitleLetters();
        ASSERT_EQ(letters.size(), c.letters) << c.height;
        std::string shown;
        for (const AxisLabel& letter : letters)
            shown += letter.text;
        EXPECT_EQ(shown, std::string("Position Profile").substr(0, c.letters));
        for (const AxisLabel& label : builder().valueLabels()) {
            // A value label is one character high and centred on at.y, so it overlaps the title's
            // area if each begins above the other's end.
            const bool besideLabel = l.valueTitle.top < label.at.y + l.ch / 2 && label.at.y - l.ch / 2 < l.valueTitle.bottom;
            EXPECT_FALSE(besideLabel) << "the title runs over the label " << label.text << " at height " << c.height;
        }
        // The letters may stand closer than a character's height, so their real distance is
        // measured; a single letter has no neighbour and takes the full height.
        const int pitch = letters.size() > 1 ? letters[1].at.y - letters[0].at.y : l.ch;
        // Positions are letter centres, so half a pitch is added at each end to check the outer
        // edges.
        EXPECT_GE(letters.front().at.y - pitch / 2, l.valueTitle.top);
        EXPECT_LE(letters.back().at.y + pitch / 2, l.valueTitle.bottom);
    }
}

TEST_F(TableBuilderTest, AFullTableHoldsThePointerAtThePen)
{
    builder().setMode(DrawMode::Freehand);
    builder().press({plotLeft, row(30)});
    // The stroke covers far more columns than the table has entries; drawing stops at the
    // capacity, with the pen on the last entry.
    builder().move({150, row(30)});
    EXPECT_EQ(builder().length(), points);
    const PixelPoint pen{column(points - 1), row(30)};
    EXPECT_EQ(builder().pen(), pen);
    builder().takePointerMove();
    builder().move({151, row(60)});
    // Moving right is held as well once the table is full: nothing more is drawn and the pointer
    // is sent back.
    EXPECT_EQ(builder().takePointerMove(), pen);
    EXPECT_EQ(builder().length(), points);
}

TEST_F(TableBuilderTest, AClickLeftOfThePlotDoesNothingInEveryMode)
{
    // Runs without a curve and with one, because with a curve a press could also grab an entry or
    // pick a cursor.
    for (const bool withCurve : {false, true}) {
        TableBuilder b(shell);
        b.layout(clientWidth, clientHeight, 8, 16);
        if (withCurve) {
            b.setMode(DrawMode::Freehand);
            b.press({plotLeft, row(50)});
            b.move({plotLeft + 10, row(50)});
            b.release();
            b.activateCursors();
            b.takePointerMove();
        }
        for (const DrawMode mode : {DrawMode::None, DrawMode::Freehand, DrawMode::PointToPoint, DrawMode::Cursors}) {
            b.setMode(mode);
            const int before = b.length();
            b.press({plotLeft - 1, row(20)});
            // This move lies inside the plot, yet it must do nothing either, since the press
            // before it was not taken.
            b.move({plotLeft + 5, row(20)});
            EXPECT_EQ(b.length(), before) << int(mode);
            EXPECT_FALSE(b.grabbed() || b.cursorDragged(1) || b.cursorDragged(2)) << int(mode);
            EXPECT_EQ(b.takePointerMove(), std::nullopt) << int(mode);
            b.release();
        }
    }
}

TEST_F(TableBuilderTest, PointToPointDrawsStraightRunsAndMarksTheirEnds)
{
    builder().setMode(DrawMode::PointToPoint);
    builder().press({plotLeft, row(50)});
    EXPECT_EQ(builder().takeMarkers(), (std::vector<PixelPoint>{{plotLeft, row(50)}}));
    builder().press({63, row(70)});
    ASSERT_EQ(builder().length(), 10);
    EXPECT_FLOAT_EQ(builder().curve()[9].value, 70);  // the click's row, one column before the click
    EXPECT_FLOAT_EQ(builder().curve()[5].value, 62);  // 50 + (5 + 1) * 20 / 10
    // The marker sits on the run's last entry at column 62, not on the click at 63. The first
    // marker is not repeated, since it was taken above.
    EXPECT_EQ(builder().takeMarkers(), (std::vector<PixelPoint>{{62, row(70)}}));
    // A click left of the pen grabs the curve instead.
    builder().press({58, row(0)});
    EXPECT_TRUE(builder().grabbed());
    // Column 58 is entry 5, so the first later one is 6 and the held one 7.
    EXPECT_EQ(builder().heldIndex(), 7);  // the first point after the click's time, plus one
    EXPECT_EQ(builder().length(), 10);
}

// After a resize the next run starts from the last point as this layout draws
// it: a run drawn along 50 goes on along 50.
TEST_F(TableBuilderTest, AfterAResizeTheNextRunStartsAtTheLastPoint)
{
    builder().setMode(DrawMode::PointToPoint);
    builder().press({plotLeft, row(50)});
    builder().press({plotLeft + 10, row(50)});
    ASSERT_EQ(builder().length(), 10);
    builder().layout(clientWidth, clientHeight + 100, 8, 16);  // 201 rows: half a unit each
    // The row for 50 is asked of the builder's own axes, because the new height gives it a
    // different pixel row than before.
    builder().press({plotLeft + 20, builder().axes().rowOfValue(50)});
    ASSERT_EQ(builder().length(), 20);
    for (float value : values())
        EXPECT_FLOAT_EQ(value, 50);
    // The pen must agree with where this layout draws entry 19, or the next run would start off
    // the curve.
    EXPECT_EQ(builder().pen(), builder().pixelOf(19));
}

TEST_F(TableBuilderTest, WalkingPastTheEndOfTheCurveGoesOnDrawing)
{
    builder().setMode(DrawMode::Freehand);
    freehandTo({{plotLeft, row(50)}, {62, row(50)}});
    ASSERT_EQ(builder().length(), 9) << "the run ends one column before the pointer";
    // Pressed at entry 3, which is left of the pen, so the curve is grabbed: the first later entry
    // is 4, and one more makes 5.
    builder().press({56, row(0)});
    ASSERT_TRUE(builder().grabbed());
    EXPECT_EQ(builder().heldIndex(), 5);
    EXPECT_EQ(builder().takePointerMove(), builder().pixelOf(5));
    for (int x = 60; x <= 62; ++x)
        builder().move({x, row(50)});
    // The moves take the held entry from 5 to 8, the last of the nine.
    EXPECT_EQ(builder().heldIndex(), 8);
    EXPECT_EQ(builder().takePointerMove(), builder().pixelOf(8));
    builder().move({63, row(30)});
    EXPECT_FALSE(builder().grabbed());
    EXPECT_TRUE(builder().penDown());
    ASSERT_EQ(builder().length(), 10);
    // With the walk at its end, the next move draws again. The run starts at entry 8 in column 61,
    // and the entry one column before the pointer takes the pointer's row.
    EXPECT_FLOAT_EQ(builder().curve()[9].value, 30);
}

TEST_F(TableBuilderTest, EditingBetweenTheCursorsKeepsThePointCount)
{
    readCurve(std::vector<std::int16_t>(30, 50));
    builder().activateCursors();
    // Cursors start at one third and two thirds of the curve: 30 / 3 = 10 and 60 / 3 = 20.
    EXPECT_EQ(builder().cursor(1), 10);
    EXPECT_EQ(builder().cursor(2), 20);

    builder().setMode(DrawMode::Freehand);
    builder().press({column(12), row(50)});
    EXPECT_EQ(builder().heldIndex(), 14);
    // The run goes three columns from entry 12, from 50 up to 80, in steps of 10. Entry 12 keeps
    // its 50, entry 13 takes the second step and entry 14 the third.
    builder().move({column(15), row(80)});
    // Nothing is drawn, but the move still counts as the last pointer position, so the next one is
    // measured from column 14 and not from 15.
    builder().move({column(14), row(10)});  // leftwards: nothing changes
    ASSERT_EQ(builder().length(), 30);
    std::vector<float> expected(30, 50);
    expected[13] = 70;
    expected[14] = 80;
    expected[15] = 80;  // the entry under the pointer too
    EXPECT_EQ(values(), expected);
    // Three columns on from the last move: a run from the entry three columns
    // back, the entries between and the one under the pointer.
    builder().move({column(17), row(60)});
    // From entry 14 at 80 down to 60 in three columns is 6.67 a column. Entry 15 takes the second
    // step, 66.7, which lands on the pixel row of 67.
    expected[15] = 67;
    expected[16] = 60;
    expected[17] = 60;
    EXPECT_EQ(values(), expected);
    builder().release();

    // Point to point: from the lower cursor to the click, then on from there.
    builder().setMode(DrawMode::PointToPoint);
    builder().press({column(14), row(90)});
    builder().press({column(18), row(30)});
    ASSERT_EQ(builder().length(), 30);
    // From cursor 1 at entry 10, 50 rises to 90 over four columns, 10 a column. Entry 10 stays,
    // entry 11 takes the second step, 70, and entry 13 reaches 90.
    expected[11] = 70;
    expected[12] = 80;
    expected[13] = 90;
    // The second run goes on from entry 13, not from the click: five columns from 90 to 30, 12 a
    // column, so entry 14 gets 90 - 24 = 66. Entry 18 under the click stays at 50, unlike in
    // freehand.
    expected[14] = 66;
    expected[15] = 54;
    expected[16] = 42;
    expected[17] = 30;
    EXPECT_EQ(values(), expected);
    EXPECT_EQ(builder().pen(), builder().pixelOf(29)) << "the pen stays at the end of the curve";
}

TEST_F(TableBuilderTest, APickEquallyFarFromBothCursorsTakesCursorTwo)
{
    readCurve(std::vector<std::int16_t>(30, 50));
    builder().activateCursors();  // 10 and 20
    // Column 15 is five entries from either cursor. The row plays no part in the choice.
    builder().press({column(15), row(0)});
    EXPECT_TRUE(builder().cursorDragged(2));
    // The pointer is put on the picked cursor's place on the curve, away from where the click was.
    EXPECT_EQ(builder().takePointerMove(), builder().pixelOf(20));
    builder().move({column(25), row(0)});  // the first move after picking is ignored
    EXPECT_EQ(builder().cursor(2), 20);
    builder().move({column(26), row(0)});
    builder().move({column(27), row(0)});
    // Two single-column moves after the ignored one take the cursor from 20 to 22.
    EXPECT_EQ(builder().cursor(2), 22);
    builder().release();
    builder().press({column(14), row(0)});
    // Column 14 is four entries from cursor 1 and eight from cursor 2.
    EXPECT_TRUE(builder().cursorDragged(1));
}

TEST_F(TableBuilderTest, SmoothingRanges)
{
    struct Case {
        const char* name;
        std::vector<std::int16_t> curve;
        int dragCursorTwo;  // columns to move cursor 2 after activating, 0: no cursors
        std::vector<float> expected;
    };
    // Each inner entry becomes the mean of itself and its neighbours, worked from left to right in
    // place: (0 + 3 + 0) / 3 = 1, then (1 + 0 + 3) / 3 = 4/3, then (4/3 + 3 + 0) / 3 = 13/9. With
    // cursors at 1 and 3 just entry 2 changes, to (3 + 0 + 3) / 3 = 2; with cursors at 1 and 2
    // nothing lies between them.
    const Case cases[] = {
        {"whole curve, each step sees its smoothed left neighbour", {0, 3, 0, 3, 0}, 0,
         {0, 1, 4.0f / 3, 13.0f / 9, 0}},
        {"fewer than three points", {0, 9}, 0, {0, 9}},
        {"between the cursors, ends kept", {0, 3, 0, 3, 0}, 99, {0, 3, 2, 3, 0}},
        {"cursors one entry apart", {0, 3, 0, 3, 0}, -1, {0, 3, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        // A new builder for each case, so no cursors or curve carry over from the one before.
        builder_.reset();
        readCurve(c.curve);
        // A nonzero value puts the cursors up, but just a negative one drags cursor 2; 99 leaves
        // them where activation placed them.
        if (c.dragCursorTwo != 0) {
            builder().activateCursors();  // 1 and 3
            if (c.dragCursorTwo < 0) {
                builder().press({column(3), row(0)});
                // This first move is ignored after the pick, so two moves are needed to shift the
                // cursor one entry, from 3 to 2.
                builder().move({column(3) - 1, row(0)});
                builder().move({column(3) - 2, row(0)});
                builder().release();
                ASSERT_EQ(builder().cursor(2), 2);
            }
        }
        builder().smoothPass();
        const std::vector<float> got = values();
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-5) << c.name << " entry " << i;
    }
}

TEST_F(TableBuilderTest, ScansPerPointIsClampedToItsParameter)
{
    EXPECT_EQ(builder().scansText(), "1");
    builder().applyScansText("300");
    EXPECT_EQ(builder().scansText(), "255");
    // The change goes into the pending value alone, so the screen can show 255 while the
    // controller still works with 1.
    EXPECT_EQ(shell.controllerSession.pendingValues[0], ValueCell::fromInt(255));
    EXPECT_EQ(shell.controllerSession.currentValues[0], ValueCell::fromInt(1)) << "it reaches the controller with Load";
    // The time axis follows at once: 10 seconds times 255 scans.
    EXPECT_DOUBLE_EQ(builder().axes().xMax(), 2550.0);
    // The text is cut to 12345, still above the limit, so it ends at 255 as well.
    builder().applyScansText("1234567");  // five characters are read
    EXPECT_EQ(builder().scansText(), "255");
    builder().applyScansText("2");
    builder().stepScans(-1);
    EXPECT_EQ(builder().scansText(), "1");
    builder().stepScans(-1);  // 171 at 1 does nothing
    EXPECT_EQ(builder().scansText(), "1");
    builder().stepScans(+1);
    EXPECT_EQ(builder().scansText(), "2");

    // A negative index means the table has no such parameter; typed text and steps are then
    // ignored and the value stays 1.
    shell.controllerSession.table.scansPerPointParam = -1;
    TableBuilder without(shell);
    without.applyScansText("7");
    without.stepScans(+1);
    EXPECT_EQ(without.scansText(), "1");
}

TEST_F(TableBuilderTest, ReadStopsAtTheEndMark)
{
    const std::size_t before = controller->requestsAnswered;
    readCurve({10, 20, 30, 40, 50});
    EXPECT_EQ(values(), (std::vector<float>{10, 20, 30, 40, 50}));
    // Five values and the mark are six words, 12 bytes, so the read stops after the second block
    // instead of fetching the whole table.
    EXPECT_EQ(controller->requestsAnswered - before, 2u) << "two blocks of 8 bytes hold the values and the end mark";
    // A curve just read matches the controller, so closing has nothing to ask about.
    EXPECT_FALSE(builder().modified());

    readCurve({});
    EXPECT_FALSE(builder().curveExists()) << "a table that starts with the end mark has no curve";
}

TEST_F(TableBuilderTest, AFailedBlockEndsTheReadAndLeavesTheCurveAsItWas)
{
    readCurve({1, 2, 3});
    pokeTable(std::vector<std::int16_t>(20, 7));
    // The first block of 8 bytes still answers and the later ones stay silent, so the read fails
    // with four good words already received.
    controller->setReadHook([](sim::SimController& self, std::uint32_t address, std::size_t) {
        if (address >= tableAddress + 8)
            self.faults.silent = true;
    });
    // Two boxes in this order: the link's own error for the block, then the message that the read
    // as a whole has failed.
    shell.scriptedHost.expect(linkErrorMessage('A', LinkError::Timeout), comms);
    shell.scriptedHost.expect("Error reading controller.", comms);
    EXPECT_FALSE(builder().read());
    // The words of the first block are dropped; the curve is replaced only after a complete read.
    EXPECT_EQ(values(), (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(builder().busy());
}

TEST_F(TableBuilderTest, LoadOfAnEmptyCurveWritesEndMarksToTheCapacity)
{
    shell.hostSettings.loadCheck = false;  // the load's own requests; its read-back is counted on its own
    const std::size_t before = controller->requestsAnswered;
    shell.scriptedHost.expect("Write successful.", "Write successful");
    ASSERT_TRUE(builder().load());
    // Each of the 50 words is written, so no values from an older, longer table are left behind
    // the new end.
    EXPECT_EQ(tableWords(points), std::vector<std::uint16_t>(points, 0x8000));
    // This byte is the last request of the load.
    EXPECT_EQ(controller->peek(0x0049, 1), std::vector<std::uint8_t>{0x5F});
    // The scans-per-point parameter first (written and stored), then 13 blocks and the mark.
    EXPECT_EQ(controller->peek(0x8100 + 2 * scansParamNumber, 1), std::vector<std::uint8_t>{1});
    EXPECT_EQ(controller->storesReceived, std::vector<std::uint8_t>{scansParamNumber});
    // One request writes the parameter and one stores it; 50 words are 100 bytes, which take 13
    // blocks of 8; one more request writes the mark.
    EXPECT_EQ(controller->requestsAnswered - before, 1u + 1u + 13u + 1u);
    EXPECT_EQ(shell.controllerSession.tableValueCount, 0);
}

TEST_F(TableBuilderTest, LoadWritesTheDrawnValuesThenEndMarks)
{
    builder().setMode(DrawMode::Freehand);
    freehandTo({{60, row(50)}, {54, row(60)}, {58, row(40)}});
    builder().applyScansText("3");
    shell.scriptedHost.expect("Write successful.", "Write successful");
    ASSERT_TRUE(builder().load());
    std::vector<std::uint16_t> expected(points, 0x8000);
    // Entries that are not listed keep the end mark they were filled with above.
    for (const auto& [i, v] : {std::pair{0, 50}, {1, 60}, {2, 50}, {3, 45}, {4, 40}})
        expected[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(v);
    EXPECT_EQ(tableWords(points), expected);
    // Load has sent the pending scans value, so it now counts as current.
    EXPECT_EQ(shell.controllerSession.currentValues[0], ValueCell::fromInt(3));
    EXPECT_EQ(shell.controllerSession.tableValueCount, 5);
    EXPECT_FALSE(builder().modified());
    EXPECT_FALSE(shell.controllerSession.fileModified);
}

TEST_F(TableBuilderTest, ALoadTheControllerDidNotTakeIsListedByEntryAfterItsMessage)
{
    // The controller holds three entries and end marks to the capacity.
    std::vector<std::int16_t> held{10, 20, 30};
    // The cast is needed because 0x8000 does not fit a signed 16-bit value as written; it becomes
    // -32768 with the same bits.
    held.resize(points, static_cast<std::int16_t>(0x8000));
    pokeTable(held);
    // The parameter already holds what Load will send, so the check finds no difference there and
    // lists table entries alone.
    controller->poke(0x8100 + 2 * scansParamNumber, std::vector<std::uint8_t>{1});
    builder().setMode(DrawMode::Freehand);
    freehandTo({{column(0), row(50)}, {column(3), row(80)}});
    // The simulator accepts the writes but keeps its old contents, so the success message comes
    // first and the read-back is what finds the difference.
    controller->faults.keepOld = true;
    shell.scriptedHost.expect("Write successful.", "Write successful");
    shell.scriptedHost.expect("The controller holds other values than were loaded:\n"
                              "Table entry 0: loaded 50.0, read back 10.0\n"
                              "Table entry 1: loaded 70.0, read back 20.0\n"
                              "Table entry 2: loaded 80.0, read back 30.0",
                              "Load check");
    // Load still returns true: the transfer itself went through, and the differences are reported
    // in their own box.
    ASSERT_TRUE(builder().load());
    // What the controller holds is the stored table; the curve stays as drawn.
    EXPECT_EQ(shell.controllerSession.tableValueCount, 3);
    // The session takes the values read back, not the ones that were sent.
    EXPECT_FLOAT_EQ(shell.controllerSession.tableValues[0], 10.0f);
    EXPECT_EQ(values(), (std::vector<float>{50, 70, 80}));
}

TEST_F(TableBuilderTest, AFailedLoadSaysSoInsteadOfSuccess)
{
    builder().setMode(DrawMode::Freehand);
    freehandTo({{60, row(50)}, {70, row(60)}});
    shell.controllerSession.tableValueCount = 0;
    controller->faults.nak = true;
    // The scans-per-point parameter fails and is reported; the table is still
    // tried, and its first block ends the load.
    for (int i = 0; i < 2; ++i)
        shell.scriptedHost.expect(linkErrorMessage('A', LinkError::AckNotReceived), comms);
    shell.scriptedHost.expect("Load to controller failed.", comms);
    EXPECT_FALSE(builder().load());
    EXPECT_TRUE(builder().modified());
    EXPECT_EQ(shell.controllerSession.tableValueCount, 0);
    // The closing mark is not written after a failed block.
    EXPECT_EQ(controller->peek(0x0049, 1), std::vector<std::uint8_t>{0});

    // Written, but the read-back fails: a failed load all the same.
    controller->faults.nak = false;
    // Writes get through now, but replies to reads carry a bad check byte, so the failure comes
    // from the check after the load.
    controller->setReadHook([](sim::SimController& c, std::uint32_t, std::size_t) { c.faults.corruptCheck = true; });
    shell.scriptedHost.expect(linkErrorMessage('A', LinkError::Checksum), comms);
    shell.scriptedHost.expect("Load to controller failed.", comms);
    EXPECT_FALSE(builder().load());
    // The table stays modified, so closing the window will still ask about it.
    EXPECT_TRUE(builder().modified());
}

TEST_F(TableBuilderTest, ARawWordOf0x8000EndsTheTableOnTheNextRead)
{
    // Raised so that 32768 from the text below is inside the table's range.
    shell.controllerSession.table.valueMax = 40000;
    TempDir dir;
    const auto file = dir.write("curve.TOV", "1021 A 1\n    1.000     | Scans per Point\nTable\n1.0\n32768.0\n3.0\n");
    ASSERT_TRUE(builder().openFile(file.string()));
    EXPECT_EQ(builder().length(), 3);
    shell.scriptedHost.expect("Write successful.", "Write successful");
    ASSERT_TRUE(builder().load());
    // 32768 becomes the word 0x8000 and is written like any other value, with the 3 still
    // following it.
    EXPECT_EQ(tableWords(3), (std::vector<std::uint16_t>{1, 0x8000, 3}));
    shell.scriptedHost.expect("Read successful.", "Read successful");
    ASSERT_TRUE(builder().read());
    // The reader cannot tell that value from the end mark, so one entry comes back where three
    // were loaded.
    EXPECT_EQ(values(), std::vector<float>{1});
}

TEST_F(TableBuilderTest, OfflineReadAndLoadSayNotOnline)
{
    shell.controllerSession.identity.online = false;
    EXPECT_FALSE(builder().enabled(tablecmd::read));
    EXPECT_FALSE(builder().enabled(tablecmd::load));
    shell.scriptedHost.expect("Not online.", "can't read");
    // The commands are disabled, but a direct call must still refuse, with its own message and a
    // false result.
    EXPECT_FALSE(builder().read());
    shell.scriptedHost.expect("Not online.", "can't write");
    EXPECT_FALSE(builder().load());
}

TEST_F(TableBuilderTest, LoadNeedsTheEditLevel)
{
    shell.controllerSession.screenLevels[tableBuilderScreen].editLevel = 2;
    shell.level = 1;
    EXPECT_TRUE(builder().enabled(tablecmd::read));
    EXPECT_FALSE(builder().enabled(tablecmd::load));
    EXPECT_FALSE(builder().enabled(tablecmd::loadKey));
    // Refused for the level alone: the controller is online, and no message is expected.
    EXPECT_FALSE(builder().load());
    shell.level = 2;
    EXPECT_TRUE(builder().enabled(tablecmd::load));
}

TEST_F(TableBuilderTest, ATableThatIsNotOfTypeIIsNeitherReadNorLoaded)
{
    shell.controllerSession.table.typeLetter = 'P';
    // A raw word is placed in the session to show later that the builder has left it alone.
    shell.controllerSession.tableValues[0] = 1234;
    shell.controllerSession.tableValueCount = 1;
    const std::size_t before = controller->requestsAnswered;
    builder().firstPaint();
    EXPECT_EQ(controller->requestsAnswered, before) << "no traffic";
    EXPECT_FALSE(builder().curveExists()) << "raw words are never shown as values";
    // The menu commands and their key versions are checked separately, since either could start a
    // transfer.
    for (const int command : {tablecmd::read, tablecmd::load, tablecmd::readKey, tablecmd::loadKey})
        EXPECT_FALSE(builder().enabled(command)) << command;
    EXPECT_NE(builder().notConvertibleText().find("type P"), std::string::npos);
    // A controller file saved now keeps the table's words.
    builder().storeInSession();
    // Storing an empty curve would otherwise set the count to 0 and lose the words the session
    // already holds.
    EXPECT_EQ(shell.controllerSession.tableValueCount, 1);
    EXPECT_EQ(shell.controllerSession.tableValues[0], 1234);
}

TEST_F(TableBuilderTest, EmptyRangesAndSpansDivideByNothing)
{
    struct Case {
        const char* name;
        int points;
        int timeSpan;
        float valueMax;
    };
    // Each case sets one divisor to zero: the entry count, the time span or the value range. The
    // same drawing, grabbing, cursor and smoothing calls then run over it.
    for (const Case& c : {Case{"no entries", 0, 10, 100}, Case{"no time span", 50, 0, 100},
                          Case{"no value range", 50, 10, 0}}) {
        TableDef& t = shell.controllerSession.table;
        t.pointCount = c.points;
        t.timeSpan = c.timeSpan;
        t.valueMax = c.valueMax;
        TableBuilder b(shell);
        b.layout(clientWidth, clientHeight, 8, 16);
        b.setMode(DrawMode::Freehand);
        b.press({plotLeft, row(50)});
        b.move({plotLeft + 20, row(30)});
        b.release();
        b.setMode(DrawMode::None);
        b.press({plotLeft + 5, row(30)});
        b.move({plotLeft + 6, row(30)});
        b.activateCursors();
        b.smoothPass();
        // A division by zero would put points far outside the plot, so each row is checked against
        // its top and bottom.
        for (const PixelPoint& p : b.visibleCurve()) {
            EXPECT_GE(p.y, plotTop) << c.name;
            EXPECT_LE(p.y, b.geometry().plot.bottom) << c.name;
        }
        for (const AxisLabel& label : b.timeLabels())
            EXPECT_EQ(label.text.find("nan"), std::string::npos) << c.name;
        // With no entries allowed the curve must stay empty, whatever was drawn.
        EXPECT_LE(b.length(), std::max(c.points, 0)) << c.name;
    }
}

TEST_F(TableBuilderTest, CursorReadoutsSayOffOutsideThePlot)
{
    shell.controllerSession.table.pointCount = 150;
    pokeTable(std::vector<std::int16_t>(150, 25));
    TableBuilder b(shell);
    b.layout(clientWidth, clientHeight, 8, 16);
    shell.scriptedHost.expect("Read successful.", "Read successful");
    ASSERT_TRUE(b.read());
    b.activateCursors();  // 0 + 100 / 3 and 0 + 200 / 3
    ASSERT_EQ(b.cursor(1), 33);
    ASSERT_EQ(b.cursor(2), 66);
    auto texts = b.readoutValues();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0].column, 47);
    // Entry 33 of 150 over 10 seconds lies at 33 * 10 / 150 = 2.2, and entry 66 at 4.4.
    EXPECT_EQ(texts[0].text, " 2.2");
    EXPECT_EQ(texts[1].column, 53);
    EXPECT_EQ(texts[1].text, "   25.0");
    // The last two readouts are differences between the cursors: 4.4 - 2.2 in time, and 25 - 25 in
    // value.
    EXPECT_EQ(texts[4].text, "  2.2 ");
    EXPECT_EQ(texts[5].text, "     0.0 ");
    // The view now begins at entry 40, so cursor 1 at 33 is outside and cursor 2 at 66 still
    // inside.
    b.setScroll(40);  // cursor 1 lies left of the plot now
    texts = b.readoutValues();
    EXPECT_EQ(texts[0].text, tableOffText);
    EXPECT_EQ(texts[0].column, 47);
    // A cursor outside the plot has a single readout in place of time and value, so cursor 2's
    // time moves up to index 1.
    EXPECT_EQ(texts[1].column, 61);
    EXPECT_EQ(texts[1].text, " 4.4");
}

// Erase Cursors puts Activate Cursors up, also when there were no cursors to
// erase (no curve yet): the window is not left in the cursor mode.
TEST_F(TableBuilderTest, EraseCursorsEndsTheCursorModeWithOrWithoutCursors)
{
    // Without a curve this enters the cursor mode but has nothing to place cursors on.
    builder().activateCursors();
    ASSERT_EQ(builder().mode(), DrawMode::Cursors);
    ASSERT_FALSE(builder().cursorsActive());
    builder().eraseCursors();
    EXPECT_EQ(builder().mode(), DrawMode::None);

    readCurve({5, 6, 7});
    builder().activateCursors();
    ASSERT_TRUE(builder().cursorsActive());
    builder().eraseCursors();
    EXPECT_FALSE(builder().cursorsActive());
    EXPECT_EQ(builder().mode(), DrawMode::None);
}

// A file another editor opened is not this curve's: the title names the controller.
TEST_F(TableBuilderTest, AFileNameFromAnotherEditorIsNotInTheTitle)
{
    shell.controllerSession.fileName = "/work/press.TOV";
    // The session knows a file name, yet this builder has not opened that file itself.
    shell.controllerSession.fileNameKnown = true;
    readCurve({5, 6, 7});
    EXPECT_EQ(builder().caption().find("press.TOV"), std::string::npos) << builder().caption();
    // A search limited to position 0 checks that the title begins with these words.
    EXPECT_EQ(builder().caption().rfind("Table for", 0), 0u) << builder().caption();
}

TEST_F(TableBuilderTest, RemoveLineAsksFirst)
{
    readCurve({5, 6, 7});
    shell.scriptedHost.expect("Are you sure you want to erase the curve?", "erase line", Answer::No);
    builder().removeLine();
    EXPECT_EQ(builder().length(), 3);
    // Cursors are put up so that the removal has to clear them too; they would otherwise point
    // into an empty curve.
    builder().activateCursors();
    shell.scriptedHost.expect("Are you sure you want to erase the curve?", "erase line", Answer::Yes);
    builder().removeLine();
    EXPECT_EQ(builder().length(), 0);
    EXPECT_FALSE(builder().curveExists());
    EXPECT_FALSE(builder().cursorsActive());
}

TEST_F(TableBuilderTest, ClosingAModifiedTableAsksToWriteItOrToSaveIt)
{
    builder().setMode(DrawMode::Freehand);
    freehandTo({{60, row(50)}, {70, row(60)}});
    shell.scriptedHost.expect("Would you like to download(write) the table to the controller before exiting?",
                              "save table?", Answer::Yes);
    shell.scriptedHost.expect("Write successful.", "Write successful");
    // Yes makes closing do the load itself, so the caller has no further step to take.
    EXPECT_EQ(builder().closing(), ClosingStep::None);
    // The first word is no longer the end mark, so the table has reached the controller.
    EXPECT_NE(tableWords(1)[0], 0x8000);
    EXPECT_EQ(builder().closing(), ClosingStep::None) << "nothing left to ask";

    shell.controllerSession.identity.online = false;
    // Smoothing marks the table as modified again, now with the controller offline, so the
    // question offers a file instead of a load.
    builder().smoothPass();
    shell.scriptedHost.expect("Would you like to save the table to a file before exiting?", "save table?",
                              Answer::Yes);
    // The file is not written here: the result tells the caller to run the save.
    EXPECT_EQ(builder().closing(), ClosingStep::Save);
}

TEST_F(TableBuilderTest, OpeningAFileBuildsTheCurveAndStoringPutsItBack)
{
    TempDir dir;
    const auto file = dir.write("curve.TOV", "1021 A 1\n    4.000     | Scans per Point\nTable\n10\n20\n30\n");
    ASSERT_TRUE(builder().openFile(file.string()));
    EXPECT_EQ(values(), (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(shell.controllerSession.pendingValues[0], ValueCell::fromInt(4));
    EXPECT_FLOAT_EQ(builder().curve()[2].time, 1.6f) << "2 entries of 10 s x 4 scans / 50";
    EXPECT_EQ(builder().scansText(), "4");
    // The pen stands on the last opened entry, so drawing would go on from there.
    EXPECT_EQ(builder().pen(), builder().pixelOf(2));
    EXPECT_TRUE(shell.controllerSession.fileNameKnown);
    EXPECT_NE(builder().caption().find("curve.TOV"), std::string::npos) << builder().caption();

    builder().smoothPass();
    // The count is cleared so that the 3 below can only come from storing the curve. Smoothing
    // left the middle value at 20, as (10 + 20 + 30) / 3 = 20 on a straight line.
    shell.controllerSession.tableValueCount = 0;
    builder().storeInSession();
    ASSERT_EQ(shell.controllerSession.tableValueCount, 3);
    EXPECT_FLOAT_EQ(shell.controllerSession.tableValues[1], 20.0f);
}

TEST_F(TableBuilderTest, ColoursKeepGridTextAndCursorsVisible)
{
    PlotColours c{0x123456, 0x00FF00, 0x00FF00, 0x123456, 0x00FF00};
    const TableColours t = tableColours(c);
    // A colour that would not stand out is replaced by its complement, an exclusive or with
    // 0xFFFFFF: 0x00FF00 becomes 0xFF00FF.
    EXPECT_EQ(t.grid, 0xFF00FFu);
    EXPECT_EQ(t.text, 0x123456u ^ 0xFFFFFFu);
    EXPECT_EQ(t.fifth, 0xFF00FFu);
    EXPECT_EQ(t.cursor, 0xFF00FFu);
    const TableColours defaults = tableColours(defaultPlotColours());
    EXPECT_EQ(defaults.background, 0xC0C0C0u);
    EXPECT_EQ(defaults.graph, 0xFFFFFFu);
    EXPECT_EQ(defaults.cursor, 0x000000u);
}

}  // namespace
}  // namespace kvx::test
