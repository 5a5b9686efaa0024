// kvxtool params ID: connects as the program does and lists every parameter.
#include "tools/kvxtool/command_support.h"

#include "link/identify.h"

namespace kvx::kvxtool {

namespace {

void printRows(std::ostream& out, const ControllerSession& s, int first, int count)
{
    for (int i = first; i < first + count && i < s.paramCount; ++i) {
        const ParamDescriptor& p = s.params[static_cast<std::size_t>(i)];
        if (p.kind == 'G') {
            out << '\n' << p.name.view() << '\n';
            continue;
        }
        std::string name = "  " + p.name.str();
        name.resize(42, ' ');
        out << name << valueText(s, i) << ' ' << p.units.view() << '\n';
    }
}

}  // namespace

int paramsCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 2);
    const char station = requireStation(command, 1);
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    const ControllerSession& s = session.session();
    out << identityText(s.device) << '\n';
    printRows(out, s, 0, s.mainSetCount);
    if (s.secondSetCount > 0) {
        out << "\nParameter2\n";
        printRows(out, s, s.firstSecondSetIndex, s.secondSetCount);
    }
    for (int f = 0; f < s.faultCount; ++f) {
        const FaultDef& fault = s.faults[static_cast<std::size_t>(f)];
        if (fault.groupLength == 0)
            continue;
        const auto bit = static_cast<std::size_t>(fault.index) % maxFaults;
        out << "\nFault " << fault.index << ": " << s.faults[bit].name.view() << '\n';
        for (int m = 0; m < fault.groupLength; ++m)
            printRows(out, s, fault.group[static_cast<std::size_t>(m)], 1);
    }
    return 0;
}

}  // namespace kvx::kvxtool
