#include "ui/screen_window.h"

#include <QKeySequence>
#include <QMetaObject>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

#include "services/commands.h"
#include "services/live_screen.h"
#include "services/shell_services.h"

namespace kvx {

ScreenWindow::ScreenWindow(ShellServices& shell, QWidget& window, Screen& screen, Slot slot, LiveScreen* live)
    : shell_(shell), window_(window), entry_(shell, screen, slot), live_(live)
{
}

void ScreenWindow::addLayoutShortcuts()
{
    for (const int command : {mainwin::cmdOpenLayout, mainwin::cmdSaveLayout}) {
        const QKeySequence keys(command == mainwin::cmdOpenLayout ? Qt::CTRL | Qt::Key_O : Qt::CTRL | Qt::Key_S);
        auto* shortcut = new QShortcut(keys, &window_);
        shortcut->setContext(Qt::WindowShortcut);
        ShellServices* shell = &shell_;
        QObject::connect(shortcut, &QShortcut::activated, &window_, [shell, command] { shell->forwardToMain(command); });
    }
}

ScreenRect ScreenWindow::geometry() const
{
    const QRect frame = window_.frameGeometry();
    return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void ScreenWindow::setGeometry(const ScreenRect& frame)
{
    // move() places the frame; resize() sizes the client inside it.
    const QSize decoration = window_.frameGeometry().size() - window_.size();
    window_.move(frame.left, frame.top);
    window_.resize(std::max(frame.width - decoration.width(), 1), std::max(frame.height - decoration.height(), 1));
}

void ScreenWindow::closeAfterTick()
{
    leave();
    forced_ = true;
    QPointer<QWidget> window(&window_);
    QMetaObject::invokeMethod(&window_, [window] { if (window) window->close(); }, Qt::QueuedConnection);
}

void ScreenWindow::forceClose()
{
    forced_ = true;
    if (live_)
        live_->stop();
    window_.close();
}

void ScreenWindow::closeSoon()
{
    QPointer<QWidget> window(&window_);
    QMetaObject::invokeMethod(&window_, [window] { if (window) window->close(); }, Qt::QueuedConnection);
}

bool ScreenWindow::closeGoesAhead()
{
    if (!forced_ && live_ && !live_->requestClose())
        return false;
    if (live_)
        live_->stop();
    leave();
    return true;
}

}  // namespace kvx
