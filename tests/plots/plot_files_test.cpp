// The recording files: their bytes as the plots write them, the same samples
// after a round trip (a wrapped ring included), files refused with a message
// however they are broken, and the CSV that kvxtool makes of them.
#include <gtest/gtest.h>

#include <string>

#include "plots/plot_files.h"
#include "plots/strip_chart.h"
#include "support/temp_dir.h"

namespace kvx {
namespace {

// The item number also sets the address, so items 0 and 1 appear in the files as 512 and 514.
// Colours are written in decimal too: 0x00FF0000 becomes 16711680.
PlotTrace makeTrace(const char* label, int group, int item, std::uint32_t colour)
{
    PlotTrace trace;
    trace.item.label = label;
    trace.item.rangeMax = 400;
    trace.item.rangeMin = 0;
    trace.group = group;
    trace.itemIndex = item;
    trace.length = 2;
    trace.address = 0x200 + 2 * item;
    trace.colour = colour;
    trace.width = 2;
    return trace;
}

// A chart of two traces whose ring of `capacity` received `samples` samples
// at times 0.25, 0.5, ... with values time x 10 and time x 100.
StripChart recordedChart(int capacity, int samples)
{
    // Room for six traces, which is why record takes six values below although only the first two
    // belong to a trace.
    StripChart chart(6);
    chart.addTrace(makeTrace("Pressure:", 0, 0, 0x00FF0000u));
    // The comma in this label is deliberate: commas separate the fields of a file, so the writer
    // has to replace it.
    PlotTrace second = makeTrace("Flow, net:", 0, 1, 0x0000FF00u);
    // Only this trace has a station of its own, so the files are tested both with and without the
    // optional last field.
    second.ownStation = true;
    second.station = 'B';
    chart.addTrace(second);
    chart.setArea(500, 300);
    chart.setSecondsPerDivision(5.0, pixelsPerDivision);
    // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions that
    // return void.
    EXPECT_TRUE(chart.ring().allocate(capacity));
    for (int i = 1; i <= samples; ++i) {
        // Multiples of 0.25 are exact in a float, and so are these times x 10 and x 100, so the
        // expected text needs no allowance for rounding.
        const float t = 0.25f * static_cast<float>(i);
        chart.record(t, {t * 10, t * 100, 0, 0, 0, 0});
    }
    return chart;
}

TEST(PlotFilesTest, MultiPlotFileBytes)
{
    const StripChart chart = recordedChart(100, 2);
    // The header holds the number of traces and the ring's write position. A trace line holds
    // label, group, item, width, length, address, colour, maximum, minimum, oldest sample and, if
    // it has one, the station. Header and trace lines end in a blank, sample lines do not.
    EXPECT_EQ(multiPlotText(chart),
              "MultiPlot, 2, 2 \n"
              "Pressure:, 0, 0, 2, 2, 512, 16711680, 400.000000, 0.000000, 0 \n"
              "Flow; net:, 0, 1, 2, 2, 514, 65280, 400.000000, 0.000000, 0, B \n"
              "0.250000,2.500000,25.000000\n"
              "0.500000,5.000000,50.000000\n");
    const StripChart empty = recordedChart(100, 0);
    // Without samples a trace's oldest position is -1, not 0, which a reader can tell from a trace
    // that starts in slot 0.
    EXPECT_EQ(multiPlotText(empty),
              "MultiPlot, 2, 0 \n"
              "Pressure:, 0, 0, 2, 2, 512, 16711680, 400.000000, 0.000000, -1 \n"
              "Flow; net:, 0, 1, 2, 2, 514, 65280, 400.000000, 0.000000, -1, B \n")
        << "no sample taken: the header and the trace lines only";
}

TEST(PlotFilesTest, RoundTripsKeepTheSamplesOfAWrappedRing)
{
    test::TempDir dir;
    // 10 samples through a ring of 4: the last 3 are kept, wrapped.
    const StripChart chart = recordedChart(4, 10);
    // Ten samples into four slots leave the write position at 10 mod 4 = 2. One slot stays free,
    // so samples 8, 9 and 10 remain in slots 3, 0 and 1. This makes sure the ring really has
    // wrapped before the file is written.
    ASSERT_EQ(chart.ring().writePos(), 2);
    const auto path = dir.write("WRAP.MPV", multiPlotText(chart));
    const PlotFileRead read = readMultiPlotFile(path, "WRAP.MPV");
    // Stops here on a refused file, since the recording is dereferenced next.
    ASSERT_TRUE(read) << read.message;
    const PlotRecording& recording = *read.recording;
    ASSERT_EQ(recording.sampleCount(), 3);
    for (int s = 0; s < 3; ++s) {
        // The kept samples are numbers 8 to 10, at times 2.0, 2.25 and 2.5, and come back oldest
        // first.
        const float t = 0.25f * static_cast<float>(8 + s);
        EXPECT_FLOAT_EQ(recording.time(s), t);
        EXPECT_FLOAT_EQ(recording.value(s, 0), t * 10);
        EXPECT_FLOAT_EQ(recording.value(s, 1), t * 100);
    }
    // The comma does not return: a label read back differs from the chart's where the writer
    // replaced it.
    EXPECT_EQ(recording.traces[1].label, "Flow; net:");
    EXPECT_EQ(recording.traces[1].station, 'B');
    EXPECT_FALSE(recording.traces[0].station);

    // Loaded into a ring: oldest 0 and the position the number of samples, whatever the header said.
    SampleRing ring(6, 6);
    // Allocated for one sample on purpose, so that the three appended below fit only if append
    // enlarges the ring.
    ASSERT_TRUE(ring.allocate(1));
    for (int s = 0; s < recording.sampleCount(); ++s) {
        const float values[] = {recording.value(s, 0), recording.value(s, 1)};
        ASSERT_TRUE(ring.append(recording.time(s), values, 2, loadGrowthStrip));
    }
    // Ends the load for two traces; the positions checked next are those it leaves behind.
    ring.finishLoad(2);
    EXPECT_EQ(ring.oldest(0), 0);
    EXPECT_EQ(ring.oldest(1), 0);
    EXPECT_EQ(ring.writePos(), 3);
    EXPECT_FLOAT_EQ(ring.time(ring.newest()), 2.5f);

    // The single plot's file keeps the first trace.
    const auto single = dir.write("PRESSURE.SPV", singlePlotText(chart));
    // The first 33 characters are the heading, 14 with its line end, and the first sample, 19.
    // That sample is the oldest one kept, at time 2.0.
    EXPECT_EQ(dir.read("PRESSURE.SPV").substr(0, 33), "sec,Pressure:\n2.000000,20.000000\n");
    const PlotFileRead spv = readSinglePlotFile(single, "PRESSURE.SPV");
    ASSERT_TRUE(spv) << spv.message;
    ASSERT_EQ(spv.recording->sampleCount(), 3);
    EXPECT_FLOAT_EQ(spv.recording->value(2, 0), 25.0f);
}

TEST(PlotFilesTest, XyPlotFileFromFirstToLastPointWrapped)
{
    test::TempDir dir;
    PlotTrace x = makeTrace("Force Cmd:", 0, 0, 0x00FF0000u);
    PlotTrace y = makeTrace("Force Fbk:", 0, 1, 0x00FF0000u);
    y.ownStation = true;
    y.station = 'C';
    // A ring of 3 points: point 2 is the oldest shown, point 0 the newest.
    const float points[] = {3, 30, 300, 1, 10, 100, 2, 20, 200};
    // Each point is time, x and y. The numbers after the points are the ring's size, its first
    // point and its last, so the writer goes through points 1 and 2 and wraps to 0, which puts the
    // times in order.
    const std::string text = xyPlotText(x, y, {points, 3, 1, 0});
    // Unlike in a MultiPlot file, axis lines carry no ring position and point lines end in a
    // blank.
    EXPECT_EQ(text,
              "XYPlot\n"
              "Force Cmd:, 0, 0, 2, 2, 512, 16711680, 400.000000, 0.000000 \n"
              "Force Fbk:, 0, 1, 2, 2, 514, 16711680, 400.000000, 0.000000, C \n"
              "1.000000,10.000000,100.000000 \n"
              "2.000000,20.000000,200.000000 \n"
              "3.000000,30.000000,300.000000 \n");
    const PlotFileRead read = readXyPlotFile(dir.write("XYPLOT.XYV", text), "XYPLOT.XYV");
    ASSERT_TRUE(read) << read.message;
    ASSERT_EQ(read.recording->sampleCount(), 3);
    // Value 0 of a point is x and value 1 is y, so this is the y of the newest point.
    EXPECT_FLOAT_EQ(read.recording->value(2, 1), 300.0f);
    EXPECT_EQ(read.recording->traces[1].station, 'C');
}

TEST(PlotFilesTest, BrokenFilesAreRefusedWithAMessage)
{
    test::TempDir dir;
    // A valid trace line, so that the cases using it fail only for the fault they are named after.
    const std::string trace = "Pressure:, 0, 0, 1, 2, 512, 255, 400.000000, 0.000000, 0 \n";
    struct Case {
        const char* name;
        std::string content;
        std::string reason;  // the message's second line, empty when only the first
    };
    const Case cases[] = {
        {"case", "multiplot, 1, 0 \n" + trace, ""},
        {"empty", "", ""},
        {"seven traces", "MultiPlot, 7, 0 \n" + trace, "It must hold 0 to 6 traces."},
        {"count missing", "MultiPlot\n" + trace, "It must hold 0 to 6 traces."},
        {"control byte", "MultiPlot, 1, 0 \nP\x01:, 0, 0, 1, 2, 512, 255, 1, 0, 0 \n",
         "Trace line 1: its label holds a control character."},
        {"nul byte", "MultiPlot, 2, 0 \n" + trace + std::string("F\0:, 0, 1, 1, 2, 514, 255, 1, 0, 0 \n", 36),
         "Trace line 2: its label holds a control character."},
        {"trace missing", "MultiPlot, 2, 0 \n" + trace, "Trace line 2: missing."},
        {"long label", "MultiPlot, 1, 0 \n" + std::string(41, 'x') + ", 0, 0, 1, 2, 512, 255, 1, 0, 0 \n",
         "Trace line 1: its label is longer than 40 characters."},
        {"length", "MultiPlot, 1, 0 \nP:, 0, 0, 1, 3, 512, 255, 1, 0, 0 \n",
         "Trace line 1: its data length 3 is no data type's."},
        {"group", "MultiPlot, 1, 0 \nP:, 16, 0, 1, 2, 512, 255, 1, 0, 0 \n",
         "Trace line 1: its group or item does not exist."},
        {"item", "MultiPlot, 1, 0 \nP:, 0, -7, 1, 2, 512, 255, 1, 0, 0 \n",
         "Trace line 1: its group or item does not exist."},
        {"address", "MultiPlot, 1, 0 \nP:, 0, 0, 1, 2, -4, 255, 1, 0, 0 \n", "Trace line 1: its address is negative."},
        {"station", "MultiPlot, 1, 0 \nP:, 0, 0, 1, 2, 512, 255, 1, 0, 0, # \n",
         "Trace line 1: its station is not a station id."},
        {"number", "MultiPlot, 1, 0 \nP:, 0, zero, 1, 2, 512, 255, 1, 0, 0 \n",
         "Trace line 1: a number in it cannot be read."},
        {"huge position", "MultiPlot, 1, 0 \nP:, 0, 0, 1, 2, 512, 255, 1, 0, 99999999999999999999 \n",
         "Trace line 1: a number in it cannot be read."},
        {"short sample", "MultiPlot, 1, 0 \n" + trace + "1.0\n", "Data: line 3 does not hold 2 numbers."},
        {"nan", "MultiPlot, 1, 0 \n" + trace + "1.0,nan\n", "Data: line 3 holds something that is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlotFileRead read = readMultiPlotFile(dir.write("BAD.MPV", c.content), "BAD.MPV");
        EXPECT_FALSE(read);
        EXPECT_EQ(read.caption, "invalid multiplot file ");
        // The first line names the file as passed in the second argument; a reason, where there is
        // one, follows on a line of its own.
        EXPECT_EQ(read.message, "BAD.MPV is not a valid MultiPlot file." + (c.reason.empty() ? "" : "\n" + c.reason));
    }
    // Huge or negative ring positions are no reason to refuse: the loaded positions come from the lines.
    // CR LF and CR-only line ends read alike.
    for (const std::string lineEnd : {"\r\n", "\r"}) {
        // 2147483647000 is too big for 32 bits but fits in 64, so it is read and then ignored,
        // unlike the 20-digit position above.
        const PlotFileRead positions = readMultiPlotFile(
            dir.write("POS.MPV", "MultiPlot, 1, -99999 " + lineEnd + "P:, 0, 0, 1, 2, 512, 255, 1, 0, 2147483647000 " +
                                     lineEnd + "1.5,2.5" + lineEnd + lineEnd),
            "POS.MPV");
        ASSERT_TRUE(positions) << positions.message;
        // The text ends with an empty line, which must count neither as a sample nor as a broken
        // one.
        EXPECT_EQ(positions.recording->sampleCount(), 1);
    }

    const PlotFileRead xy = readXyPlotFile(dir.write("BAD.XYV", "XYPlot\nX:, 0, 0, 1, 2, 512, 255, 1, 0\n"), "BAD.XYV");
    // The X line lacks the blank the writer puts at its end and is still accepted; the complaint
    // is about the Y line alone.
    EXPECT_EQ(xy.message, "BAD.XYV is not a valid XYPlot file.\nY axis line: missing.");
    const PlotFileRead tab =
        readXyPlotFile(dir.write("TAB.XYV", "XYPlot\nX:, 0, 0, 1, 2, 512, 255, 1, 0\nY\t:, 0, 1, 1, 2, 514, 255, 1, 0\n"),
                       "TAB.XYV");
    // A tab counts as a control character here, as it does when a label is written.
    EXPECT_EQ(tab.message, "TAB.XYV is not a valid XYPlot file.\nY axis line: its label holds a control character.");
    EXPECT_EQ(readSinglePlotFile(dir.write("CTRL.SPV", "sec,P\x1b:\n1,2\n"), "CTRL.SPV").message,
              "CTRL.SPV is not a valid single plot file.\nLine 1: its label holds a control character.");
    EXPECT_EQ(xy.caption, "invalid XYPlot file ");
    const PlotFileRead spv = readSinglePlotFile(dir.write("BAD.SPV", "just one field\n"), "BAD.SPV");
    EXPECT_FALSE(spv);
    // A file that cannot be opened gets a different caption from one with broken content.
    EXPECT_EQ(readSinglePlotFile(dir / "MISSING.SPV", "MISSING.SPV").caption, "Open file");
}

TEST(PlotFilesTest, EveryFileWrittenReadsBack)
{
    test::TempDir dir;
    // A label with control bytes (as a setup file might hold) is written with blanks for them.
    StripChart chart = recordedChart(100, 2);
    // The length 11 carries the label past its NUL. NUL and tab each become one blank, so "sure"
    // and the colon keep their places. Written as they are, the readers would refuse them.
    chart.trace(0).item.label = std::string("Pres\0sure\t:", 11);
    // An empty label leaves the first field of its line empty, and the file must still be read.
    chart.trace(1).item.label = "";  // a free address given no name
    const PlotFileRead mpv = readMultiPlotFile(dir.write("CTRL.MPV", multiPlotText(chart)), "CTRL.MPV");
    ASSERT_TRUE(mpv) << mpv.message;
    EXPECT_EQ(mpv.recording->traces[0].label, "Pres sure :");
    const PlotFileRead spv = readSinglePlotFile(dir.write("CTRL.SPV", singlePlotText(chart)), "CTRL.SPV");
    ASSERT_TRUE(spv) << spv.message;
    EXPECT_EQ(spv.recording->traces[0].label, "Pres sure :");
    const float points[] = {1, 2, 3};
    // First and last are both point 0, which means one point and not an empty ring.
    const PlotFileRead xyv =
        readXyPlotFile(dir.write("CTRL.XYV", xyPlotText(chart.trace(0), chart.trace(1), {points, 1, 0, 0})), "CTRL.XYV");
    ASSERT_TRUE(xyv) << xyv.message;

    // No traces: the header alone, read back as a recording of no traces.
    const StripChart none(6);
    // This chart's ring was never allocated, and writing it must work all the same.
    const PlotFileRead empty = readMultiPlotFile(dir.write("NONE.MPV", multiPlotText(none)), "NONE.MPV");
    ASSERT_TRUE(empty) << empty.message;
    EXPECT_TRUE(empty.recording->traces.empty());
    EXPECT_EQ(empty.recording->sampleCount(), 0);
}

TEST(PlotFilesTest, RecordingsAsCsv)
{
    test::TempDir dir;
    const auto path = dir.write("A.MPV", multiPlotText(recordedChart(100, 2)));
    // The extension is enough to choose the reader here.
    const PlotFileRead read = readPlotFile(path, "A.MPV");
    ASSERT_TRUE(read);
    // The labels become column headings as read from the file, so the comma in the second is
    // already a semicolon and needs no quoting.
    EXPECT_EQ(recordingCsv(*read.recording),
              "time,Pressure:,Flow; net:\n"
              "0.250000,2.500000,25.000000\n"
              "0.500000,5.000000,50.000000\n");
    PlotRecording quoted;
    quoted.kind = PlotFileKind::SinglePlot;
    quoted.traces.push_back({});
    quoted.traces[0].label = "  Say \"hi\": ";
    // The outer blanks are trimmed, each quote is doubled and the whole field is put in quotes.
    // With no samples the heading is all there is.
    EXPECT_EQ(recordingCsv(quoted), "time,\"Say \"\"hi\"\":\"\n");
    // A trace without samples (oldest -1) has no values, not zeros.
    const auto unsampled = dir.write("B.MPV", "MultiPlot, 2, 1 \nP:, 0, 0, 1, 2, 512, 255, 1, 0, 0 \n"
                                              "F:, 0, 1, 1, 2, 514, 255, 1, 0, -1 \n0.5,1.5,0.0\n");
    const PlotFileRead partial = readPlotFile(unsampled, "B.MPV");
    ASSERT_TRUE(partial) << partial.message;
    // The -1 at the end of the second trace line marks it as not recorded. Its 0.0 in the data is
    // then dropped, and the CSV line ends in an empty field after the comma.
    EXPECT_FALSE(partial.recording->traces[1].recorded);
    EXPECT_EQ(recordingCsv(*partial.recording), "time,P:,F:\n0.500000,1.500000,\n");
    // Without a known extension the first line tells the kind.
    const auto xy = dir.write("points.txt", "XYPlot\nX:, 0, 0, 1, 2, 512, 255, 1, 0 \nY:, 0, 1, 1, 2, 514, 255, 1, 0 \n"
                                            "1.0,2.0,3.0 \n");
    // The .txt extension says nothing, so the XYPlot on the first line selects the reader.
    const PlotFileRead xyRead = readPlotFile(xy, "points.txt");
    ASSERT_TRUE(xyRead) << xyRead.message;
    EXPECT_EQ(recordingCsv(*xyRead.recording), "time,X:,Y:\n1.000000,2.000000,3.000000\n");
}

}  // namespace
}  // namespace kvx
