// kvxtool plot-csv: a recording of each plot as CSV, and a file the plots
// would refuse refused with their message and status 1.
#include <gtest/gtest.h>

#include <sstream>

#include "support/temp_dir.h"
#include "tools/kvxtool_cli.h"

namespace kvx::test {
namespace {

struct CsvRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the tool in-process through runKvxtool with string streams in place of the console, so the
// tests can check exit status, CSV and messages separately.
CsvRun plotCsv(const std::filesystem::path& file)
{
    std::ostringstream out, err;
    const int status = runKvxtool({"plot-csv", file.string()}, out, err);
    return {status, out.str(), err.str()};
}

TEST(PlotCsvTest, EachRecordingKindAsCsv)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        std::string csv;
    };
    // An empty csv marks a file that must be refused. The others list the exact output: the first
    // column is headed "time" whatever the file calls it ("sec" in VALVE.SPV), and labels keep
    // their colon.
    const Case cases[] = {
        {"run.mpv",
         "MultiPlot, 2, 2 \n"
         " Force, kN:, 0, 0, 1, 2, 512, 255, 100.000000, 0.000000, 0 \n"
         "Flow:, 0, 1, 1, 2, 514, 255, 250.000000, 0.000000, 0, B \n"
         "0.100000,1.500000,2.500000\n0.200000,1.750000,2.250000\n",
         ""},
        {"XYPLOT.XYV",
         "XYPlot\nX:, 0, 0, 1, 2, 512, 255, 100.000000, 0.000000 \nY:, 0, 1, 1, 2, 514, 255, 9.0, 0.0 \n"
         "0.500000,1.000000,2.000000 \n",
         "time,X:,Y:\n0.500000,1.000000,2.000000\n"},
        {"VALVE.SPV", "sec,Valve:\n1.000000,-25.000000\n", "time,Valve:\n1.000000,-25.000000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvRun r = plotCsv(dir.write(c.name, c.content));
        if (c.csv.empty()) {
            // A label with a "," is not this format's: that line is refused.
            EXPECT_EQ(r.status, 1);
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.csv);
    }
    // The label holds quotes, so the header field is wrapped in quotes and each inner one doubled.
    // The blanks around the label are gone, and the whole numbers 3 and 4 come out with six
    // decimals.
    const CsvRun quoted =
        plotCsv(dir.write("Q.MPV", "MultiPlot, 1, 1 \n Say \"so\": , 0, 0, 1, 2, 512, 255, 1, 0, 0 \n3,4\n"));
    EXPECT_EQ(quoted.status, 0) << quoted.err;
    EXPECT_EQ(quoted.out, "time,\"Say \"\"so\"\":\"\n3.000000,4.000000\n");
}

TEST(PlotCsvTest, RefusedFilesSayWhy)
{
    TempDir dir;
    const auto bad = dir.write("BAD.MPV", "multiplot, 1, 0 \n");
    const CsvRun r = plotCsv(bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, bad.string() + " is not a valid MultiPlot file.\n");
    // A file that cannot be opened counts as a failed run, status 1; leaving the file argument out
    // is a usage error, status 2.
    EXPECT_EQ(plotCsv(dir / "MISSING.SPV").status, 1);
    std::ostringstream out, err;
    EXPECT_EQ(runKvxtool({"plot-csv"}, out, err), 2);
}

}  // namespace
}  // namespace kvx::test
