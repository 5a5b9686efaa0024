// What the editors share around the controller: Read, Load All and Save to
// Memory with their boxes, the closing questions, and following the session
// when the window opens or another controller is addressed. Each editor keeps
// its own flags and redraws itself afterwards.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editors/field_check.h"
#include "link/host.h"

namespace kvx {

class ShellServices;
struct ControllerSession;
struct ReadBackResult;
struct ValueCell;

// The command numbers of the editors' menus, toolbars, accelerators and pop-ups.
namespace editorcmd {
inline constexpr int exit = 101;
inline constexpr int open = 103;
inline constexpr int remove = 104;
inline constexpr int save = 105;
inline constexpr int saveAs = 106;
inline constexpr int print = 107;
inline constexpr int read = 109;
inline constexpr int loadAll = 110;
inline constexpr int saveToMemory = 111;
inline constexpr int generateHex = 51685;  // on the menus, never available
// The accelerators' own numbers: F2, F3, F7.
inline constexpr int readKey = 52003;
inline constexpr int loadAllKey = 52002;
inline constexpr int saveKey = 52004;
}  // namespace editorcmd

// The command numbers of the Application and Valve Code dialogs' menu and keys.
namespace sekcmd {
inline constexpr int open = 101;
inline constexpr int save = 102;
inline constexpr int load = 103;
inline constexpr int read = 104;
inline constexpr int saveToEeprom = 105;
inline constexpr int exit = 106;
inline constexpr int connect = 107;
inline constexpr int defaults = 108;
inline constexpr int saveAs = 109;
inline constexpr int print = 120;
}  // namespace sekcmd

// What an editor remembers between commands; they decide the closing question.
struct EditorFlags {
    bool editedNotLoaded = false;  // pending values changed since the last Read or Load All
    bool loadedNotSaved = false;   // loaded into the controller, not yet stored in its memory
};

inline constexpr std::string_view commsCaption = "KVX COMMUNICATIONS";

// A message box with the main timer's polls held off while it is up.
Answer askWithoutPolling(ShellServices& shell, std::string_view text, std::string_view caption, Buttons buttons,
                         Icon icon, Modality modality = Modality::Window);

// Offline: a beep and "NOT ONLINE" with `caption`, and true.
bool refuseOffline(ShellServices& shell, std::string_view caption);

enum class ReadOutcome { NotOnline, Failed, Read };

// Read: "NOT ONLINE" (caption "Read") when offline; otherwise reads every
// value with the wait cursor. Read: the controller's values become the pending
// ones, edited-not-loaded is cleared, the controller is recorded as shown and
// "Read successful." is said; failed: "Error reading controller.".
ReadOutcome readControllerValues(ShellServices& shell, EditorFlags& flags);

enum class LoadOutcome { NotOnline, Declined, Failed, Loaded };
struct LoadResult {
    LoadOutcome outcome = LoadOutcome::NotOnline;
    bool stationChanged = false;  // the load addressed the controller under a new station id
};

// The Load check box (caption "Load check"): the heading, then the lines (at
// most 20, then "and N more"). Nothing when there are no lines.
void showLoadCheck(ShellServices& shell, const std::vector<std::string>& lines);

// The Load check box's lines of a read-back, as the editor that loaded shows
// its values. Empty: every differing value as the parameter editor shows it.
using CheckLines = std::function<std::vector<std::string>(const ReadBackResult&)>;

// Load All, after the editor committed its edits: "NOT ONLINE" (caption
// "Load") when offline; asks before loading a pending station id that differs
// from the addressed one; loads every pending value; "Load to controller
// failed." on failure. Loaded: clears edited-not-loaded, sets loaded-not-saved;
// type 10 stores at once and asks "... save to flash?", the others "... save
// to memory?", and `saveToMemory` runs on Yes. A changed station id refreshes
// the main window's title (the editor refreshes its own). While the Load
// check is on, what was written is read back before the question (a failed
// read-back is a failed load); when the controller holds other values, the
// current values take them and the Load check box lists them last (in
// `lines`), unless a store on Yes has checked them since.
LoadResult loadAllValues(ShellServices& shell, EditorFlags& flags, const std::function<void()>& saveToMemory,
                         const CheckLines& lines = {});

// Load of the Application and Valve Code dialogs: writes the parameters
// `indices` in order from `values`, with the timer's polls held off. The first
// failure says "Load to controller failed." and stops. When all were written,
// clears edited-not-loaded, sets loaded-not-saved and asks "Load successful.
// Would you like to save to memory?" (Yes runs `saveToMemory`). Each written
// value becomes current. The Load check reads them back as loadAllValues does;
// a failed read-back is a failed load. How many were written (0 after a
// failed read-back).
std::size_t loadParams(ShellServices& shell, EditorFlags& flags, const std::vector<int>& indices,
                       std::vector<ValueCell>& values, const std::function<void()>& saveToMemory,
                       const CheckLines& lines = {});

// Save to Memory: a beep; offline, "NOT ONLINE" with `offlineCaption` (nothing
// when it is empty). Stores, waits the configured store delay, says "Load to
// memory successful." and clears loaded-not-saved; "Save to memory failed."
// on failure. While the Load check is on, what was loaded and not yet stored
// is read back once more after the delay: a failed read-back is a failed
// save, and other values are listed in the Load check box last. True when stored.
bool saveValuesInController(ShellServices& shell, EditorFlags& flags, std::string_view offlineCaption = {},
                            const CheckLines& lines = {});

// The closing question, asked only online: "load the parameter changes?" when
// edited-not-loaded and Load All is available (Yes runs `loadAll`), else "save
// your changes to memory?" when loaded-not-saved and Save to Memory is
// available (Yes runs `saveToMemory`). With `cancellable` (another controller
// is about to be connected) the question has Cancel too; false when it was
// answered Cancel: the editor stays open.
bool runClosingQuestion(ShellServices& shell, const EditorFlags& flags, bool mayLoad, bool maySave,
                        const std::function<void()>& loadAll, const std::function<void()>& saveToMemory,
                        bool cancellable = false);

// Opening an editor, and a new controller: reads every value when online (all
// current values 0 otherwise), takes them as the pending values when the
// controller's type differs from the one the editors last showed, writes the
// station id into the station id parameter's cells and records the controller
// as shown.
void followController(ShellServices& shell);

// Another road (a commissioning run) has written to the stations `written`
// behind the editors' back. When the addressed controller is among them and
// online, every value is read again into the current values with the wait
// cursor ("Error reading controller." when that fails); the pending values,
// the user's edits, stay, and are drawn red where they now differ once the
// caller has the screens refreshed. The loads recorded as unstored for a
// written station no longer describe it and are forgotten.
void followWrittenStations(ShellServices& shell, std::string_view written);

// Writes the addressed station id into byte 0 (byte 1 = 0) of both cells of
// the station id parameter.
void stampStationId(ControllerSession& session);

// Records the addressed controller as the one the editors show.
void recordShownController(ControllerSession& session);

}  // namespace kvx
