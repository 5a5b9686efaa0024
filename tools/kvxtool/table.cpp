// kvxtool table ID [--load FILE] [--no-verify]: lists the drawn table, or loads
// values into it and reads them back.
#include "tools/kvxtool/command_support.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "setup/read_back.h"
#include "setup/values.h"
#include "tables/table_transfer.h"
#include "tools/kvxtool/table_file.h"

namespace kvx::kvxtool {

namespace {

std::string tableLine(int index, double seconds, double value, int decimals)
{
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(), "%5d %10.3f %12.*f", index, seconds, decimals, value);
    return text.data();
}

}  // namespace

int tableCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    std::vector<std::string> words = command;
    // The flag is taken out of a copy of the words, so the counts below hold with or without it:
    // "table A --load f --no-verify" is down to four words here.
    const bool verify = !takeFlag(words, "--no-verify");
    const bool loading = words.size() == 4 && words[2] == "--load";
    if (words.size() != 2 && !loading)
        throw UsageError("kvxtool: table needs a station and optionally --load FILE (and --no-verify)");
    const char station = requireStation(words, 1);
    // The file is read before the controller is contacted, so a bad line is reported without any
    // traffic.
    const TableFile file = loading ? readTableFile(words[3]) : TableFile{};
    if (!file.error.empty()) {
        session.errors() << "kvxtool: " << file.error << '\n';
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    const std::vector<double>& values = file.values;
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    ControllerSession& s = session.session();
    const TableDef& t = s.table;
    const std::string name = "KVX " + std::string(1, station);
    if (!s.tablePresent || tablePointCount(t) == 0) {
        session.errors() << name << ": its setup defines no table.\n";
        return static_cast<int>(ExitStatus::Usage);
    }
    if (!tableConvertible(t)) {
        // A zero type letter is shown as '?', since a NUL character would go into the message
        // unseen.
        session.errors() << name << ": the table's entries are of type " << (t.typeLetter ? t.typeLetter : '?')
                         << "; only type I tables can be converted to values.\n";
        return static_cast<int>(ExitStatus::Usage);
    }
    const int n = tablePointCount(t);
    if (!loading) {
        // Read on its own, so that a failed block ends the command instead of a shorter list.
        std::vector<float> read(static_cast<std::size_t>(n));
        const TableValuesRead result = readTableValues(session.link(), s, session.host(), read);
        if (result.error != LinkError::None) {
            session.errors() << "Error reading controller.\n";
            return static_cast<int>(ExitStatus::LinkFailed);
        }
        // With a scans-per-point setting, timeSpan is multiplied by it: a span of 60 at 2 scans
        // gives 120 seconds, and over 100 points a step of 1.2, so point 10 is listed at 12.000.
        const double span = scansPerPointIndex(s) >= 0 ? double(t.timeSpan) * scansPerPoint(s) : double(t.timeSpan);
        const double step = span / n;
        // printf takes a negative precision as if none were given and prints six decimals; the
        // clamp rules that out and bounds the row's length.
        const int decimals = std::clamp(t.decimals, 0, 10);
        for (std::size_t i = 0; i < result.count; ++i)
            out << tableLine(static_cast<int>(i), double(i) * step, read[i], decimals) << '\n';
        return 0;
    }
    // Fewer values than points are accepted: 60 values for a table of 100 are reported below with
    // 40 end marks.
    if (values.size() > static_cast<std::size_t>(n)) {
        session.errors() << words[3] << " holds " << values.size() << " values; the table of " << name
                         << " holds " << n << ". Nothing was written.\n";
        return static_cast<int>(ExitStatus::Usage);
    }
    // The setup may give the limits in either order, so 100 and 0 still make the range 0 to 100.
    const double low = std::min(t.valueMin, t.valueMax);
    const double high = std::max(t.valueMin, t.valueMax);
    // All values are checked before the first one is sent, so a refused file leaves the
    // controller's table as it was.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] < low || values[i] > high) {
            session.errors() << words[3] << ": value " << i << " (" << values[i] << ") lies outside the table's range "
                             << low << " to " << high << ". Nothing was written.\n";
            return static_cast<int>(ExitStatus::Usage);
        }
    const std::vector<float> drawn(values.begin(), values.end());
    if (!loadTable(session.link(), s, session.host(), drawn).ok()) {
        session.errors() << "Load to controller failed.\n";
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    // With --no-verify this keeps its defaults and still goes to tableCheckLines at the end.
    ReadBackResult check;
    if (verify) {
        // The spans to read back are worked out from the same values that were loaded;
        // takeTableReadBack then needs the result of checkLoad, so the order matters.
        check = checkLoad(session.link(), s, session.host(), tableLoadSpans(s, drawn));
        takeTableReadBack(s, drawn, check);
        if (check.failed()) {
            session.errors() << "Load to controller failed.\n";
            return static_cast<int>(ExitStatus::LinkFailed);
        }
    }
    out << "Loaded " << drawn.size() << " values into the table of " << name << " (" << n - int(drawn.size())
        << " end marks).\n";
    // The count is printed before the outcome of the check, and the exit status is the one
    // reportLoadCheck gives.
    return reportLoadCheck(session, tableCheckLines(s, check));
}

}  // namespace kvx::kvxtool
