/*
 * Takes the stations of a plan one at a time through identifying, checking, loading, reading back
 * and storing, and keeps one report for each. runNext claims the next report, runs the station,
 * times it and, when told to, ends the run at a failure. Within a station the order matters: the
 * checks against plan and file come before anything is loaded, and the first read-back comes
 * before the store. Boxes the steps would show are gathered by a host made for that station and
 * supply the detail of a failure. The stations share one link and one session, so they run
 * strictly one after another.
 */
#include "commission/commission_runner.h"

#include <algorithm>
#include <cstdint>

#include "editors/controller_file.h"
#include "link/controller_types.h"
#include "link/host.h"
#include "link/identify.h"
#include "link/link.h"
#include "services/companion.h"
#include "services/configuration.h"
#include "setup/connection.h"
#include "setup/read_back.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "setup/values.h"

namespace kvx {

namespace {

// Boxes with this caption are counted as link errors, which is how a failed connection check is
// told apart as no-answer or no-setup.
constexpr std::string_view linkErrorCaption = "KVX COMMUNICATIONS";

// The host a station's steps run with: every box becomes a line of the
// station's detail and gets the cautious answer (No, Cancel), so that nothing
// is asked of anyone while the line runs; events still reach the real host.
class StationHost final : public Host {
public:
    explicit StationHost(Host& outer) : outer_(outer) {}

    Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon, Modality) override
    {
        std::string line(text);
        std::replace(line.begin(), line.end(), '\n', ' ');
        said_.push_back(std::move(line));
        linkErrors_ += caption == linkErrorCaption;
        switch (buttons) {
        case Buttons::Ok: return Answer::Ok;
        case Buttons::YesNo: return Answer::No;
        default: return Answer::Cancel;
        }
    }
    void beep() override {}
    void waitCursor(bool on) override { outer_.waitCursor(on); }
    void processEvents() override { outer_.processEvents(); }
    std::optional<std::string> chooseOpenFile(std::string_view, std::string_view, std::string_view) override
    {
        return std::nullopt;
    }

    bool sawLinkError() const { return linkErrors_ > 0; }
    // What was said since the last call, in one line.
    std::string takeSaid()
    {
        std::string all;
        for (const std::string& line : said_)
            all += (all.empty() ? "" : "; ") + line;
        // Emptying the list keeps a note of one step out of the detail of a later one; the count
        // of link errors stays.
        said_.clear();
        return all;
    }

private:
    Host& outer_;
    std::vector<std::string> said_;
    int linkErrors_ = 0;
};

// The type a controller file's extension names; nothing for another extension.
std::optional<std::string> typeOfExtension(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    // The extension includes its dot, so four characters mean three letters: ".sej" becomes ".SEJ"
    // and is compared as "SEJ".
    if (extension.size() != 4)
        return std::nullopt;
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::toupper(c); });
    for (std::uint8_t code = 1; code < typeCodeCount; ++code)
        if (controllerFileExtension(code) == extension.substr(1) && extension.substr(1) != "KVX")
            return extension.substr(1);
    return std::nullopt;
}

// 107 gives "v1.07": 107 % 100 is "7", a single digit, so a zero goes before it.
std::string versionText(std::int32_t number)
{
    std::string fraction = std::to_string(number % 100);
    return "v" + std::to_string(number / 100) + "." + (fraction.size() < 2 ? "0" : "") + fraction;
}

// The count comes from the session's parameter table, not from the load, so it is known before the
// load starts. Parameters of kind 'G' are left out, and so is the one at index 3 for the three
// types named here.
int valuesWritten(const ControllerSession& s)
{
    int count = 0;
    for (int i = 0; i < s.paramCount; ++i)
        count += s.params[static_cast<std::size_t>(i)].kind != 'G' &&
                 !(i == 3 && (s.identity.typeCode == typeCodeSek || s.identity.typeCode == typeCodeSej ||
                              s.identity.typeCode == typeCodeSzz));
    return count;
}

std::string countText(int count, std::string_view what)
{
    return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

}  // namespace

std::string_view resultName(StationResult result)
{
    switch (result) {
    case StationResult::Ok: return "ok";
    case StationResult::NoAnswer: return "no-answer";
    case StationResult::WrongController: return "wrong-controller";
    case StationResult::NoSetup: return "no-setup";
    case StationResult::BadFile: return "bad-file";
    case StationResult::LoadFailed: return "load-failed";
    case StationResult::VerifyFailed: return "verify-failed";
    case StationResult::StoreFailed: return "store-failed";
    case StationResult::NotRun: return "not-run";
    }
    return "not-run";
}

std::vector<std::string> identityMismatches(const PlanStation& planned, char fileTypeLetter, std::uint16_t fileEs,
                                            const DeviceIdentity& found)
{
    std::vector<std::string> wrong;
    const std::string type = typeName(found.typeCode);
    // The '?' is for the messages only; the comparisons below use the letter as found.
    const std::string letter(1, found.typeLetter == '\0' ? '?' : found.typeLetter);
    if (planned.typeName && *planned.typeName != type)
        wrong.push_back("type " + type + " found, the plan expects " + *planned.typeName);
    if (const auto fileType = typeOfExtension(planned.path); fileType && *fileType != type)
        wrong.push_back("type " + type + " found, the file is for " + *fileType);
    if (planned.typeLetter && *planned.typeLetter != found.typeLetter)
        wrong.push_back("type letter " + letter + " found, the plan expects " + *planned.typeLetter);
    if (fileTypeLetter != found.typeLetter)
        wrong.push_back("type letter " + letter + " found, the file is for " + fileTypeLetter);
    if (planned.esNumber && *planned.esNumber != found.esNumber)
        wrong.push_back("ES number " + std::to_string(found.esNumber) + " found, the plan expects " +
                        std::to_string(*planned.esNumber));
    if (fileEs != found.esNumber)
        wrong.push_back("ES number " + std::to_string(found.esNumber) + " found, the file is for " +
                        std::to_string(fileEs));
    if (planned.version) {
        const std::int32_t have = versionNumber(found.version);
        // A plan version from which no number can be read is not compared. Both sides are compared
        // as numbers, so "1.07" and "v1.07" are the same expectation.
        if (const auto want = planVersionNumber(*planned.version); want && *want != have)
            wrong.push_back("firmware " + versionText(have) + " found, the plan expects " + versionText(*want));
    }
    return wrong;
}

CommissionRunner::CommissionRunner(const CommissionPlan& plan, CommissionLine line, bool stopOnError,
                                   StepReport onStep)
    : plan_(plan), line_(line), stopOnError_(stopOnError), onStep_(std::move(onStep))
{
    // Every station gets its row at once, as not run. The list does not grow after this, so the
    // reference runNext returns stays valid as long as the runner does. The plan is held by
    // reference and must outlive the runner.
    for (const PlanStation& planned : plan_.stations)
        reports_.push_back({planned.station, StationResult::NotRun, {}, {}, {}, 0, false, {}});
}

const StationReport& CommissionRunner::runNext()
{
    // Moving next_ first makes this station count as taken, so that stop() below marks only the
    // ones after it. The caller must have made sure that the run is not finished.
    const std::size_t at = next_++;
    const auto started = std::chrono::steady_clock::now();
    reports_[at] = runStation(plan_.stations[at]);
    reports_[at].took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (stopOnError_ && reports_[at].result != StationResult::Ok)
        stop(std::string("stopped after station ") + reports_[at].station + " failed");
    return reports_[at];
}

void CommissionRunner::runAll()
{
    while (!finished())
        runNext();
}

void CommissionRunner::stop(std::string_view why)
{
    // Only the detail is set, as the result is still NotRun from the constructor. Moving next_ to
    // the end is what makes finished() true.
    for (; next_ < reports_.size(); ++next_)
        reports_[next_].detail = why;
}

bool CommissionRunner::allOk() const
{
    // A station not run counts against this; a plan without stations gives true.
    return std::all_of(reports_.begin(), reports_.end(),
                       [](const StationReport& r) { return r.result == StationResult::Ok; });
}

// The position handed on counts from 0: while the first station runs, next_ is already 1.
void CommissionRunner::step(char station, std::string_view text)
{
    // Called while the station runs: it is the one before next_.
    if (onStep_)
        onStep_(next_ - 1, reports_.size(), station, text);
}

StationReport CommissionRunner::runStation(const PlanStation& planned)
{
    StationReport report{planned.station, StationResult::Ok, {}, {}, {}, 0, false, {}};
    // Fills the report in place and also returns a copy, so a step can leave with it directly;
    // verified below ignores the copy and lets its caller return the report.
    const auto fail = [&](StationResult result, std::string detail) {
        report.result = result;
        report.detail = std::move(detail);
        return report;
    };
    StationHost host(line_.host);
    ControllerSession& s = line_.session;
    const char id = planned.station;

    step(id, "identifying…");
    DeviceIdentity found;
    // An unknown type means that something did answer, so it is not a no-answer.
    if (const LinkError error = identifyController(line_.link, id, found); error == LinkError::UnknownType)
        return fail(StationResult::WrongController, "the controller names a type this program does not know");
    else if (error != LinkError::None)
        return fail(StationResult::NoAnswer, linkErrorMessage(id, error));
    report.found = found;
    const auto header = readControllerFileHeader(planned.path);
    if (!header)
        return fail(StationResult::BadFile, planned.file + " does not start with a controller file header");
    if (const auto wrong = identityMismatches(planned, header->typeLetter, header->esNumber, found); !wrong.empty()) {
        std::string detail;
        for (const std::string& line : wrong)
            detail += (detail.empty() ? "" : "; ") + line;
        return fail(StationResult::WrongController, detail);
    }

    DeviceIdentity record;
    if (!checkConnection(line_.link, s, line_.settings.names, line_.settings.workingDirectory, host, id, record)) {
        if (host.sawLinkError())
            return fail(StationResult::NoAnswer, host.takeSaid());
        std::string said = host.takeSaid();
        const std::string name = setupFileName(s);
        std::error_code code;
        const std::filesystem::path folder = line_.settings.workingDirectory;
        // The plain message replaces the host's text only when neither file is there: the name
        // itself, or the name with its last three characters changed to "set".
        if (!std::filesystem::exists(folder / name, code) &&
            !std::filesystem::exists(folder / (name.substr(0, name.size() - 3) + "set"), code))
            said = "no setup file " + name + " (or .set) in " + folder.string();
        return fail(StationResult::NoSetup, said);
    }
    report.found = record;
    // The session takes the controller's present values before the file is opened into it. No load
    // has started until the file is open, so a failure up to there leaves written at 0 and
    // mayHaveWritten false.
    if (!readAll(line_.link, s, host))
        return fail(StationResult::LoadFailed, "reading the values before the load: " + host.takeSaid());
    takeCurrentValues(s);
    if (!openControllerFile(s, planned.path, host))
        return fail(StationResult::BadFile, host.takeSaid());
    // Notes from an opening that succeeded would otherwise turn up in the detail of a failed load.
    host.takeSaid();

    // Set before the load starts, so that a load that breaks off halfway still counts as one that
    // may have changed the controller.
    report.written = valuesWritten(s);
    step(id, "loading " + countText(report.written, "parameter") + "…");
    if (!loadAll(line_.link, s, host))
        return fail(StationResult::LoadFailed, host.takeSaid());
    // The load's own notes (the valve code reminder) are no part of what may
    // fail after it: a read-back or store failure names that failure alone.
    host.takeSaid();
    // The Load check: what did not take is named, and not stored.
    const bool verify = line_.settings.loadCheck;
    // Serves both read-backs; linkFailure says which step a broken read-back counts against,
    // load-failed after the load and store-failed after the store. False means that the report is
    // already filled in.
    const auto verified = [&](const ReadBackResult& check, StationResult linkFailure, std::string_view when) {
        if (check.failed()) {
            fail(linkFailure, "reading back" + std::string(when) + ": " + host.takeSaid());
            return false;
        }
        report.differences = valueCheckLines(s, check);
        if (report.differences.empty())
            return true;
        std::string named;
        for (const std::string& line : report.differences)
            named += (named.empty() ? "" : "; ") + line;
        fail(StationResult::VerifyFailed, countText(static_cast<int>(report.differences.size()), "value") +
                                              " read back otherwise" + std::string(when) + ": " + named);
        return false;
    };
    if (verify) {
        if (!verified(checkLoad(line_.link, s, host, loadAllSpans(s, s.pendingValues)), StationResult::LoadFailed,
                      ""))
            return report;
    }
    if (planned.store) {
        step(id, "storing…");
        if (saveInController(line_.link, s, host, -1) != LinkError::None)
            return fail(StationResult::StoreFailed, host.takeSaid());
        // The store delay has to pass before the values are read back. The stored mark is set
        // ahead of that check, so a station whose second read-back differs is still reported as
        // stored.
        dllDelay(host, line_.settings.storeDelayMs);
        report.stored = true;
        if (verify && !verified(checkStore(line_.link, s, host), StationResult::StoreFailed, " after the store"))
            return report;
    }
    report.detail = countText(report.written, "value") + " loaded" + (report.stored ? " and stored" : "");
    return report;
}

}  // namespace kvx
