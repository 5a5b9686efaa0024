/*
 * Keeps a set of rows in step with the controller session. The station id and identity word noted
 * at the last build decide whether a refresh rebuilds the rows or only shows new values. Reading,
 * loading and opening a file all end in valuesChanged(), the hook through which rows are redrawn.
 */
#include "editors/word_editor.h"

#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

WordEditor::WordEditor(ShellServices& shell, int screenEntry, bool refreshAllAfterLoad)
    : ControllerEditor(shell), screenEntry_(screenEntry), refreshAllAfterLoad_(refreshAllAfterLoad)
{
    // Taken once, whereas mayWrite() checks the level anew at each call.
    editsEnabled_ = levelAllowsEdit(screenEntry_);
}

bool WordEditor::mayRead() const
{
    return session().identity.online;
}

bool WordEditor::mayWrite() const
{
    return session().identity.online && levelAllowsEdit(screenEntry_) && writable();
}

void WordEditor::follow()
{
    buildRows();
    ++rowsBuilt_;
    // Without rows the noted station and identity stay old, so a later refresh that still differs
    // from them builds again.
    if (!hasRows())
        return;
    followController(shell_);
    const ControllerSession& s = session();
    shownStation_ = s.identity.stationId;
    shownIdentity_ = s.identityWord();
    valuesChanged();
}

bool WordEditor::refreshFromSession()
{
    const ControllerSession& s = session();
    if (shownStation_ != s.identity.stationId || shownIdentity_ != s.identityWord())
        follow();
    else
        valuesChanged();
    return hasRows();
}

void WordEditor::read()
{
    commit();
    if (readControllerValues(shell_, flags_) == ReadOutcome::NotOnline)
        return;
    valuesChanged();
    shell_.host().beep();
}

void WordEditor::loadAll()
{
    commit();
    const LoadResult result = loadAllValues(shell_, flags_, [this] { saveToMemory(); }, checkLines());
    // Other outcomes go on to refresh the rows even if the load did not succeed; only Loaded
    // beeps.
    if (result.outcome == LoadOutcome::NotOnline || result.outcome == LoadOutcome::Declined)
        return;
    // A changed station id has refreshed the main window's caption already.
    if (refreshAllAfterLoad_ && !result.stationChanged)
        shell_.refreshTitle();
    if (refreshAllAfterLoad_ || result.stationChanged)
        refreshFromSession();
    valuesChanged();
    if (result.outcome == LoadOutcome::Loaded)
        shell_.host().beep();
}

void WordEditor::fileOpened()
{
    flags_.editedNotLoaded = true;
    valuesChanged();
}

}  // namespace kvx
