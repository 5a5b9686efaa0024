/*
 * Reads a second set of parameter values, from a file or from another station, lines it up with
 * the controller's and the pending values, and copies chosen ones into the session. compareFile
 * and compareStation fill a local vector first and replace other_ only on success; then they call
 * readController and rebuild, in that order. rebuild makes rows_ and marked_ together, so a row
 * number fits both until the next rebuild. takeMarked changes the session's pending values,
 * finding each cell through the parameter index kept in the row.
 */
#include "editors/param_compare.h"

#include <algorithm>
#include <cstdio>

#include "editors/controller_file.h"
#include "editors/editor_commands.h"
#include "link/host.h"
#include "link/link.h"
#include "services/shell_services.h"
#include "setup/read_back.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr std::string_view compareCaption = "Compare";

// Strips spaces only; a tab stays. For "  12.5 " first is 2 and the last other character is at 5,
// so 5 - 2 + 1 = 4 characters are kept. A text of spaces alone gives an empty string.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The order of the tests decides: the station id wins over the other notes, and a heading is named
// as one before loadAllWrites is asked. compareRows leaves out of the comparison what gets either
// of these two notes.
CompareNote noteOf(const ControllerSession& s, int index)
{
    if (index == s.stationIdParam)
        return CompareNote::StationId;
    if (s.params[static_cast<std::size_t>(index)].kind == 'G')
        return CompareNote::Heading;
    return loadAllWrites(s, index) ? CompareNote::None : CompareNote::NotLoaded;
}

RawValue rawOf(const ControllerSession& s, int index, ValueCell cell)
{
    return valueToRaw(s, index, cell);  // a copy: the caller's cell stays as it is
}

}  // namespace

std::string compareNoteText(CompareNote note)
{
    switch (note) {
    case CompareNote::None: break;
    case CompareNote::NotLoaded: return "not written by Load All";
    case CompareNote::Heading: return "heading, not written by Load All";
    case CompareNote::StationId: return "station id, not compared";
    }
    return {};
}

std::vector<CompareRow> compareRows(const ControllerSession& s, std::span<const ValueCell> other,
                                    std::span<const ValueCell> controller, std::span<const ValueCell> pending)
{
    std::vector<CompareRow> rows;
    // A negative count gives no rows, and one above maxParams is cut to it.
    const int count = std::clamp<int>(s.paramCount, 0, static_cast<int>(maxParams));
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        CompareRow row;
        row.index = i;
        row.name = trimmed(s.params[at].name.str());
        row.note = noteOf(s, i);
        if (row.note != CompareNote::Heading) {
            // A source with fewer cells than there are parameters, such as the empty span for an
            // unread controller, gives an empty text instead of an index past its end.
            const auto text = [&](std::span<const ValueCell> values) {
                return at < values.size() ? trimmed(paramValueText(s, i, values[at])) : std::string();
            };
            row.other = text(other);
            row.controller = text(controller);
            row.pending = text(pending);
        }
        if (row.note == CompareNote::None || row.note == CompareNote::NotLoaded) {
            std::vector<RawValue> known;
            for (std::span<const ValueCell> values : {other, controller, pending})
                if (at < values.size())
                    known.push_back(rawOf(s, i, values[at]));
            // Each known value is held against the first. Raw values 5, 5 and 7 differ; 5 and 5
            // with the controller unknown do not. With no known value any_of visits nothing, so
            // known[0] is not touched and the row does not differ.
            row.differs = std::any_of(known.begin(), known.end(), [&](const RawValue& r) { return !(r == known[0]); });
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

ParamCompare::ParamCompare(ShellServices& shell) : shell_(shell) {}

bool ParamCompare::compareFile(const std::filesystem::path& path)
{
    ControllerSession& s = shell_.session();
    // The reader gets a copy of the pending values to work on, so s.pendingValues stays as it is
    // whatever the file holds.
    std::vector<ValueCell> values = s.pendingValues;
    // Reading a file also takes its table as the stored one; a compare must not.
    const std::vector<float> storedTable = s.tableValues;
    const std::int32_t storedCount = s.tableValueCount;
    bool read = false;
    {
        const PollingHold hold(s);
        read = readControllerFile(s, path, s.identity.typeLetter, values, shell_.host());
    }
    // Put back before the result is tested, so that a failed read leaves the session's table as it
    // was too.
    s.tableValues = storedTable;
    s.tableValueCount = storedCount;
    if (!read)
        return false;
    other_ = std::move(values);
    otherTitle_ = path.filename().string();
    readController();
    rebuild();
    return true;
}

std::vector<char> ParamCompare::otherStations() const
{
    std::vector<char> stations;
    for (char c : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        if (c != shell_.session().identity.stationId)
            stations.push_back(c);
    return stations;
}

bool ParamCompare::compareStation(char station)
{
    if (refuseOffline(shell_, compareCaption))
        return false;
    ControllerSession& s = shell_.session();
    Host& host = shell_.host();
    const std::string name = std::string("KVX ") + station;
    if (station == s.identity.stationId) {
        askWithoutPolling(shell_, name + " is the controller the editor shows; choose another station.",
                          compareCaption, Buttons::Ok, Icon::Warning);
        return false;
    }
    host.waitCursor(true);
    const StationSetup setup = identifyStation(shell_.link(), s, station);
    host.waitCursor(false);
    if (setup.error != LinkError::None) {
        host.beep();
        const PollingHold hold(s);
        showLinkError(host, station, setup.error);
        return false;
    }
    if (!setup.same) {
        askWithoutPolling(shell_,
                          name + " is a " + setupName(setup.record) + ": it has another setup than KVX " +
                              std::string(1, s.identity.stationId) + ".",
                          compareCaption, Buttons::Ok, Icon::Warning);
        return false;
    }
    // Read into a local vector: when the read fails, the earlier comparison stays whole, with its
    // title, rows and marks.
    std::vector<ValueCell> values(maxParams);
    host.waitCursor(true);
    const LinkError error = readParameters(shell_.link(), s, host, station, values);
    host.waitCursor(false);
    if (error != LinkError::None)
        return false;
    other_ = std::move(values);
    otherTitle_ = name;
    readController();
    rebuild();
    return true;
}

void ParamCompare::readController()
{
    ControllerSession& s = shell_.session();
    // Old cells and the old flag go first, so that being offline or a failed read cannot leave the
    // values of an earlier comparison in use.
    controller_.assign(maxParams, ValueCell{});
    controllerRead_ = false;
    if (!s.identity.online)
        return;
    Host& host = shell_.host();
    host.waitCursor(true);
    controllerRead_ = readParameters(shell_.link(), s, host, s.identity.stationId, controller_) == LinkError::None;
    host.waitCursor(false);
}

void ParamCompare::rebuild()
{
    const ControllerSession& s = shell_.session();
    // An unread controller is passed as an empty span. Its default cells would otherwise be
    // compared as if they were real values and make rows differ.
    const std::span<const ValueCell> controller =
        controllerRead_ ? std::span<const ValueCell>(controller_) : std::span<const ValueCell>();
    rows_ = compareRows(s, other_, controller, s.pendingValues);
    // Marks belong to the rows just replaced, so every row starts unmarked; the size must stay
    // that of rows_.
    marked_.assign(rows_.size(), false);
}

// Gives positions in rows_, which rows(), markable and setMarked take. They are not lines of the
// filtered table.
std::vector<int> ParamCompare::shownRows(bool onlyDifferences) const
{
    std::vector<int> shown;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!onlyDifferences || rows_[i].differs)
            shown.push_back(static_cast<int>(i));
    return shown;
}

int ParamCompare::differingRows() const
{
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const CompareRow& r) { return r.differs; }));
}

bool ParamCompare::markable(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return false;
    const CompareNote note = rows_[static_cast<std::size_t>(row)].note;
    return note == CompareNote::None || note == CompareNote::NotLoaded;
}

void ParamCompare::setMarked(int row, bool marked)
{
    if (markable(row))
        marked_[static_cast<std::size_t>(row)] = marked;
}

bool ParamCompare::marked(int row) const
{
    // Asking markable first also keeps a row number out of range from reaching marked_.
    return markable(row) && marked_[static_cast<std::size_t>(row)];
}

int ParamCompare::takeMarked()
{
    ControllerSession& s = shell_.session();
    int taken = 0;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (!marked(static_cast<int>(row)))
            continue;
        const auto at = static_cast<std::size_t>(rows_[row].index);
        // Rows exist only after a source was read, so other_ is filled by the time a row can be
        // marked.
        s.pendingValues[at] = other_[at];
        ++taken;
    }
    if (taken > 0)
        s.fileModified = true;
    // Shows the new pending values and clears the marks, also when nothing was taken. The
    // controller is not read again.
    rebuild();
    return taken;
}

}  // namespace kvx
