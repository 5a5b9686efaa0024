// What the editor windows share: their place beside the main window, the
// menus and toolbars of the control word, fault mask and table windows and of
// the Application and Valve Code dialogs, the
// states of their commands, the controller-file commands, the pop-up of
// their boxes, the frame's close with its questions, and the screen font's
// character cell.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editors/closing_questions.h"
#include "services/screen_geometry.h"
#include "services/window_registry.h"
#include "ui/command_frame.h"
#include "ui/screen_window.h"

class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class QPainter;
class QWidget;

namespace kvx {

class ControllerEditor;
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
// Every command of the menu and buttons of the control word and fault mask
// windows, and of the table windows.
const std::vector<int>& controllerEditorCommands();
const std::vector<int>& tableEditorCommands();

// Menu items and toolbar buttons as `enabled` says; a greyed command's button
// stays down and does nothing.
void showCommandStates(CommandFrame& frame, const std::vector<int>& commands, const std::function<bool(int)>& enabled);

// The controller-file commands through the shared dialogs; each keeps the
// window's last path. True when the file was read or written.
enum class FileAction { Open, Save, SaveAs, Delete };
bool runFileAction(ShellServices& shell, QWidget* owner, FileAction action, std::string& lastPath,
                   FileChooser& chooser);

// The cell of the screen font's characters: cellWidth (ui/screen_font.h) by their height.
CharCell charCell(const QFont& font);

// The scrolling client of the control word, fault mask and table windows:
// rows in character cells of the screen font on a light grey ground, the
// pop-up of their boxes, and a row kept in view.
class EditorClient : public QAbstractScrollArea {
public:
    // Shows the editor's state again.
    virtual void sync() = 0;
    int paints() const { return paints_; }
    // The logic moved or changed (the frame refreshes its caption and status).
    std::function<void()> changed;
    // The right-button pop-up runs these commands.
    std::function<void(int command)> popupCommand;

protected:
    EditorClient(ControllerEditor& editor, const QFont& font, QWidget* parent);

    // The child widgets follow the scrolled contents.
    virtual void place() = 0;
    // A drop-down list of `choices` on the rows, with the pop-up on the right
    // button; choosing one runs `chosen`, then the rows are shown again.
    QComboBox* addChoiceList(const QStringList& choices, bool enabled, std::function<void(int choice)> chosen);
    // The pending box that is edited in place (15 characters, no frame, the
    // pop-up); its key presses go through this client's eventFilter, what the
    // user types goes to `typed`.
    QLineEdit* addPendingBox(bool enabled, std::function<void(const std::string& text)> typed);
    // The pending box shows the logic's text of the current box as the
    // painted boxes show theirs (the blanks that pad a value's column would
    // scroll its digits out of sight). It is written, and selected, only when
    // the logic's text changed or `anew` (another box became current), so
    // that what the user types is left alone.
    void showEditText(const std::string& logicText, bool anew);
    // The pending box placed over `box`: black, or red, on its ground.
    void placePendingBox(const QRect& box, bool red);
    // The ground of the pending boxes: white while they take input, the grey
    // of a box that takes none below the screen's edit level.
    QColor pendingGround() const;
    // The scroll ranges for contents of `width` by `height` pixels; a page is
    // at least `minimumPage` pixels high.
    void setContentSize(int width, int height, int minimumPage = 0);
    // How far the contents are scrolled, horizontally and vertically.
    std::pair<int, int> scrolledBy() const;
    // The Read, Load All and Save to memory pop-up at a global point.
    void popup(const QPoint& at);
    // After the logic moved: shown again, and the frame told.
    void moved();
    // Keeps a row (content coordinates) 20 pixels below the top and 18 above the bottom.
    void keepInView(int top, int bottom);
    // The rows on the grey ground, in the screen font; (dx, dy): how far the
    // contents are scrolled.
    virtual void paintRows(QPainter& painter, int dx, int dy) = 0;
    // A box of current values: light grey, framed, its text from the left,
    // `margin` pixels in, drawn whole even where it reaches the frame.
    static void drawCurrentBox(QPainter& painter, const QRect& box, const QString& text, bool red = false,
                               int margin = 3);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    CharCell cell_;

private:
    ControllerEditor& logic_;
    int paints_ = 0;
    QLineEdit* pendingBox_ = nullptr;
    std::string shownEditText_;  // the logic's text the pending box was last given
};

class EditorFrame;

// Opens the window `make` builds, unless `slot` is taken (a beep then, when `beepWhenOpen`).
void showEditorWindow(ShellServices& shell, Slot slot, bool beepWhenOpen, const std::function<EditorFrame*()>& make);

// The frame of an editor of controller values: it takes its registry slot
// (entered by the window once it is built), runs the commands of its menus,
// buttons and keys through its logic, asks the closing questions once, and
// gives the slot back however it closes. The control word, fault mask and
// table windows use the File and Device menus; the Application and Valve Code
// dialogs their own.
class EditorFrame : public CommandFrame, public Screen {
public:
    void dispatch(int command) override;

    bool mayClose() override;
    bool mayCloseForAnotherController() override;
    void close() override { QWidget::close(); }
    void refreshTitle() override;
    ScreenRect geometry() const override { return window_.geometry(); }
    void setGeometry(const ScreenRect& rect) override { window_.setGeometry(rect); }

protected:
    // `chooser` replaces the file dialogs (tests); the Qt ones without it.
    EditorFrame(ShellServices& shell, QWidget* parent, Slot slot, FileChooser* chooser);

    virtual ControllerEditor& controllerEditor() = 0;
    // Shows the logic's state again: the caption, the commands' states, the contents.
    void afterChange();
    // The commands of the menus and buttons whose states follow the logic.
    virtual const std::vector<int>& commands() const = 0;
    virtual void showContents() = 0;
    // Print: the print dialog over this window.
    virtual void printValues() = 0;
    // Save and Save As (a dialog may write its own words with the pending values).
    virtual void saveFile(FileAction action) { fileAction(action); }
    // Hands what a dialog's boxes show but have not handed over yet (a number
    // still being typed) to the pending values: before Load, Get Defaults,
    // the files, Print and the closing question.
    virtual void takeScreen() {}
    // The commands of the Application and Valve Code dialogs' menu.
    void dispatchDialog(int command);
    void closeEvent(QCloseEvent* event) override;
    bool fileAction(FileAction action);
    // The window's contents: `top` (a heading or a note, may be none) above `client`.
    void setContents(QWidget* top, QWidget* client);
    // A note of lines shown above the rows; hidden without any.
    static QLabel* noteLabel(const std::vector<std::string>& lines, QWidget* parent);

    ShellServices& shell_;
    ScreenWindow window_;

private:
    void runLogic(int command, bool storesInController);
    // The closing question once, over this window; false when it was cancelled.
    bool askClosing(bool cancellable);

    FileChooser* chooser_;
    std::string lastPath_;
    ClosingQuestions closingQuestions_;
};

// The right-button pop-up of the choice lists and pending boxes: "&Read",
// "&Load All" and "&Save to memory", each as `enabled` says.
void showControllerPopup(QWidget* owner, const QPoint& at, const std::function<bool(int)>& enabled,
                         const std::function<void(int)>& run);


// A 13-character value column as a 9-character box shows it: trailing blanks
// go first, then leading ones, so that no digit is cut off.
QString valueBoxText(std::string text);

// Text of the 8-bit character sets the setup files use.
inline QString latinText(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

}  // namespace kvx
