// Commissioning a line: for each station of a plan in turn, identify it, find
// its setup as the connection check does, refuse it (writing nothing) when it
// is not the controller the plan and the file are for, load the file as Load
// All does, read it back as the Load check does (a station that holds other
// values is verify-failed and not stored) and store it when the plan says so,
// reading back once more after the store delay. Every station ends with one
// outcome; the runner
// goes on with the next unless told to stop at the first failure.
//
// The runner works on the link and the session it is given (kvxtool passes its
// own; the program passes a session of its own over the main window's port,
// so that the main session keeps its controller). It runs one station per
// call, so that a window can show each row and offer Cancel in between.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commission/commission_plan.h"
#include "link/session_identity.h"

namespace kvx {

class Host;
class Link;
struct ControllerSession;
struct HostSettings;

enum class StationResult {
    Ok,
    NoAnswer,
    WrongController,
    NoSetup,
    BadFile,
    LoadFailed,
    VerifyFailed,
    StoreFailed,
    NotRun,  // the run stopped (a failure with stop-on-error, or Cancel) before this station
};

// "ok", "no-answer", "wrong-controller", "no-setup", "bad-file",
// "load-failed", "verify-failed", "store-failed", "not-run".
std::string_view resultName(StationResult result);

struct StationReport {
    char station = 'A';
    StationResult result = StationResult::NotRun;
    std::string detail;
    std::optional<DeviceIdentity> found;   // who answered, once identified
    std::vector<std::string> differences;  // of a verify-failed station: "NAME: loaded X, read back Y"
    int written = 0;                       // values the load wrote
    bool stored = false;
    std::chrono::milliseconds took{0};
};

// Whether the run may have written to the station: its load was started,
// whatever came of it.
inline bool mayHaveWritten(const StationReport& report)
{
    return report.written > 0;
}

// What a runner talks through. `link` must address `session`'s identity;
// `host` gets no boxes (the runner keeps what would have been shown in the
// station's detail), only its events are pumped while the line waits.
struct CommissionLine {
    Link& link;
    ControllerSession& session;
    HostSettings& settings;
    Host& host;
};

class CommissionRunner {
public:
    // What a station is doing: its place in the plan (1-based), the plan's
    // length, the station and the step ("loading 120 parameters…").
    using StepReport = std::function<void(std::size_t position, std::size_t total, char station, std::string_view step)>;

    CommissionRunner(const CommissionPlan& plan, CommissionLine line, bool stopOnError, StepReport onStep = {});

    // Runs the next station and returns its report; the run is finished
    // when every station has its outcome.
    const StationReport& runNext();
    void runAll();
    bool finished() const { return next_ >= reports_.size(); }
    // Marks every station not run yet as not run, with `why`.
    void stop(std::string_view why);

    // One row per station of the plan, in its order; not-run until run.
    std::span<const StationReport> reports() const { return reports_; }
    bool allOk() const;

private:
    StationReport runStation(const PlanStation& planned);
    void step(char station, std::string_view text);

    const CommissionPlan& plan_;
    CommissionLine line_;
    bool stopOnError_;
    StepReport onStep_;
    std::vector<StationReport> reports_;
    std::size_t next_ = 0;
};

// What does not match between the station found and what the plan and the
// controller file expect: type, type letter, ES number, firmware version,
// each as "ES number 1531 found, the plan expects 1530". Empty when all match.
// `fileTypeLetter` and `fileEs` come from the file's header; the file's
// extension names its type when it is one of the controller file extensions.
std::vector<std::string> identityMismatches(const PlanStation& planned, char fileTypeLetter, std::uint16_t fileEs,
                                            const DeviceIdentity& found);

}  // namespace kvx
