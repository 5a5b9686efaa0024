/*
 * Passes a window's changes to the screen through the frame clock: request books a frame and the
 * clock answers through showFrame. A frame that finds the window off screen is only noted in
 * missed_, and the filter on the top-level window books another when that window is shown or
 * changes state.
 */
#include "ui/window_frames.h"

#include <QEvent>
#include <QWidget>

namespace kvx {

WindowFrames::WindowFrames(FrameClock& clock, QWidget& widget, std::function<void()> show)
    : clock_(clock), widget_(widget), window_(*widget.window()), show_(std::move(show))
{
    window_.installEventFilter(this);
}

WindowFrames::~WindowFrames()
{
    clock_.withdraw(*this);
    window_.removeEventFilter(this);
}

void WindowFrames::request()
{
    clock_.request(*this);
}

void WindowFrames::showNow()
{
    clock_.withdraw(*this);
    showFrame();
}

bool WindowFrames::onScreen() const
{
    return widget_.isVisible() && !window_.isMinimized();
}

void WindowFrames::showFrame()
{
    if (!onScreen()) {
        missed_ = true;
        return;
    }
    missed_ = false;
    show_();
}

bool WindowFrames::eventFilter(QObject* watched, QEvent* event)
{
    const bool back = event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange;
    if (watched == &window_ && back && missed_)
        request();
    return false;
}

}  // namespace kvx
