#include "ui/screen_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "services/commands.h"
#include "services/live_screen.h"
#include "services/screen_area.h"
#include "services/shell_services.h"
#include "ui/nested_events.h"

namespace kvx {

namespace {

// How often a close that waits looks again.
constexpr int closeWaitMs = 20;

int eventLoopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// An event loop runs inside the one the window was opened in (a modal dialog
// or box, a menu, still running even once hidden), or events are handled in
// place: either way some window's code lies below on the stack.
bool closeMustWait(int openedAtLevel)
{
    return eventLoopLevel() > openedAtLevel || handlingEventsInPlace();
}

// Holds the window's close events back while closeMustWait, and sends the
// close again once it need not.
class CloseAfterDialogs final : public QObject {
public:
    CloseAfterDialogs(QWidget& window, int openedAtLevel)
        : QObject(&window), window_(window), openedAtLevel_(openedAtLevel)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_ || event->type() != QEvent::Close || !closeMustWait(openedAtLevel_))
            return false;
        event->ignore();
        QTimer::singleShot(closeWaitMs, &window_, [window = &window_] { window->close(); });
        return true;
    }

private:
    QWidget& window_;
    int openedAtLevel_;
};

}  // namespace

ScreenWindow::ScreenWindow(ShellServices& shell, QWidget& window, Screen& screen, Slot slot, LiveScreen* live)
    : shell_(shell), window_(window), entry_(shell, screen, slot), live_(live), openedAtLevel_(eventLoopLevel())
{
    window_.installEventFilter(new CloseAfterDialogs(window_, openedAtLevel_));
}

bool ScreenWindow::closeMustWait() const
{
    return kvx::closeMustWait(openedAtLevel_);
}

void ScreenWindow::addLayoutShortcuts()
{
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), mainwin::cmdOpenLayout},
        {QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash)), mainwin::cmdOpenLayout},
        {QKeySequence(Qt::CTRL | Qt::Key_S), mainwin::cmdSaveLayout},
    };
    for (const auto& [sequence, command] : keys) {
        auto* shortcut = new QShortcut(sequence, &window_);
        shortcut->setContext(Qt::WindowShortcut);
        ShellServices* shell = &shell_;
        const int forwarded = command;
        QObject::connect(shortcut, &QShortcut::activated, &window_,
                         [shell, forwarded] { shell->forwardToMain(forwarded); });
    }
}

void ScreenWindow::addEscapeToClose()
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &window_);
    shortcut->setContext(Qt::WindowShortcut);
    QWidget* window = &window_;
    QObject::connect(shortcut, &QShortcut::activated, window, [window] { window->close(); });
}

ScreenRect ScreenWindow::geometry() const
{
    return frameRect(window_);
}

void ScreenWindow::setGeometry(const ScreenRect& wanted)
{
    placeFrame(window_, clampToArea(wanted, availableDesktopArea(window_)));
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

namespace {

// How long a newly shown window may take to be framed and exposed.
constexpr qint64 framingWaitMs = 1000;

void awaitFraming(QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (!handle || !window.isVisible())
        return;
    QElapsedTimer waited;
    waited.start();
    while (!handle->isExposed() && waited.elapsed() < framingWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

ScreenRect frameRect(const QWidget& window)
{
    // The window's own record of its frame, not the widget's: that one may
    // still hold what it read before the window manager framed the window.
    const QRect frame = window.windowHandle() ? window.windowHandle()->frameGeometry() : window.frameGeometry();
    return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void placeFrame(QWidget& window, const ScreenRect& frame)
{
    awaitFraming(window);
    const QWindow* handle = window.windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    // The client inside the frame, placed as such (not through the widget's
    // own notion of its frame, which may be older than the window manager's).
    window.setGeometry(frame.left + margins.left(), frame.top + margins.top(),
                       std::max(frame.width - margins.left() - margins.right(), 1),
                       std::max(frame.height - margins.top() - margins.bottom(), 1));
}

QPoint clientOrigin(const QWidget* owner)
{
    if (!owner)
        return {};
    if (const auto* frame = qobject_cast<const QMainWindow*>(owner); frame && frame->centralWidget())
        return frame->centralWidget()->mapToGlobal(QPoint(0, 0));
    return owner->mapToGlobal(QPoint(0, 0));
}

ScreenRect availableDesktopArea(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableVirtualGeometry();
    return {area.x(), area.y(), area.width(), area.height()};
}

}  // namespace kvx
