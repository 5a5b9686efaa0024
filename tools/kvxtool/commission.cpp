// kvxtool commission PLAN [--report FILE] [--stop-on-error] [--json]: gives
// every station of a plan its controller file, checked and read back.
#include "tools/kvxtool/command_support.h"

#include <unistd.h>

#include <iostream>

#include "commission/commission_plan.h"
#include "commission/commission_report.h"
#include "commission/commission_runner.h"
#include "setup/text_file.h"
#include "tools/kvxtool/json_output.h"
#include "tools/kvxtool/progress_line.h"

namespace kvx::kvxtool {

namespace {

// An empty `report` means no report was asked for, and the command then skips both the early check
// of the place and the writing at the end.
struct CommissionArgs {
    std::filesystem::path plan;
    std::optional<std::filesystem::path> report;
    bool stopOnError = false;
    bool json = false;
};

// Options and the plan may stand in any order. Words that are no option are gathered in `plans`
// and counted after the loop, so a second plan is refused instead of replacing the first.
CommissionArgs commissionArgs(const std::vector<std::string>& command)
{
    CommissionArgs args;
    std::vector<std::string> plans;
    // Starts at 1 because word 0 is the command's name. A --report that is the last word has no
    // file after it, so it falls through to the "--" branch and ends as a usage error.
    for (std::size_t i = 1; i < command.size(); ++i) {
        if (command[i] == "--json")
            args.json = true;
        else if (command[i] == "--stop-on-error")
            args.stopOnError = true;
        else if (command[i] == "--report" && i + 1 < command.size())
            args.report = command[++i];
        else if (command[i].starts_with("--"))
            throw UsageError("kvxtool: commission takes --report FILE, --stop-on-error and --json, not " + command[i]);
        else
            plans.push_back(command[i]);
    }
    if (plans.size() != 1)
        throw UsageError("kvxtool: commission needs one plan file");
    args.plan = plans.front();
    return args;
}

// A station without an identity gets null there, and one that was not run gets null seconds, so a
// reader can tell "not run" from "took no time". A `took` count of 1500 prints as 1.5.
Json reportJson(const CommissionPlan& plan, std::span<const StationReport> reports)
{
    Json stations = Json::array();
    int ok = 0;
    for (const StationReport& r : reports) {
        // The comparison adds 1 for an Ok station and 0 for another result.
        ok += r.result == StationResult::Ok;
        stations.push_back({
            {"station", std::string(1, r.station)},
            {"result", std::string(resultName(r.result))},
            {"detail", r.detail},
            {"identity", r.found ? identityJson(*r.found) : Json()},
            {"differences", r.differences},
            {"written", r.written},
            {"stored", r.stored},
            {"seconds", r.result == StationResult::NotRun ? Json() : Json(r.took.count() / 1000.0)},
        });
    }
    // `total` counts the stations that were not run too, so `ok` equals it only when each report
    // is Ok.
    return {{"plan", plan.file.string()}, {"stations", stations}, {"ok", ok},
            {"total", reports.size()}};
}

}  // namespace

// The order matters: arguments, plan and report place are checked before the port is required, so
// a mistake in them ends the command with no station touched.
int commissionCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    const CommissionArgs args = commissionArgs(command);
    const PlanRead read = readPlan(args.plan);
    if (!read.plan) {
        session.errors() << "kvxtool: " << read.error << '\n';
        return static_cast<int>(ExitStatus::Usage);
    }
    // The report is written at the end: a place it cannot go is found out
    // before the first station gets anything.
    if (std::string error; args.report && !canReplaceFile(*args.report, &error)) {
        session.errors() << "kvxtool: the report cannot be written: " << error << '\n';
        return static_cast<int>(ExitStatus::Usage);
    }
    requirePort(session);
    // The second argument is true only when the session's error stream is std::cerr itself and
    // standard error is a terminal. Output sent to a file or to another stream gives false.
    ProgressLine progress(session.errors(), &session.errors() == &std::cerr && isatty(STDERR_FILENO));
    // The callback holds a reference to `progress`, which must therefore be declared before the
    // runner and outlive it.
    CommissionRunner runner(*read.plan,
                            {session.link(), session.session(), session.settings(), session.host()},
                            args.stopOnError,
                            [&progress](std::size_t position, std::size_t total, char station, std::string_view step) {
                                progress.show(position, total, station, step);
                            });
    runner.runAll();
    // Ends the progress display before the results or a later error message are printed.
    progress.finish();
    if (args.json)
        printJson(out, reportJson(*read.plan, runner.reports()));
    else
        out << summaryTable(runner.reports());
    // The results are already on `out` by now, so a report that fails here loses only the file.
    // The exit status is still a failure, even when all stations are Ok.
    if (std::string error; args.report && !writeReport(*args.report, runner.reports(), error)) {
        session.errors() << "kvxtool: the report cannot be written: " << error << '\n';
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    return runner.allOk() ? 0 : static_cast<int>(ExitStatus::LinkFailed);
}

}  // namespace kvx::kvxtool
