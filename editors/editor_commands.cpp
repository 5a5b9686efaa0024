/*
 * Moves values between the editors' pending cells, the controller and the controller's own memory,
 * and reports each step in a message box. A read makes the controller's values current and then
 * pending; a load writes values to the controller, optionally reads them back, and then offers to
 * store them. The caller's EditorFlags record how far its edits have got, and the closing question
 * is chosen from them. The session also carries the loads not yet stored and a count of
 * read-backs, by which a load sees whether a store has already checked its values.
 */
#include "editors/editor_commands.h"

#include <algorithm>

#include "link/controller_types.h"
#include "link/link_error.h"
#include "services/companion.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/read_back.h"
#include "setup/session.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr std::string_view notOnlineText = "NOT ONLINE";

bool online(ShellServices& shell)
{
    return shell.session().identity.online;
}

bool loadCheckOn(ShellServices& shell)
{
    return shell.settings().loadCheck;
}

// An empty `lines` function tests false and selects the parameter editor's form.
std::vector<std::string> checkLinesOf(ShellServices& shell, const CheckLines& lines, const ReadBackResult& check)
{
    return lines ? lines(check) : loadCheckLines(shell.session(), check);
}

}  // namespace

// Callers may pass their list untested, since an empty one shows no box.
void showLoadCheck(ShellServices& shell, const std::vector<std::string>& lines)
{
    if (!lines.empty())
        askWithoutPolling(shell, loadCheckText(lines), loadCheckCaption, Buttons::Ok, Icon::Warning);
}

Answer askWithoutPolling(ShellServices& shell, std::string_view text, std::string_view caption, Buttons buttons,
                         Icon icon, Modality modality)
{
    // Lasts until the answer is in, then ends on return. loadParams calls this while it has a hold
    // of its own, so holds on one session must nest.
    const PollingHold hold(shell.session());
    return shell.host().ask(text, caption, buttons, icon, modality);
}

// True means refused, so callers leave at once; the beep and box have already been given.
bool refuseOffline(ShellServices& shell, std::string_view caption)
{
    if (online(shell))
        return false;
    shell.host().beep();
    askWithoutPolling(shell, notOnlineText, caption, Buttons::Ok, Icon::Warning);
    return true;
}

ReadOutcome readControllerValues(ShellServices& shell, EditorFlags& flags)
{
    if (refuseOffline(shell, "Read"))
        return ReadOutcome::NotOnline;
    ControllerSession& s = shell.session();
    Host& host = shell.host();
    host.waitCursor(true);
    // Only the `parameters` part of the result decides success here.
    const bool ok = readAll(shell.link(), s, host).parameters;
    host.waitCursor(false);
    if (!ok) {
        askWithoutPolling(shell, "Error reading controller.", commsCaption, Buttons::Ok, Icon::Error, Modality::Task);
        return ReadOutcome::Failed;
    }
    flags.editedNotLoaded = false;
    // Overwrites the pending edits, so it must stay behind the failure return above.
    takeCurrentValues(s);
    recordShownController(s);
    askWithoutPolling(shell, "Read successful.", "Read successful", Buttons::Ok, Icon::Information);
    return ReadOutcome::Read;
}

LoadResult loadAllValues(ShellServices& shell, EditorFlags& flags, const std::function<void()>& saveToMemory,
                         const CheckLines& lines)
{
    // Starts as NotOnline, so the offline return below needs no assignment.
    LoadResult result;
    if (refuseOffline(shell, "Load"))
        return result;
    ControllerSession& s = shell.session();
    Host& host = shell.host();
    // Taken before the load, because loading can change the addressed station id.
    const char before = s.identity.stationId;
    const int stationParam = s.stationIdParam;
    bool stationDiffers = false;
    // The index is checked before it is used; when it lies outside 0 to paramCount - 1, no station
    // question is asked. With 'A' addressed and 'B' in byte 0 of the pending cell, the user must
    // agree first.
    if (stationParam >= 0 && stationParam < s.paramCount &&
        static_cast<char>(s.pendingValues[static_cast<std::size_t>(stationParam)].byte(0)) != before) {
        stationDiffers = true;
        if (askWithoutPolling(shell,
                              "The pending station id is different from the current station id.  Would you like to "
                              "continue with this load?",
                              "", Buttons::YesNo, Icon::Question) != Answer::Yes) {
            result.outcome = LoadOutcome::Declined;
            return result;
        }
    }
    host.waitCursor(true);
    bool ok = loadAll(shell.link(), s, host);
    ReadBackResult check;
    if (ok && loadCheckOn(shell)) {
        // Compares against the pending values, the ones just written. A failed read-back turns the
        // load into a failure, but differing values alone do not.
        check = checkLoad(shell.link(), s, host, loadAllSpans(s, s.pendingValues));
        ok = !check.failed();
    }
    host.waitCursor(false);
    if (!ok) {
        askWithoutPolling(shell, "Load to controller failed.", commsCaption, Buttons::Ok, Icon::Error, Modality::Task);
        // A station id written before the failure is already the one addressed.
        result.outcome = LoadOutcome::Failed;
        // Only the id now addressed counts here. `stationDiffers` says merely that a change was
        // intended, and the failure may have come before it was written.
        result.stationChanged = s.identity.stationId != before;
        if (result.stationChanged)
            shell.refreshTitle();
        return result;
    }
    flags.editedNotLoaded = false;
    flags.loadedNotSaved = true;
    result.outcome = LoadOutcome::Loaded;
    result.stationChanged = stationDiffers || s.identity.stationId != before;
    // Snapshot taken before any store. If the count has moved when `finish` runs, the result in
    // `check` is outdated and is not shown.
    const unsigned checks = s.unstoredLoads.readBacks;
    // Shared by both remaining exits, so the title and the check box are also handled when the
    // immediate store fails.
    const auto finish = [&] {
        if (result.stationChanged)
            shell.refreshTitle();
        // A store on Yes has read the same values back again and said what it found.
        if (s.unstoredLoads.readBacks == checks)
            showLoadCheck(shell, checkLinesOf(shell, lines, check));
    };
    std::string_view question = "Load successful. Would you like to save to memory?";
    if (s.identity.typeCode == typeCodeBir) {
        // This type stores before the question is asked. On failure the outcome remains Loaded and
        // loaded-not-saved stays set, because the values did reach the controller.
        if (saveInController(shell.link(), s, host, 0) != LinkError::None) {
            askWithoutPolling(shell, "Save to memory failed.", commsCaption, Buttons::Ok, Icon::Error, Modality::Task);
            finish();
            return result;
        }
        question = "Load successful. Would you like to save to flash?";
    }
    // The question is asked even without a `saveToMemory` function; a Yes then does nothing.
    if (askWithoutPolling(shell, question, "save to memory?", Buttons::YesNo, Icon::Question) == Answer::Yes &&
        saveToMemory)
        saveToMemory();
    finish();
    return result;
}

// Each index must be valid in both `values` and the session's current values. With indices 4, 7
// and 9 and a failure at 7, the result is 1, cell 4 is already current, 9 is not tried and the
// flags are unchanged.
std::size_t loadParams(ShellServices& shell, EditorFlags& flags, const std::vector<int>& indices,
                       std::vector<ValueCell>& values, const std::function<void()>& saveToMemory,
                       const CheckLines& lines)
{
    ControllerSession& s = shell.session();
    std::size_t written = 0;
    ReadBackResult check;
    {
        // One hold spans all writes and the read-back, so no poll comes between them. The block
        // ends it before the question.
        const PollingHold hold(s);
        std::vector<WrittenSpan> spans;
        for (int index : indices) {
            const auto at = static_cast<std::size_t>(index);
            if (writeParam(shell.link(), s, shell.host(), index, values[at]) != LinkError::None) {
                askWithoutPolling(shell, "Load to controller failed.", commsCaption, Buttons::Ok, Icon::Error);
                return written;
            }
            // Updated after each write rather than at the end, so the current values match what
            // was accepted even if a later write fails.
            s.currentValues[at] = values[at];
            spans.push_back(parameterSpan(s, index, values[at]));
            ++written;
        }
        if (loadCheckOn(shell)) {
            check = checkLoad(shell.link(), s, shell.host(), spans);
            if (check.failed()) {
                askWithoutPolling(shell, "Load to controller failed.", commsCaption, Buttons::Ok, Icon::Error);
                return 0;
            }
        }
    }
    flags.editedNotLoaded = false;
    flags.loadedNotSaved = true;
    const unsigned checks = s.unstoredLoads.readBacks;
    if (askWithoutPolling(shell, "Load successful. Would you like to save to memory?", "save to memory?",
                          Buttons::YesNo, Icon::Question) == Answer::Yes)
        saveToMemory();
    if (s.unstoredLoads.readBacks == checks)
        showLoadCheck(shell, checkLinesOf(shell, lines, check));
    return written;
}

// The beep sounds online and offline alike, so refuseOffline, which beeps itself, is not used
// here.
bool saveValuesInController(ShellServices& shell, EditorFlags& flags, std::string_view offlineCaption,
                            const CheckLines& lines)
{
    Host& host = shell.host();
    host.beep();
    if (!online(shell)) {
        if (!offlineCaption.empty())
            askWithoutPolling(shell, notOnlineText, offlineCaption, Buttons::Ok, Icon::Warning);
        return false;
    }
    if (saveInController(shell.link(), shell.session(), host, -1) != LinkError::None) {
        askWithoutPolling(shell, "Save to memory failed.", commsCaption, Buttons::Ok, Icon::Error, Modality::Task);
        return false;
    }
    // The configured delay has to pass before the read-back below asks the controller for the
    // values.
    dllDelay(host, shell.settings().storeDelayMs);
    ReadBackResult check;
    if (loadCheckOn(shell)) {
        check = checkStore(shell.link(), shell.session(), host);
        if (check.failed()) {
            askWithoutPolling(shell, "Save to memory failed.", commsCaption, Buttons::Ok, Icon::Error, Modality::Task);
            return false;
        }
    }
    askWithoutPolling(shell, "Load to memory successful.", "Load Successful", Buttons::Ok, Icon::Information);
    // Cleared only after the store and any read-back succeeded; until then the closing question
    // can still offer to save.
    flags.loadedNotSaved = false;
    // Differing values are listed, but the store still counts as done and the result is true.
    showLoadCheck(shell, checkLinesOf(shell, lines, check));
    return true;
}

bool runClosingQuestion(ShellServices& shell, const EditorFlags& flags, bool mayLoad, bool maySave,
                        const std::function<void()>& loadAll, const std::function<void()>& saveToMemory,
                        bool cancellable)
{
    if (!online(shell))
        return true;
    // Loading takes precedence: with both flags set and loading available, only the load question
    // is asked. If loading is unavailable, the save question can still appear.
    const bool load = flags.editedNotLoaded && mayLoad;
    if (!load && !(flags.loadedNotSaved && maySave))
        return true;
    const Answer answer = askWithoutPolling(
        shell,
        load ? "Would you like to load the parameter changes to the controller before exiting?"
             : "Would you like to save your changes to memory before exiting?",
        "load changes", cancellable ? Buttons::YesNoCancel : Buttons::YesNo, Icon::Question);
    if (answer == Answer::Cancel)
        return false;
    if (answer == Answer::Yes)
        load ? loadAll() : saveToMemory();
    return true;
}

void stampStationId(ControllerSession& session)
{
    if (session.stationIdParam < 0 || session.stationIdParam >= static_cast<int>(maxParams))
        return;
    const auto at = static_cast<std::size_t>(session.stationIdParam);
    // Stamping both cells keeps the id from looking like an edit. If 'A' stayed pending while 'B'
    // is addressed, loadAllValues would ask about a changed station id.
    for (ValueCell* cell : {&session.pendingValues[at], &session.currentValues[at]}) {
        cell->setByte(0, static_cast<std::uint8_t>(session.identity.stationId));
        cell->setByte(1, 0);
    }
}

void recordShownController(ControllerSession& session)
{
    // The identity word is kept so that followController can detect a different type next time.
    session.shownController = ControllerSession::ShownController{session.identity.stationId, session.identityWord()};
}

void followController(ShellServices& shell)
{
    ControllerSession& s = shell.session();
    Host& host = shell.host();
    if (online(shell)) {
        host.waitCursor(true);
        readAll(shell.link(), s, host);
        host.waitCursor(false);
    } else {
        clearCurrentValues(s);
    }
    // Pending values are replaced only when nothing was shown before or the identity word differs,
    // so edits survive reopening an editor on the same type.
    if (!s.shownController || s.shownController->identityWord != s.identityWord())
        takeCurrentValues(s);
    // Must follow takeCurrentValues, which would overwrite the stamped pending cell. Recording
    // comes last, since the test above needs the earlier controller.
    stampStationId(s);
    recordShownController(s);
}

void followWrittenStations(ShellServices& shell, std::string_view written)
{
    ControllerSession& s = shell.session();
    // Each character of `written` is one station id. This runs before the online test, so outdated
    // spans are dropped offline too.
    if (written.find(s.unstoredLoads.station) != std::string_view::npos)
        s.unstoredLoads.spans.clear();
    // With "AC" written, an addressed 'C' is read again and an addressed 'B' is left alone.
    if (!online(shell) || written.find(s.identity.stationId) == std::string_view::npos)
        return;
    Host& host = shell.host();
    host.waitCursor(true);
    const bool ok = readAll(shell.link(), s, host).parameters;
    host.waitCursor(false);
    if (!ok)
        askWithoutPolling(shell, "Error reading controller.", commsCaption, Buttons::Ok, Icon::Error, Modality::Task);
}

}  // namespace kvx
