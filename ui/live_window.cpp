/*
 * Passes a screen's close and geometry calls to its ScreenWindow, and turns that object's answer
 * to a close into Qt's accepted or ignored event.
 */
#include "ui/live_window.h"

#include <QCloseEvent>

#include "ui/screen_window.h"

namespace kvx {

void LiveWindow::close()
{
    screenWindow_.forceClose();
}

ScreenRect LiveWindow::geometry() const
{
    return screenWindow_.geometry();
}

void LiveWindow::setGeometry(const ScreenRect& rect)
{
    screenWindow_.setGeometry(rect);
}

bool LiveWindow::closeGoesAhead(QCloseEvent& event)
{
    if (!screenWindow_.closeGoesAhead()) {
        event.ignore();
        return false;
    }
    event.accept();
    return true;
}

}  // namespace kvx
