// A frame window whose menu items, accelerators and toolbar buttons all
// deliver command numbers to one dispatch function, where availability is
// checked. Toolbar buttons show their hint in a tooltip and the status bar while
// the mouse is over them; a greyed command's button is shown pressed in.
#pragma once

#include <QMainWindow>
#include <QString>

#include <map>
#include <string_view>
#include <vector>

class QAction;
class QToolBar;
class QToolButton;

namespace kvx {

struct MenuItemSpec {
    int command = 0;  // 0: a separator
    QString text;
    bool enabled = true;
};

struct PopupSpec {
    QString title;
    std::vector<MenuItemSpec> items;
    // Non-zero: no popup but a command of its own on the menu bar (without items).
    int command = 0;
};

struct ButtonSpec {
    int command = 0;
    QString icon;       // a resource path such as ":/bmp1010.svg"
    QString hint;
    bool pressed = false;
    int gapAfter = 0;   // pixels of space after the button
};

class CommandFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CommandFrame(QWidget* parent = nullptr);

    // Replaces the menu bar.
    void setMenus(const std::vector<PopupSpec>& popups);
    // Replaces the toolbar's buttons.
    void setToolbar(const std::vector<ButtonSpec>& buttons);
    void addAccelerator(const QKeySequence& keys, int command);

    // The menu item of a command, or nothing when the menu holds none.
    QAction* menuAction(int command) const;
    QToolButton* toolButton(int command) const;
    QToolBar* toolbar() const { return toolbar_; }

    // Every command, however it arrives, comes through here.
    virtual void dispatch(int command) = 0;

private:
    QToolBar* toolbar_;
    std::map<int, QAction*> menuActions_;
    std::map<int, QToolButton*> buttons_;
};

// "F1", "Ctrl+O", "Ctrl+KeypadSlash" (the "/" of the numeric pad) ...
QKeySequence keySequenceFor(std::string_view keyName);

// A menu text without its '&' markers, for hints.
QString plainText(const QString& menuText);

}  // namespace kvx
