// kvxtool plot-csv FILE: a plot recording as CSV on standard output.
#include "tools/kvxtool/command_support.h"

#include "plots/plot_files.h"

namespace kvx::kvxtool {

// A plot recording as CSV; a file the plots would refuse is refused with their message.
int plotCsvCommand(const Options&, const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1)
        throw UsageError("kvxtool: plot-csv needs one file");
    constexpr int refused = 1;
    const PlotFileRead read = readPlotFile(args[0], args[0]);
    if (!read) {
        err << read.message << '\n';
        return refused;
    }
    out << recordingCsv(*read.recording);
    return 0;
}

}  // namespace kvx::kvxtool
