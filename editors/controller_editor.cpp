/*
 * Decides whether a command number is available and runs the matching virtual action. enabled()
 * and run() both sort the number through the virtual kindOf(), so an editor with another menu can
 * replace that one method, for instance with the table in dialogKindOf(). Reading depends on
 * mayRead(), and loading, saving and defaults on mayWrite(). Saving and the closing question hand
 * the same flags_ to shared functions, together with callbacks into this editor.
 */
#include "editors/controller_editor.h"

#include "access/access_rules.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/session.h"

namespace kvx {

ControllerSession& ControllerEditor::session() const
{
    return shell_.session();
}

bool ControllerEditor::levelAllowsEdit(int screenEntry) const
{
    return security::canEditScreen(screenEntry, session(), shell_.accessLevel(), true);
}

ControllerEditor::CommandKind ControllerEditor::kindOf(int command) const
{
    switch (command) {
    case editorcmd::exit:
    case editorcmd::open:
    case editorcmd::remove:
    case editorcmd::save:
    case editorcmd::saveAs:
    case editorcmd::print: return CommandKind::Always;
    case editorcmd::read:
    case editorcmd::readKey: return CommandKind::Read;
    case editorcmd::loadAll:
    case editorcmd::loadAllKey: return CommandKind::Load;
    case editorcmd::saveToMemory:
    case editorcmd::saveKey: return CommandKind::Save;
    default: return CommandKind::Unknown;
    }
}

bool ControllerEditor::enabled(int command) const
{
    switch (kindOf(command)) {
    case CommandKind::Always: return true;
    case CommandKind::Read: return mayRead();
    case CommandKind::Load:
    case CommandKind::Save:
    case CommandKind::Defaults: return mayWrite();
    case CommandKind::Unknown: break;
    }
    return false;
}

bool ControllerEditor::run(int command)
{
    if (!enabled(command))
        return false;
    switch (kindOf(command)) {
    case CommandKind::Read: read(); return true;
    case CommandKind::Load: loadAll(); return true;
    case CommandKind::Save: saveToMemory(); return true;
    case CommandKind::Defaults: defaults(); return true;
    // The file commands, Print and Exit are enabled yet give false here, so the caller has to
    // carry them out itself.
    case CommandKind::Always:
    case CommandKind::Unknown: break;
    }
    return false;
}

void ControllerEditor::saveToMemory()
{
    // checkLines() captures this editor, so the callback may be used just while the editor exists.
    saveValuesInController(shell_, flags_, {}, checkLines());
}

std::vector<std::string> ControllerEditor::checkLinesOf(const ReadBackResult& result) const
{
    return loadCheckLines(session(), result, checkFields());
}

bool ControllerEditor::closing(bool cancellable)
{
    // Text still being typed must reach the pending values before the question is decided, or the
    // last entry would be left out.
    commit();
    return runClosingQuestion(shell_, flags_, mayWrite(), mayWrite(), [this] { loadAll(); },
                              [this] { saveToMemory(); }, cancellable);
}

ControllerEditor::CommandKind ControllerEditor::dialogKindOf(int command, bool withDefaults)
{
    switch (command) {
    case sekcmd::open:
    case sekcmd::save:
    case sekcmd::saveAs:
    case sekcmd::exit:
    case sekcmd::connect:
    case sekcmd::print: return CommandKind::Always;
    case sekcmd::read: return CommandKind::Read;
    case sekcmd::load: return CommandKind::Load;
    case sekcmd::saveToEeprom: return CommandKind::Save;
    // Without defaults the command becomes Unknown, so enabled() refuses it and run() does
    // nothing.
    case sekcmd::defaults: return withDefaults ? CommandKind::Defaults : CommandKind::Unknown;
    default: return CommandKind::Unknown;
    }
}

std::string ControllerEditor::captionWith(std::string_view prefix, std::string_view filePrefix) const
{
    return editorCaption(session(), shell_.settings().names, prefix, filePrefix);
}

}  // namespace kvx
