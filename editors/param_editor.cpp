/*
 * Keeps the state of a parameter table: its rows, the current row, the text being edited and the
 * flags for values not yet loaded or saved. Typed text lives in editText_ until commitRow turns it
 * into a pending cell; focusText_ holds the text as last shown and so tells whether the user
 * changed it. Actions that use the pending values therefore commit first, and refreshTexts
 * afterwards draws the text from the cell again. Loading and stepping go on from there to the
 * controller, and with the Load check on they read the value back and list what differs.
 */
#include "editors/param_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "access/access_rules.h"
#include "editors/param_values.h"
#include "link/host.h"
#include "link/link_error.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/read_back.h"
#include "setup/session.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr std::size_t editCapacity = 15;
// Only this many characters decide on red: "1234567.891" and "1234567.892" agree in their first
// ten and are not red.
constexpr std::size_t redCompareLength = 10;

// Makes a limit look like the values of its parameter. A negative precision means whole numbers,
// so 12.7 becomes 12; an integer cell drops the fraction whatever the precision, and trunc goes
// toward zero, so -0.5 becomes 0.
ValueCell limitCell(const ParamDescriptor& d, float limit, bool floatCell)
{
    const float shown = d.precision < 0 ? std::trunc(limit) : limit;
    return floatCell ? ValueCell::fromFloat(shown) : ValueCell::fromInt(static_cast<std::int64_t>(std::trunc(limit)));
}

}  // namespace

// Any set number but 2 means the main set. The rows must be known before stepRow can look for the
// first one that is not a heading.
ParamEditor::ParamEditor(ShellServices& shell, int set) : shell_(shell), set_(set == 2 ? 2 : 1)
{
    rows_ = rowsOf(session(), set_);
    current_ = stepRow(-1, +1);
    refreshFromSession();
}

// Gives the parameter indexes of a set as a half-open range. For the main set mainSetCount is the
// end and not a length: a first index of 2 and a count of 40 give 2 to 39, which is 38 rows. The
// second set starts at 40 with a count of 10 and ends before 50, or earlier where the limit cuts
// it. An end at or below the start gives no rows.
std::vector<int> ParamEditor::rowsOf(const ControllerSession& session, int set)
{
    const int limit = std::min<int>(session.paramCount, static_cast<int>(maxParams));
    int first = 0;
    int end = 0;
    if (set == 2) {
        first = session.firstSecondSetIndex;
        end = first + session.secondSetCount;
    } else {
        first = session.firstShownParam;
        end = session.mainSetCount;
    }
    first = std::max(first, 0);
    end = std::min(end, limit);
    std::vector<int> rows;
    for (int i = first; i < end; ++i)
        rows.push_back(i);
    return rows;
}

ControllerSession& ParamEditor::session() const
{
    return shell_.session();
}

bool ParamEditor::online() const
{
    return session().identity.online;
}

bool ParamEditor::mayEdit() const
{
    // The level part of the screen's edit rule; online is asked separately.
    return security::canEditScreen(parameterScreenEntry, session(), shell_.accessLevel(), true);
}

// The row is not checked here; statusText, commitRow and moveTo test its range before they ask.
bool ParamEditor::isHeading(int row) const
{
    return session().params[static_cast<std::size_t>(paramIndex(row))].kind == 'G';
}

bool ParamEditor::stationRow(int row) const
{
    return paramIndex(row) == session().stationIdParam;
}

// Right-aligned to 32 characters. A longer name is not shortened to 32, but is cut at 63 by the
// buffer.
std::string ParamEditor::description(int row) const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%32s", session().params[static_cast<std::size_t>(paramIndex(row))].name.str().c_str());
    return buffer;
}

// One leading space and at least eleven characters, padded on the right, so short units take up
// equal width.
std::string ParamEditor::unitsText(int row) const
{
    if (isHeading(row))
        return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " %-11s", session().params[static_cast<std::size_t>(paramIndex(row))].units.str().c_str());
    return buffer;
}

std::string ParamEditor::pendingText(int row) const
{
    if (isHeading(row))
        return {};
    const int i = paramIndex(row);
    return paramValueText(session(), i, session().pendingValues[static_cast<std::size_t>(i)]);
}

std::string ParamEditor::currentText(int row) const
{
    if (isHeading(row))
        return {};
    const int i = paramIndex(row);
    return paramValueText(session(), i, session().currentValues[static_cast<std::size_t>(i)]);
}

bool ParamEditor::pendingRed(int row) const
{
    if (isHeading(row))
        return false;
    // The current row is judged by the text in the edit field, so it can turn red or lose its red
    // while the user types, before anything is committed.
    const std::string pending = row == current_ ? editText_ : pendingText(row);
    return pending.substr(0, redCompareLength) != currentText(row).substr(0, redCompareLength);
}

std::string ParamEditor::statusText(int row) const
{
    if (row < 0 || row >= rowCount() || isHeading(row))
        return {};
    if (stationRow(row))
        return "ID field:  0-9, A-Z";
    const int i = paramIndex(row);
    const ParamDescriptor& d = session().params[static_cast<std::size_t>(i)];
    // The limits are formatted through the same kind of cell as the value, so that a parameter
    // held as an integer shows no fraction in its limits.
    const bool floatCell = holdsFloat(session(), i);
    const std::string low = formatLimit(limitCell(d, d.minimum, floatCell), d.precision, d.kind);
    const std::string high = formatLimit(limitCell(d, d.maximum, floatCell), d.precision, d.kind);
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s:    min=%s    max=%s", d.name.str().c_str(), low.c_str(), high.c_str());
    return buffer;
}

// Changes the text alone, cut to 15 characters; the pending cell follows in commitRow.
void ParamEditor::setEditText(const std::string& text)
{
    editText_ = text.substr(0, std::min(text.size(), editCapacity));
    ++revision_;
}

// Writes editText_ into the given row. That text belongs to the current row, so commit passes
// current_.
void ParamEditor::commitRow(int row)
{
    if (row < 0 || row >= rowCount() || isHeading(row))
        return;
    ControllerSession& s = session();
    const std::string text = editText_;
    // Any change the user typed marks the values as not loaded and the file as
    // modified, also after a file was opened (whose edits must show in the caption).
    if (!suppressCommit_ && text != focusText_) {
        flags_.editedNotLoaded = true;
        s.fileModified = true;
    }
    if (text == focusText_)
        return;  // untouched: the cell keeps what the text may show only in part
    const int i = paramIndex(row);
    s.pendingValues[static_cast<std::size_t>(i)] = typedParamValue(s, i, text);
    // The text is taken from the stored cell again, so the user sees what was really kept. As
    // focusText_ now equals it, a second commit without typing changes nothing.
    editText_ = pendingText(row);
    focusText_ = editText_;
    ++revision_;
}

void ParamEditor::commit()
{
    commitRow(current_);
}

// Replaces the edited text without saving it. moveTo commits before it calls this; after the call
// the typed text would be gone.
void ParamEditor::makeCurrent(int row)
{
    current_ = row;
    editText_ = (row >= 0 && row < rowCount()) ? pendingText(row) : std::string();
    focusText_ = editText_;
    ++revision_;
}

void ParamEditor::moveTo(int row)
{
    if (row < 0 || row >= rowCount() || isHeading(row))
        return;
    commit();
    makeCurrent(row);
}

// Walks in one direction, wraps at both ends and skips headings. With 5 rows, +1 from row 4 gives
// 0 and -1 from row 0 gives 4; a start of -1 with +1 looks at row 0 first. After n steps it has
// seen every row, so -1 means that there are only headings or no rows.
int ParamEditor::stepRow(int from, int direction) const
{
    const int n = rowCount();
    if (n == 0)
        return -1;
    int row = from;
    for (int k = 0; k < n; ++k) {
        row = ((row + direction) % n + n) % n;
        if (!isHeading(row))
            return row;
    }
    return -1;
}

// A name that is empty or all spaces counts as blank. pageTarget passes over such headings, so
// they do not end a group.
bool ParamEditor::blankHeading(int row) const
{
    const std::string name = session().params[static_cast<std::size_t>(paramIndex(row))].name.str();
    return name.find_first_not_of(' ') == std::string::npos;
}

// The first row after the next (or previous) named heading; -1 when the
// search comes back to the current row.
int ParamEditor::pageTarget(int direction) const
{
    const int n = rowCount();
    if (n == 0 || current_ < 0)
        return -1;
    // Going back starts two rows up, because on the first row of a group the row just above is its
    // own heading. With headings at 0 and 5, page up from 6 starts at 4 and reaches row 1; from 8
    // it starts at 6, finds heading 5 and goes to 6.
    int row = direction > 0 ? current_ + 1 : current_ - 2;
    for (int k = 0; k < n; ++k) {
        row = (row % n + n) % n;
        if (row == current_)
            return -1;
        if (isHeading(row) && !blankHeading(row)) {
            // stepRow also gets past further headings that follow directly.
            const int target = stepRow(row, +1);
            return target;
        }
        row += direction;
    }
    return -1;
}

void ParamEditor::key(RowKey key)
{
    int target = -1;
    switch (key) {
    case RowKey::Next: target = stepRow(current_, +1); break;
    case RowKey::Previous: target = stepRow(current_, -1); break;
    case RowKey::PageDown: target = pageTarget(+1); break;
    case RowKey::PageUp: target = pageTarget(-1); break;
    }
    // No target means no move, and the typed text stays uncommitted.
    if (target < 0)
        return;
    moveTo(target);
}

// Falls into four groups: commands that are always open, those that need the controller, those
// that need the edit right, and those that need both. Increase and decrease work offline, since
// step then changes the pending value.
bool ParamEditor::enabled(int command) const
{
    switch (command) {
    case paramcmd::exit:
    case paramcmd::calc:
    case paramcmd::open:
    case paramcmd::remove:
    case paramcmd::save:
    case paramcmd::saveAs:
    case paramcmd::print:
    case paramcmd::compare:
    case paramcmd::connect:
    case paramcmd::layoutOpen:
    case paramcmd::layoutSave: return true;
    case paramcmd::read:
    case paramcmd::readKey: return online();
    case paramcmd::increase:
    case paramcmd::decrease: return mayEdit();
    case paramcmd::loadAll:
    case paramcmd::loadAllKey:
    case paramcmd::loadParam:
    case paramcmd::saveInController:
    case paramcmd::saveKey: return online() && mayEdit();
    default: return false;
    }
}

// True means that the command was carried out here, not that it succeeded. Commands such as print
// or compare are enabled but have no case here, so they give false and are left to the caller.
bool ParamEditor::run(int command)
{
    if (!enabled(command))
        return false;
    switch (command) {
    case paramcmd::read:
    case paramcmd::readKey: read(); return true;
    case paramcmd::loadAll:
    case paramcmd::loadAllKey: loadAll(); return true;
    case paramcmd::loadParam: loadParameter(); return true;
    case paramcmd::saveInController:
    case paramcmd::saveKey: saveInController(); return true;
    case paramcmd::increase: increase(); return true;
    case paramcmd::decrease: decrease(); return true;
    default: return false;
    }
}

// Stores what refreshFromSession compares against to tell whether the session still describes the
// controller these rows were made for.
void ParamEditor::rememberIdentity()
{
    shownStation_ = session().identity.stationId;
    shownIdentity_ = session().identityWord();
    identityShown_ = true;
    recordShownController(session());
}

// Overwrites the edit field from the pending cell, so typed text that should survive must be
// committed before. With no valid current row only the revision moves on.
void ParamEditor::refreshTexts()
{
    if (current_ >= 0 && current_ < rowCount()) {
        editText_ = pendingText(current_);
        focusText_ = editText_;
    }
    ++revision_;
}

void ParamEditor::read()
{
    const ReadOutcome outcome = readControllerValues(shell_, flags_);
    if (outcome == ReadOutcome::NotOnline)
        return;
    // Only a completed read ties the rows to this controller; the texts are refreshed after any
    // outcome but NotOnline.
    if (outcome == ReadOutcome::Read)
        rememberIdentity();
    refreshTexts();
    shell_.host().beep();
}

void ParamEditor::loadAll()
{
    // Brings the text still in the edit field into the pending values, so that it is loaded with
    // the rest.
    commit();
    const LoadResult result = loadAllValues(shell_, flags_, [this] { saveInController(); });
    if (result.outcome == LoadOutcome::NotOnline || result.outcome == LoadOutcome::Declined)
        return;
    // A changed station id no longer matches the remembered identity, so refreshFromSession makes
    // the rows anew and remembers the new one. Otherwise the texts are enough.
    if (result.outcome == LoadOutcome::Loaded && result.stationChanged)
        refreshFromSession();
    else
        refreshTexts();
    if (result.outcome == LoadOutcome::Loaded)
        shell_.host().beep();
}

void ParamEditor::loadParameter()
{
    commit();
    if (refuseOffline(shell_, "Load"))
        return;
    if (current_ < 0 || current_ >= rowCount())
        return;
    ControllerSession& s = session();
    Host& host = shell_.host();
    const int i = paramIndex(current_);
    const auto cellAt = static_cast<std::size_t>(i);
    if (writeParam(shell_.link(), s, host, i, s.pendingValues[cellAt]) != LinkError::None)
        return;
    // This type code gets a save straight after a single write, as in step. The kvx:: is needed
    // because the member function of the same name hides the free one.
    if (s.identity.typeCode == typeCodeBir)
        kvx::saveInController(shell_.link(), s, host, 0);
    flags_.editedNotLoaded = false;
    flags_.loadedNotSaved = true;
    const bool station = i == s.stationIdParam;
    // Set before the value is read back: neither checkLoad nor readParam is given a station, only
    // the session.
    if (station)
        s.identity.stationId = static_cast<char>(s.pendingValues[cellAt].byte(0));
    ValueCell cell;
    ReadBackResult check;
    if (shell_.settings().loadCheck) {
        // The Load check's read is the read of the value back.
        const WrittenSpan span = parameterSpan(s, i, s.pendingValues[cellAt]);
        check = checkLoad(shell_.link(), s, host, std::span(&span, 1));
        // When the check itself fails, there is no value to show as the controller's, so both
        // cells stay as they are.
        if (check.failed()) {
            refreshTexts();
            return;
        }
        // After a clean check the bytes sent are what the controller holds, so the cell is made
        // from them; otherwise the session's current cell is used.
        cell = check.clean() ? spanValue(s, span, span.sent.view()) : s.currentValues[cellAt];
    } else if (readParam(shell_.link(), s, host, i, cell) != LinkError::None) {
        refreshTexts();
        return;
    }
    s.currentValues[cellAt] = cell;
    // A value the controller did not take stays pending, drawn red.
    if (check.clean())
        s.pendingValues[cellAt] = cell;
    if (station) {
        // Taken again from the value settled above, which need not be the one sent.
        s.identity.stationId = static_cast<char>(cell.byte(0));
        shell_.refreshTitle();
    }
    refreshTexts();
    showLoadCheck(shell_, loadCheckLines(s, check));
}

void ParamEditor::saveInController()
{
    saveValuesInController(shell_, flags_, "Save to memory");
    ++revision_;  // the store's read-back may have changed current values
}

// Moves the current row by one step. Online it starts from the controller's value and writes the
// result at once; offline it changes the pending value only. Headings cannot be current, and the
// station id is not stepped.
void ParamEditor::step(int direction)
{
    commit();
    if (current_ < 0 || current_ >= rowCount() || stationRow(current_))
        return;
    ControllerSession& s = session();
    const int i = paramIndex(current_);
    const auto at = static_cast<std::size_t>(i);
    const ParamDescriptor& d = s.params[at];
    const bool live = online();
    // A reference, so the step below changes the session's cell in place, before anything is
    // written to the controller.
    ValueCell& cell = live ? s.currentValues[at] : s.pendingValues[at];
    const bool floatCell = holdsFloat(s, i);
    if (d.precision < 0 || !floatCell) {
        // Integer steps of 1, held within the limits.
        const double value = floatCell ? static_cast<double>(cell.asFloat())
                                       : (d.kind == 'D' ? static_cast<double>(cell.bits)
                                                        : static_cast<double>(cell.asInt()));
        // next stays equal to value when a step down starts at the minimum.
        double next = value;
        if (direction > 0)
            next = clampToLimits(s, static_cast<float>(value + 1), i);
        else if (static_cast<float>(value) != d.minimum)
            next = clampToLimits(s, static_cast<float>(value - 1), i);
        // At a maximum of 100 a step up gives 101, is held to 100 and equals the old value, so the
        // cell is not rewritten.
        if (next != value)
            cell = floatCell ? ValueCell::fromFloat(static_cast<float>(next))
                             : ValueCell::fromInt(static_cast<std::int64_t>(next));
    } else {
        // The step is one unit of the last decimal shown: a precision of 2 gives 0.01, so 12.34
        // goes to 12.35, and a precision of 0 gives 1.
        const float stepSize = static_cast<float>(std::pow(10.0, -d.precision));
        float value = cell.asFloat();
        // Only the limit in the direction of the step is applied. With a maximum of 1, a step of
        // 0.01 from 0.995 ends at 1.
        if (direction > 0) {
            value += stepSize;
            if (value > d.maximum)
                value = d.maximum;
        } else {
            value -= stepSize;
            if (value < d.minimum)
                value = d.minimum;
        }
        cell = ValueCell::fromFloat(value);
    }
    if (!live) {
        refreshTexts();
        return;
    }
    const bool written = writeParam(shell_.link(), s, shell_.host(), i, cell) == LinkError::None;
    if (s.identity.typeCode == typeCodeBir)
        kvx::saveInController(shell_.link(), s, shell_.host(), 0);
    // Must come before the check below, whose span is built from the pending cell.
    s.pendingValues[at] = cell;
    flags_.loadedNotSaved = true;
    // A stepped value is a load: what the controller did not take stays pending, drawn red.
    ReadBackResult check;
    if (written && shell_.settings().loadCheck) {
        const WrittenSpan span = parameterSpan(s, i, s.pendingValues[at]);
        check = checkLoad(shell_.link(), s, shell_.host(), std::span(&span, 1));
    }
    refreshTexts();
    showLoadCheck(shell_, loadCheckLines(s, check));
}

std::string ParamEditor::caption() const
{
    return editorCaption(session(), shell_.settings().names, "Parameters for", "Parameters for");
}

// Follows a session that may have changed controller. With the same station and identity word only
// the texts are refreshed; otherwise the rows are made anew. False means that the set has no rows
// to show.
bool ParamEditor::refreshFromSession()
{
    ControllerSession& s = session();
    const bool same = identityShown_ && shownStation_ == s.identity.stationId && shownIdentity_ == s.identityWord();
    if (!same) {
        rows_ = rowsOf(s, set_);
        if (rows_.empty()) {
            current_ = -1;
            ++revision_;
            return false;
        }
        rememberIdentity();
        stampStationId(s);
        // The current row is kept where it still exists and is not a heading; otherwise the first
        // usable row becomes current.
        if (current_ < 0 || current_ >= rowCount() || isHeading(current_))
            current_ = stepRow(-1, +1);
    }
    refreshTexts();
    return !rows_.empty();
}

// Expects the pending values to be replaced already. It does not commit, since the edit field
// still holds the old text, which could overwrite the value just read.
void ParamEditor::fileOpened()
{
    flags_.editedNotLoaded = true;
    refreshTexts();
}

// Follows the same rule as fileOpened: the new pending cells win over the text in the edit field.
void ParamEditor::valuesTaken()
{
    flags_.editedNotLoaded = true;
    refreshTexts();
}

bool ParamEditor::closing(bool cancellable)
{
    // Comes first, so that a last typed change is already in the flags when the closing question
    // looks at them.
    commit();
    return runClosingQuestion(shell_, flags_, enabled(paramcmd::loadAll), enabled(paramcmd::saveInController),
                              [this] { loadAll(); }, [this] { saveInController(); }, cancellable);
}

}  // namespace kvx
