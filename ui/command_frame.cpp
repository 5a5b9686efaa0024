/*
 * Builds a main window in which menus, toolbar buttons and shortcuts all end in dispatch() with a
 * command number. setMenus and setToolbar each replace what they built before and record one
 * action or button for each command, which menuAction and toolButton look up. Pointers from those
 * lookups should be fetched again after a rebuild. Two free functions turn key names into key
 * sequences and strip menu texts of their mnemonic marks.
 */
#include "ui/command_frame.h"

#include <QAction>
#include <QEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "ui/resource_icon.h"

namespace kvx {

namespace {

// Writes a button's hint into the status bar while the mouse is over it.
class HintFilter : public QObject {
public:
    // The parent is the button being watched, so Qt deletes the filter along with it.
    HintFilter(QStatusBar* bar, QString hint, QObject* parent) : QObject(parent), bar_(bar), hint_(std::move(hint)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Enter)
            bar_->showMessage(hint_);
        else if (event->type() == QEvent::Leave)
            bar_->clearMessage();
        // The event is passed on, so the button still gets its own hover effect.
        return QObject::eventFilter(watched, event);
    }

private:
    QStatusBar* bar_;
    QString hint_;
};

}  // namespace

CommandFrame::CommandFrame(QWidget* parent) : QMainWindow(parent), toolbar_(new QToolBar(this))
{
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setIconSize(QSize(24, 24));
    toolbar_->setObjectName("toolbar");
    addToolBar(Qt::TopToolBarArea, toolbar_);
    // QMainWindow creates its status bar on the first call, so the window has one from the start.
    statusBar();
}

void CommandFrame::setMenus(const std::vector<PopupSpec>& popups)
{
    // The map is emptied along with the bar, so menuAction can't return an action from the earlier
    // menus.
    menuBar()->clear();
    menuActions_.clear();
    for (const auto& popup : popups) {
        // A popup with its own command becomes a plain entry in the bar, and its items are not
        // looked at.
        if (popup.command != 0) {
            QAction* action = menuBar()->addAction(popup.title);
            action->setData(popup.command);
            // Copied, because the lambda outlives the loop and the caller's specifications.
            const int command = popup.command;
            connect(action, &QAction::triggered, this, [this, command] { dispatch(command); });
            menuActions_[command] = action;
            continue;
        }
        QMenu* menu = menuBar()->addMenu(popup.title);
        for (const auto& item : popup.items) {
            // Command 0 marks a separator, so it can't serve as a real command number.
            if (item.command == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(item.text);
            action->setEnabled(item.enabled);
            action->setData(item.command);
            const int command = item.command;
            connect(action, &QAction::triggered, this, [this, command] { dispatch(command); });
            // If a command appears twice, the lookup finds the later action, though both dispatch.
            menuActions_[command] = action;
        }
    }
}

void CommandFrame::setToolbar(const std::vector<ButtonSpec>& buttons)
{
    toolbar_->clear();
    buttons_.clear();
    for (const auto& definition : buttons) {
        auto* button = new QToolButton(toolbar_);
        button->setIcon(resourceIcon(definition.icon));
        button->setToolTip(definition.hint);
        button->setAutoRaise(true);
        // A greyed command's button stays down and does nothing.
        button->setCheckable(true);
        button->setChecked(definition.pressed);
        button->setEnabled(!definition.pressed);
        button->setProperty("command", definition.command);
        button->installEventFilter(new HintFilter(statusBar(), definition.hint, button));
        const int command = definition.command;
        connect(button, &QToolButton::clicked, this, [this, button, command] {
            // A click on a checkable button leaves it down, so it is raised again. This comes
            // before dispatch, so the button isn't touched after a command that might rebuild the
            // toolbar.
            button->setChecked(false);
            dispatch(command);
        });
        toolbar_->addWidget(button);
        buttons_[command] = button;
        if (definition.gapAfter > 0) {
            // Gaps are bare widgets and aren't recorded in buttons_.
            auto* gap = new QWidget(toolbar_);
            gap->setFixedWidth(definition.gapAfter);
            toolbar_->addWidget(gap);
        }
    }
}

void CommandFrame::addAccelerator(const QKeySequence& keys, int command)
{
    // Shortcuts belong to the window and add up; setMenus and setToolbar leave them alone.
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, command] { dispatch(command); });
}

// Returns null for a command the current menus don't hold, so callers must check.
QAction* CommandFrame::menuAction(int command) const
{
    const auto found = menuActions_.find(command);
    return found == menuActions_.end() ? nullptr : found->second;
}

QToolButton* CommandFrame::toolButton(int command) const
{
    const auto found = buttons_.find(command);
    return found == buttons_.end() ? nullptr : found->second;
}

QKeySequence keySequenceFor(std::string_view keyName)
{
    // QKeySequence doesn't parse this name, so the keypad's slash is put together from its key and
    // modifiers.
    if (keyName == "Ctrl+KeypadSlash")
        return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash));
    // A string_view need not end in a NUL, so its length is passed along.
    return QKeySequence(QString::fromUtf8(keyName.data(), static_cast<qsizetype>(keyName.size())));
}

// Works on a copy: "&Open" gives "Open" and the menu's own text stays as it is.
QString plainText(const QString& menuText)
{
    QString text = menuText;
    text.remove('&');
    return text;
}

}  // namespace kvx
