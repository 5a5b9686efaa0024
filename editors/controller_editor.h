// The part every editor of controller values shares, without a window: which
// of its commands are available (the file commands always, Read online, the
// writing commands online at the screen's edit level), running Read, Load and
// Save to Memory, the closing questions, and the flags they decide on. The
// control word, fault mask, table, Application and Valve Code editors build on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editors/editor_commands.h"

namespace kvx {

class ShellServices;
struct ControllerSession;

class ControllerEditor {
public:
    virtual ~ControllerEditor() = default;
    ControllerEditor(const ControllerEditor&) = delete;
    ControllerEditor& operator=(const ControllerEditor&) = delete;

    // Whether a command is available now; Run does nothing for one that is not.
    bool enabled(int command) const;
    // Runs Read, Load, Save to Memory (and Get Defaults where there is one);
    // false when the command is unknown here or not available.
    bool run(int command);

    virtual void read() = 0;
    virtual void loadAll() = 0;
    // Save to Memory (Save to EEPROM in the dialogs): stores the controller's values.
    virtual void saveToMemory();
    // Takes what is being typed into the pending values (before files, Print, closing).
    virtual void commit() {}
    // A controller file was read into the pending values.
    virtual void fileOpened() = 0;
    // Follows the session after a connection or file change; false when there
    // is nothing left to show (the window closes).
    virtual bool refreshFromSession() { ++revision_; return true; }
    virtual std::string caption() const = 0;
    // The closing question, asked only online; Yes runs Load or Save to Memory.
    // `cancellable` offers Cancel too (false when it was chosen).
    bool closing(bool cancellable = false);

    const EditorFlags& flags() const { return flags_; }
    // Raised by every change of what the editor shows.
    unsigned revision() const { return revision_; }

protected:
    explicit ControllerEditor(ShellServices& shell) : shell_(shell) {}

    // What a command number is in this editor.
    enum class CommandKind { Always, Read, Load, Save, Defaults, Unknown };
    // The menus of the control word, fault mask and table windows by default.
    virtual CommandKind kindOf(int command) const;
    // The menu of the Application and Valve Code dialogs (Get Defaults only in the latter).
    static CommandKind dialogKindOf(int command, bool withDefaults);
    // Reading needs the controller online; writing in addition the edit level.
    virtual bool mayRead() const = 0;
    virtual bool mayWrite() const = 0;
    virtual void defaults() {}
    // The words the Load check lists by field in this editor.
    virtual CheckFields checkFields() const { return {}; }
    // The Load check box's lines: the words of checkFields() by field, every
    // other value as the parameter editor shows it.
    virtual std::vector<std::string> checkLinesOf(const ReadBackResult& result) const;
    // checkLinesOf, for the shared load and store commands.
    CheckLines checkLines() const
    {
        return [this](const ReadBackResult& result) { return checkLinesOf(result); };
    }

    ControllerSession& session() const;
    // The screen's edit level reached by the user's level (online is asked apart).
    bool levelAllowsEdit(int screenEntry) const;
    // The caption: `prefix` with the file name while one is known, else with the station.
    std::string captionWith(std::string_view prefix, std::string_view filePrefix) const;

    ShellServices& shell_;
    EditorFlags flags_;
    unsigned revision_ = 0;
};

}  // namespace kvx
