// What window tests share: letting queued work run, and firing a window's
// shortcuts (offscreen windows get no key path for shortcuts).
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace kvx::test {

// Runs queued calls and deletes the windows that closed.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Activates every shortcut of `window` bound to `keys`; false when none is.
inline bool fireShortcut(QWidget& window, const QKeySequence& keys)
{
    bool fired = false;
    for (auto* shortcut : window.findChildren<QShortcut*>())
        if (shortcut->key() == keys) {
            emit shortcut->activated();
            fired = true;
        }
    return fired;
}

}  // namespace kvx::test
