/*
 * Turns keys, buttons and shortcuts into calls on ConnectLogic and repaints the page view after
 * them. Clicks and accelerators meet in command(), while keys that step or pick a station go
 * through stepKey() straight to the logic. Connecting and working offline give back an outcome,
 * which act() turns into staying, closing, or closing and then opening the device list. A close by
 * the user can be refused by the logic in closeEvent(); a forced one cannot. The window enters its
 * registry slot at the end of construction and leaves it in closeEvent().
 */
#include "discovery/connect_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

#include "discovery/device_list_dialog.h"
#include "link/host.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "ui/screen_font.h"
#include "ui/text_page_view.h"

namespace kvx {

namespace {

enum Command {
    // command() is public and takes these as plain ints, so changing a number changes what its
    // callers must pass.
    cmdNextId = 310,
    cmdPreviousId = 311,
    cmdConnect = 312,
    cmdDeviceList = 313,
    cmdSearch = 320,
    cmdOffline = 321,
    cmdInfo = 398,
};

}  // namespace

// An empty deviceList is replaced by runDeviceList here, so deviceList_ can be called from then
// on. logic_ is built before window_, and polls() and mayClose() read it.
TConnect::TConnect(ShellServices& shell, QWidget* parent, DeviceListOpener deviceList)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      shell_(shell), deviceList_(deviceList ? std::move(deviceList) : runDeviceList), logic_(shell),
      window_(shell, *this, *this, Slot::Connect)
{
    // An accepted close deletes the object, so it has to be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("KVXH");
    setFocusPolicy(Qt::StrongFocus);

    const HostSettings& settings = shell_.settings();
    view_ = new TextPageView(logic_.page(), screenFont(settings.screenFont.name, settings.screenFont.size, this),
                             this);
    const QSize cell = view_->cellSize();
    // The large buttons end at y = 35, so the page starts no higher than 40. A cell 20 high gives
    // max(28, 40) = 40, one 36 high gives 44.
    const int top = std::max(cell.height() + 8, 40);
    view_->setGeometry(0, top, cell.width() * ConnectLogic::pageColumns, cell.height() * ConnectLogic::pageRows);
    setFixedSize(cell.width() * ConnectLogic::pageColumns + 4, cell.height() * ConnectLogic::pageRows + top + 4);

    addButton(cmdConnect, "&C", {4, 3, 32, 32}, "Connect")->setDefault(true);
    addButton(cmdOffline, "&O", {38, 3, 32, 32}, "Offline");
    addButton(cmdSearch, "&S", {72, 3, 32, 32}, "Find next KVX");
    addButton(cmdInfo, "&?", {106, 3, 32, 32}, "KVX info");
    addButton(cmdPreviousId, "&-", {146, 11, 16, 16}, "Previous ID");
    addButton(cmdNextId, "&+", {164, 11, 16, 16}, "Next ID");
    // Alt+C and Alt+O are the buttons' own mnemonics; a second shortcut on the
    // same key would make both ambiguous.
    addAccelerator(Qt::ALT | Qt::Key_F, cmdSearch);
    // The device list has no button in this window; Alt+L is its shortcut.
    addAccelerator(Qt::ALT | Qt::Key_L, cmdDeviceList);
    addAccelerator(Qt::ALT | Qt::Key_I, cmdInfo);

    if (parent) {
        const QPoint corner = parent->frameGeometry().topLeft();
        move(corner.x() + 10, corner.y() + 75);
    }
    // Entered last, when view_ exists, because tick() and refresh() use it without a test.
    window_.enter();
}

QPushButton* TConnect::addButton(int id, const char* label, QRect place, const char* tooltip)
{
    auto* button = new QPushButton(QString::fromLatin1(label), this);
    button->setGeometry(place);
    button->setToolTip(QString::fromLatin1(tooltip));
    // The window keeps the keyboard: arrows and letters step and select ids.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this, id] { command(id); });
    return button;
}

void TConnect::addAccelerator(QKeyCombination key, int id)
{
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, this, [this, id] { command(id); });
}

void TConnect::command(int id)
{
    switch (id) {
    // These two return at once: act() repaints by itself when the window stays, and otherwise the
    // window is already closing.
    case cmdConnect: act(logic_.connect()); return;
    case cmdOffline: act(logic_.offline()); return;
    case cmdSearch: logic_.toggleSearch(); break;
    case cmdInfo: logic_.info(); break;
    case cmdPreviousId: logic_.previousId(); break;
    case cmdNextId: logic_.nextId(); break;
    case cmdDeviceList: openDeviceList(); break;
    default: break;
    }
    refresh();
}

void TConnect::act(ConnectOutcome outcome)
{
    if (outcome == ConnectOutcome::Stay) {
        refresh();
        return;
    }
    ShellServices& shell = shell_;
    // The list opens over this window's parent, since this window is about to go; openDeviceList()
    // passes the window itself.
    QWidget* owner = parentWidget();
    const DeviceListOpener deviceList = deviceList_;
    // This is the forced close() of this class, so closeEvent() does not call cancel().
    close();
    // The window is deleted later; only copies are used from here on.
    if (outcome == ConnectOutcome::CloseAndOpenDeviceList && deviceList)
        deviceList(shell, owner);
}

void TConnect::openDeviceList()
{
    // Only beeps and lets the search run on, unlike the logic's own actions, which also ask it to
    // stop.
    if (logic_.searching()) {
        shell_.host().beep();
        return;
    }
    if (deviceList_)
        deviceList_(shell_, this);
    // A pick changes the type in the session, so the page takes it from there. A station stepped
    // to but not connected is dropped as well.
    logic_.reloadFromSession();
}

void TConnect::tick()
{
    logic_.tick();
    refresh();
}

void TConnect::refresh()
{
    view_->refresh();
}

// Hides QWidget::close(), so a plain close() in this class is the forced one.
void TConnect::close()
{
    window_.forceClose();
}

bool TConnect::stepKey(const QKeyEvent& event)
{
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_PageUp:
    case Qt::Key_Up:
    case Qt::Key_Right: logic_.nextId(); return true;
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Down: logic_.previousId(); return true;
    case Qt::Key_Plus:
        // The plus and minus of the main keyboard are not consumed and go on to the base class.
        if (keypad)
            logic_.nextId();
        return keypad;
    case Qt::Key_Minus:
        if (keypad)
            logic_.previousId();
        return keypad;
    default: break;
    }
    const int key = event.key();
    // Shift is left out of the test, so a shifted letter still selects; with Alt, Ctrl or Meta the
    // key is left to shortcuts.
    const bool plain = !(event.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
    if (plain && ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)))
        return logic_.selectId(static_cast<char>(key));
    return false;
}

void TConnect::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: command(cmdConnect); return;
    // Named with its class to get the unforced close, which cancels and may be refused during a
    // search.
    case Qt::Key_Escape: QWidget::close(); return;
    default: break;
    }
    if (stepKey(*event)) {
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closing the window cancels: it goes back to the session's station, and
// refuses while a search runs.
void TConnect::closeEvent(QCloseEvent* event)
{
    // forced() is tested first, because cancel() would reload the session's identity and refuse
    // while searching.
    if (!window_.forced() && !logic_.cancel()) {
        event->ignore();
        return;
    }
    event->accept();
    if (!window_.entered())
        return;
    window_.leave();
    shell_.refreshTitle();
}

bool openConnectWindow(ShellServices& shell, QWidget* parent, DeviceListOpener deviceList)
{
    if (!shell.registry().closeEditorsForAnotherController())
        return false;
    // The cast gives null for an empty slot, and a new window is then made. For an open window,
    // parent and deviceList go unused.
    if (auto* open = dynamic_cast<TConnect*>(shell.registry().at(Slot::Connect))) {
        open->raise();
        open->activateWindow();
        return true;
    }
    auto* window = new TConnect(shell, parent, std::move(deviceList));
    window->show();
    window->activateWindow();
    return true;
}

}  // namespace kvx
