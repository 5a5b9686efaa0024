// What the editor windows share: their place beside the main window, the
// menus and toolbars of the control word, fault mask and table windows and of
// the Application and Valve Code dialogs, the
// states of their commands, the controller-file commands, the pop-up of
// their boxes, the frame's close with its questions, and the screen font's
// character cell.
#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;
class QFont;

namespace kvx {

class CommandFrame;
class FileChooser;
class ShellServices;

// Where the main window's client area begins on the desktop (the origin the
// editors are placed from); (0, 0) without a main window.
QPoint mainClientOrigin(const QWidget* mainWindow);

// The menu of the control word and fault mask windows (with "&Generate Hex",
// always greyed) or of the table windows (without it): File and Device.
void setControllerEditorMenus(CommandFrame& frame, bool generateHex);

// Open File, Save File, Read Controller and Load Controller, then the column
// headings "Pending" and "Current", with gaps of the given widths in pixels.
void setControllerEditorToolbar(CommandFrame& frame, int gapAfterSave, int gapBeforePending, int gapBeforeCurrent);

// F2 Read, F3 Load All and F7 Save to Memory.
void addControllerKeys(CommandFrame& frame);

// The menu (File, Device, Connect) and the four buttons of the Application and
// Valve Code dialogs; F2 Read, F3 Load, F7 Save to EEPROM, Esc Exit.
void setSekDialogCommands(CommandFrame& frame);
// Every command of that menu and its buttons.
const std::vector<int>& sekDialogCommands();

// Menu items and toolbar buttons as `enabled` says; a greyed command's button
// stays down and does nothing.
void showCommandStates(CommandFrame& frame, const std::vector<int>& commands, const std::function<bool(int)>& enabled);

// The controller-file commands through the shared dialogs; each keeps the
// window's last path. True when the file was read or written.
enum class FileAction { Open, Save, SaveAs, Delete };
bool runFileAction(ShellServices& shell, QWidget* owner, FileAction action, std::string& lastPath,
                   FileChooser& chooser);

// The right-button pop-up of the choice lists and pending boxes: "&Read",
// "&Load All" and "&Save to memory", each as `enabled` says.
void showControllerPopup(QWidget* owner, const QPoint& at, const std::function<bool(int)>& enabled,
                         const std::function<void(int)>& run);

// The average width and the height of the screen font's characters.
struct CharCell {
    int width = 8;
    int height = 16;
};
CharCell charCell(const QFont& font);

// A 13-character value column as a 9-character box shows it: trailing blanks
// go first, then leading ones, so that no digit is cut off.
QString valueBoxText(std::string text);

// Text of the 8-bit character sets the setup files use.
inline QString latinText(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

}  // namespace kvx
