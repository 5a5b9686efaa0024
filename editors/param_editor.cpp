#include "editors/param_editor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "access/access_rules.h"
#include "link/host.h"
#include "link/link_error.h"
#include "services/companion.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/session.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr std::size_t editCapacity = 15;
constexpr std::size_t redCompareLength = 10;
constexpr const char* commsCaption = "KVX COMMUNICATIONS";
constexpr const char* notOnlineText = "NOT ONLINE";

bool hexRow(const ParamDescriptor& d)
{
    return (d.kind == 'B' || d.kind == 'D' || d.kind == 'W') && d.precision < 0;
}

// A message box with the timer polls held off while it is up.
Answer ask(ShellServices& shell, std::string_view text, std::string_view caption, Buttons buttons, Icon icon,
           Modality modality = Modality::Window)
{
    const PollingHold hold(shell.session());
    return shell.host().ask(text, caption, buttons, icon, modality);
}

std::string stationText(char station)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "       %c     ", station);
    return buffer;
}

ValueCell limitCell(const ParamDescriptor& d, float limit, bool floatCell)
{
    const float shown = d.precision < 0 ? std::trunc(limit) : limit;
    return floatCell ? ValueCell::fromFloat(shown) : ValueCell::fromInt(static_cast<std::int64_t>(std::trunc(limit)));
}

}  // namespace

ParamEditor::ParamEditor(ShellServices& shell, int set) : shell_(shell), set_(set == 2 ? 2 : 1)
{
    rows_ = rowsOf(session(), set_);
    current_ = stepRow(-1, +1);
    refreshFromSession();
}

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

bool ParamEditor::isHeading(int row) const
{
    return session().params[static_cast<std::size_t>(paramIndex(row))].kind == 'G';
}

bool ParamEditor::stationRow(int row) const
{
    return paramIndex(row) == session().stationIdParam;
}

std::string ParamEditor::description(int row) const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%32s", session().params[static_cast<std::size_t>(paramIndex(row))].name.str().c_str());
    return buffer;
}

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
    const ValueCell cell = session().pendingValues[static_cast<std::size_t>(i)];
    if (stationRow(row))
        return stationText(static_cast<char>(cell.byte(0)));
    const ParamDescriptor& d = session().params[static_cast<std::size_t>(i)];
    return formatValue(cell, d.precision, d.kind);
}

std::string ParamEditor::currentText(int row) const
{
    if (isHeading(row))
        return {};
    const int i = paramIndex(row);
    const ValueCell cell = session().currentValues[static_cast<std::size_t>(i)];
    if (stationRow(row))
        return stationText(static_cast<char>(cell.byte(0)));
    const ParamDescriptor& d = session().params[static_cast<std::size_t>(i)];
    return formatValue(cell, d.precision, d.kind);
}

bool ParamEditor::pendingRed(int row) const
{
    if (isHeading(row))
        return false;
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
    const bool floatCell = holdsFloat(session(), i);
    const std::string low = formatLimit(limitCell(d, d.minimum, floatCell), d.precision, d.kind);
    const std::string high = formatLimit(limitCell(d, d.maximum, floatCell), d.precision, d.kind);
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s:    min=%s    max=%s", d.name.str().c_str(), low.c_str(), high.c_str());
    return buffer;
}

void ParamEditor::setEditText(const std::string& text)
{
    editText_ = text.substr(0, std::min(text.size(), editCapacity));
    ++revision_;
}

void ParamEditor::commitRow(int row)
{
    if (row < 0 || row >= rowCount() || isHeading(row))
        return;
    ControllerSession& s = session();
    const std::string text = editText_;
    // Any change the user typed marks the values as not loaded and the file as
    // modified, also after a file was opened (whose edits must show in the caption).
    if (!suppressCommit_ && text != focusText_) {
        editedNotLoaded_ = true;
        s.fileModified = true;
    }
    if (text == focusText_)
        return;  // untouched: the cell keeps what the text may show only in part
    const int i = paramIndex(row);
    const ParamDescriptor& d = s.params[static_cast<std::size_t>(i)];
    ValueCell& cell = s.pendingValues[static_cast<std::size_t>(i)];
    if (i == s.stationIdParam) {
        const auto first = text.find_first_not_of(" \t");
        char c = first == std::string::npos ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[first])));
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = 'A';
        cell = ValueCell::fromInt(static_cast<unsigned char>(c));
    } else if (hexRow(d)) {
        const double parsed = static_cast<double>(std::strtoll(text.c_str(), nullptr, 16));
        const float clamped = clampToLimits(s, static_cast<float>(parsed), i);
        // Keep the exact integer when it is within the limits (a float has 24 bits).
        const double value = clamped == static_cast<float>(parsed) ? parsed : static_cast<double>(clamped);
        cell = ValueCell::fromInt(static_cast<std::int64_t>(std::trunc(value)));
    } else {
        const double parsed = std::strtod(text.c_str(), nullptr);
        const float clamped = std::isfinite(parsed) ? clampToLimits(s, static_cast<float>(parsed), i) : d.minimum;
        if (holdsFloat(s, i))
            cell = ValueCell::fromFloat(clamped);
        else
            cell = ValueCell::fromInt(static_cast<std::int64_t>(std::trunc(static_cast<double>(clamped))));
    }
    editText_ = pendingText(row);
    focusText_ = editText_;
    ++revision_;
}

void ParamEditor::commit()
{
    commitRow(current_);
}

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
    int row = direction > 0 ? current_ + 1 : current_ - 2;
    for (int k = 0; k < n; ++k) {
        row = (row % n + n) % n;
        if (row == current_)
            return -1;
        if (isHeading(row) && !blankHeading(row)) {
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
    if (target < 0)
        return;
    moveTo(target);
}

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

bool ParamEditor::notOnline(const char* caption)
{
    if (online())
        return false;
    shell_.host().beep();
    ask(shell_, notOnlineText, caption, Buttons::Ok, Icon::Warning);
    return true;
}

void ParamEditor::rememberIdentity()
{
    shownStation_ = session().identity.stationId;
    shownIdentity_ = session().identityWord();
    identityShown_ = true;
}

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
    if (notOnline("Read"))
        return;
    ControllerSession& s = session();
    Host& host = shell_.host();
    host.waitCursor(true);
    const bool ok = kvx::readAll(shell_.link(), s, host);
    host.waitCursor(false);
    if (ok) {
        editedNotLoaded_ = false;
        s.pendingValues = s.currentValues;
        rememberIdentity();
        ask(shell_, "Read successful.", "Read successful", Buttons::Ok, Icon::Information);
    } else {
        ask(shell_, "Error reading controller.", commsCaption, Buttons::Ok, Icon::Error, Modality::Task);
    }
    refreshTexts();
    host.beep();
}

void ParamEditor::loadAll()
{
    commit();
    if (notOnline("Load"))
        return;
    ControllerSession& s = session();
    Host& host = shell_.host();
    const char before = s.identity.stationId;
    const int stationParam = s.stationIdParam;
    bool stationChanges = false;
    if (stationParam >= 0 && stationParam < s.paramCount &&
        static_cast<char>(s.pendingValues[static_cast<std::size_t>(stationParam)].byte(0)) != before) {
        stationChanges = true;
        if (ask(shell_,
                "The pending station id is different from the current station id.  Would you like to continue "
                "with this load?",
                "", Buttons::YesNo, Icon::Question) != Answer::Yes)
            return;
    }
    host.waitCursor(true);
    const bool ok = kvx::loadAll(shell_.link(), s, host);
    host.waitCursor(false);
    if (!ok) {
        ask(shell_, "Load to controller failed.", commsCaption, Buttons::Ok, Icon::Error, Modality::Task);
        // A station id written before the failure is already the one addressed.
        if (s.identity.stationId != before)
            shell_.refreshTitle();
        refreshTexts();
        return;
    }
    editedNotLoaded_ = false;
    loadedNotSaved_ = true;
    const char* question = "Load successful. Would you like to save to memory?";
    if (s.identity.typeCode == typeCodeBir) {
        if (kvx::saveInController(shell_.link(), s, host, 0) != LinkError::None) {
            ask(shell_, "Save to memory failed.", commsCaption, Buttons::Ok, Icon::Error, Modality::Task);
            refreshTexts();
            return;
        }
        question = "Load successful. Would you like to save to flash?";
    }
    if (ask(shell_, question, "save to memory?", Buttons::YesNo, Icon::Question) == Answer::Yes)
        saveInController();
    if (stationChanges || s.identity.stationId != before) {
        shell_.refreshTitle();
        refreshFromSession();
    } else {
        refreshTexts();
    }
    host.beep();
}

void ParamEditor::loadParameter()
{
    commit();
    if (notOnline("Load"))
        return;
    if (current_ < 0 || current_ >= rowCount())
        return;
    ControllerSession& s = session();
    Host& host = shell_.host();
    const int i = paramIndex(current_);
    const auto cellAt = static_cast<std::size_t>(i);
    if (writeParam(shell_.link(), s, host, i, s.pendingValues[cellAt]) != LinkError::None)
        return;
    if (s.identity.typeCode == typeCodeBir)
        kvx::saveInController(shell_.link(), s, host, 0);
    editedNotLoaded_ = false;
    loadedNotSaved_ = true;
    const bool station = i == s.stationIdParam;
    if (station)
        s.identity.stationId = static_cast<char>(s.pendingValues[cellAt].byte(0));
    ValueCell cell;
    if (readParam(shell_.link(), s, host, i, cell) != LinkError::None) {
        refreshTexts();
        return;
    }
    s.currentValues[cellAt] = cell;
    s.pendingValues[cellAt] = cell;
    if (station) {
        s.identity.stationId = static_cast<char>(cell.byte(0));
        shell_.refreshTitle();
    }
    refreshTexts();
}

void ParamEditor::saveInController()
{
    Host& host = shell_.host();
    host.beep();
    if (notOnline("Save to memory"))
        return;
    if (kvx::saveInController(shell_.link(), session(), host, -1) != LinkError::None) {
        ask(shell_, "Save to memory failed.", commsCaption, Buttons::Ok, Icon::Error, Modality::Task);
        return;
    }
    dllDelay(host, shell_.settings().storeDelayMs);
    ask(shell_, "Load to memory successful.", "Load Successful", Buttons::Ok, Icon::Information);
    loadedNotSaved_ = false;
}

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
    ValueCell& cell = live ? s.currentValues[at] : s.pendingValues[at];
    const bool floatCell = holdsFloat(s, i);
    if (d.precision < 0 || !floatCell) {
        // Integer steps of 1, held within the limits.
        const double value = floatCell ? static_cast<double>(cell.asFloat())
                                       : (d.kind == 'D' ? static_cast<double>(cell.bits)
                                                        : static_cast<double>(cell.asInt()));
        double next = value;
        if (direction > 0)
            next = clampToLimits(s, static_cast<float>(value + 1), i);
        else if (static_cast<float>(value) != d.minimum)
            next = clampToLimits(s, static_cast<float>(value - 1), i);
        if (next != value)
            cell = floatCell ? ValueCell::fromFloat(static_cast<float>(next))
                             : ValueCell::fromInt(static_cast<std::int64_t>(next));
    } else {
        const float stepSize = static_cast<float>(std::pow(10.0, -d.precision));
        float value = cell.asFloat();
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
    if (live) {
        writeParam(shell_.link(), s, shell_.host(), i, cell);
        if (s.identity.typeCode == typeCodeBir)
            kvx::saveInController(shell_.link(), s, shell_.host(), 0);
        s.pendingValues[at] = cell;
        loadedNotSaved_ = true;
    }
    refreshTexts();
}

std::string ParamEditor::caption() const
{
    const ControllerSession& s = session();
    const UserNames& names = shell_.settings().names;
    if (s.fileNameKnown)
        return fileCaption(s, names, "Parameters for", s.identity.stationId, s.fileName, s.fileModified);
    return windowCaption(s, names, "Parameters for", s.identity.stationId);
}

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
        if (s.stationIdParam >= 0 && s.stationIdParam < static_cast<int>(maxParams)) {
            const auto at = static_cast<std::size_t>(s.stationIdParam);
            for (ValueCell* cell : {&s.pendingValues[at], &s.currentValues[at]}) {
                cell->setByte(0, static_cast<std::uint8_t>(s.identity.stationId));
                cell->setByte(1, 0);
            }
        }
        if (current_ < 0 || current_ >= rowCount() || isHeading(current_))
            current_ = stepRow(-1, +1);
    }
    refreshTexts();
    return !rows_.empty();
}

void ParamEditor::fileOpened()
{
    editedNotLoaded_ = true;
    refreshTexts();
}

void ParamEditor::closing()
{
    commit();
    if (!online())
        return;
    if (editedNotLoaded_ && enabled(paramcmd::loadAll)) {
        if (ask(shell_, "Would you like to load the parameter changes to the controller before exiting?",
                "load changes", Buttons::YesNo, Icon::Question) == Answer::Yes)
            loadAll();
    } else if (loadedNotSaved_ && enabled(paramcmd::saveInController)) {
        if (ask(shell_, "Would you like to save your changes to memory before exiting?", "load changes",
                Buttons::YesNo, Icon::Question) == Answer::Yes)
            saveInController();
    }
}

}  // namespace kvx
