// kvxtool params ID [--json]: connects as the program does and lists every parameter.
#include "tools/kvxtool/command_support.h"

#include "link/identify.h"
#include "setup/setup_fields.h"
#include "tools/kvxtool/json_output.h"

namespace kvx::kvxtool {

using setupread::trimmed;

namespace {

// What the text and the JSON list: runs of table indices under a heading.
template <typename Row>
void forRows(const ControllerSession& s, int first, int count, Row&& row)
{
    // A run that reaches past the table is cut at paramCount, so a fault group naming an index
    // beyond the table yields no row. The callback gets the table index, not the offset within the
    // run.
    for (int i = first; i < first + count && i < s.paramCount; ++i)
        row(i, s.params[static_cast<std::size_t>(i)]);
}

void printRows(std::ostream& out, const ControllerSession& s, int first, int count)
{
    forRows(s, first, count, [&](int i, const ParamDescriptor& p) {
        // A row of kind 'G' is a heading within the table: it has a name but no value or units to
        // show.
        if (p.kind == 'G') {
            out << '\n' << p.name.view() << '\n';
            return;
        }
        // Pads the name so that the values line up in column 42. resize also cuts: after the two
        // leading blanks, 40 characters of a longer name remain.
        std::string name = "  " + p.name.str();
        name.resize(42, ' ');
        out << name << valueText(s, i) << ' ' << p.units.view() << '\n';
    });
}

Json jsonRows(const ControllerSession& s, int first, int count)
{
    Json rows = Json::array();
    forRows(s, first, count, [&](int i, const ParamDescriptor& p) {
        if (p.kind == 'G') {
            rows.push_back({{"index", i}, {"heading", std::string(trimmed(p.name.view()))}});
            return;
        }
        // "value" is the number made from the cell, and "text" is what the plain listing shows for
        // it, without its padding.
        rows.push_back({{"index", i},
                        {"name", std::string(trimmed(p.name.view()))},
                        {"units", std::string(trimmed(p.units.view()))},
                        {"value", cellNumber(s, i, s.currentValues[static_cast<std::size_t>(i)])},
                        {"text", std::string(trimmed(valueText(s, i)))}});
    });
    return rows;
}

// The fault groups: each named fault with the parameters that belong to it.
template <typename Group>
void forFaultGroups(const ControllerSession& s, Group&& group)
{
    for (int f = 0; f < s.faultCount; ++f) {
        const FaultDef& fault = s.faults[static_cast<std::size_t>(f)];
        // Table entries without parameters of their own are left out of both listings.
        if (fault.groupLength == 0)
            continue;
        // The name comes from the entry at the fault's index modulo maxFaults, while the group
        // comes from the fault itself. An index of maxFaults + 3 is thus listed under the name of
        // entry 3.
        const auto bit = static_cast<std::size_t>(fault.index) % maxFaults;
        group(fault, s.faults[bit].name.view());
    }
}

Json paramsJson(const ControllerSession& s)
{
    Json faults = Json::array();
    forFaultGroups(s, [&](const FaultDef& fault, std::string_view name) {
        Json rows = Json::array();
        // Group members need not be neighbours in the table, so each is fetched as a run of one.
        // jsonRows gives an array of at most one row, which the inner loop flattens into the
        // fault's list.
        for (int m = 0; m < fault.groupLength; ++m)
            for (auto& row : jsonRows(s, fault.group[static_cast<std::size_t>(m)], 1))
                rows.push_back(std::move(row));
        faults.push_back({{"index", fault.index}, {"name", std::string(trimmed(name))}, {"parameters", rows}});
    });
    // "parameter2" is present even without a second set, as an empty array, so a reader of the
    // JSON can rely on the key.
    return {{"identity", identityJson(s.device)},
            {"parameters", jsonRows(s, 0, s.mainSetCount)},
            {"parameter2", s.secondSetCount > 0 ? jsonRows(s, s.firstSecondSetIndex, s.secondSetCount)
                                                : Json::array()},
            {"faults", faults}};
}

}  // namespace

int paramsCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    std::vector<std::string> words = command;
    // The flag is taken out first, so the count below covers just the command word and the
    // station.
    const bool json = takeJsonFlag(words);
    requireCount(words, 2);
    const char station = requireStation(words, 1);
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    const ControllerSession& s = session.session();
    if (json) {
        printJson(out, paramsJson(s));
        return 0;
    }
    out << identityText(s.device) << '\n';
    printRows(out, s, 0, s.mainSetCount);
    if (s.secondSetCount > 0) {
        out << "\nParameter2\n";
        printRows(out, s, s.firstSecondSetIndex, s.secondSetCount);
    }
    forFaultGroups(s, [&](const FaultDef& fault, std::string_view name) {
        out << "\nFault " << fault.index << ": " << name << '\n';
        for (int m = 0; m < fault.groupLength; ++m)
            printRows(out, s, fault.group[static_cast<std::size_t>(m)], 1);
    });
    return 0;
}

}  // namespace kvx::kvxtool
