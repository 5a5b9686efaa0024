// What window tests share: letting queued work run, and firing a window's
// shortcuts (offscreen windows get no key path for shortcuts).
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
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

// Whether a line edit shows its text from before its first character that is
// not a blank: nothing of the number is scrolled out at the left.
inline bool showsItsTextFromTheStart(QLineEdit& edit)
{
    const int first = static_cast<int>(edit.text().toStdString().find_first_not_of(' '));
    edit.grab();  // a line edit scrolls its text as it paints
    return first >= 0 && edit.cursorPositionAt(QPoint(0, edit.height() / 2)) < first;
}

// How many pixels of `image` within `area` have the colour `colour`.
inline int pixelsOf(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

}  // namespace kvx::test
