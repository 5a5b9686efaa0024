// A window's place at the frame clock: what its ticks changed is shown at the
// next frame, only while the window is on the screen. A window that is hidden
// or minimised shows nothing; once it is back, it shows what it missed. The
// place is given up when the holder goes.
#pragma once

#include <QObject>

#include <functional>

#include "services/frame_clock.h"

class QWidget;

namespace kvx {

class WindowFrames final : public QObject, private FrameClient {
public:
    // `show` shows what changed (schedules the repaint of the changed parts);
    // `widget` is the window or a widget in it.
    WindowFrames(FrameClock& clock, QWidget& widget, std::function<void()> show);
    ~WindowFrames() override;
    WindowFrames(const WindowFrames&) = delete;
    WindowFrames& operator=(const WindowFrames&) = delete;

    // Something changed: it is shown at the next frame.
    void request();
    // Shows what changed now (after the user's own input, which must not wait).
    void showNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFrame() override;
    bool onScreen() const;

    FrameClock& clock_;
    QWidget& widget_;
    QWidget& window_;  // the window it is in
    std::function<void()> show_;
    bool missed_ = false;  // a frame came while the window was hidden
};

}  // namespace kvx
