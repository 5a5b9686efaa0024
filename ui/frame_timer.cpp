#include "ui/frame_timer.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kvx {

namespace {

constexpr double unknownRefreshRate = 60.0;

}  // namespace

FrameTimer::FrameTimer(int framesPerSecond)
{
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    setRate(framesPerSecond);
}

double FrameTimer::screenRefreshRate()
{
    double fastest = 0;
    for (const QScreen* screen : QGuiApplication::screens())
        fastest = std::max(fastest, screen->refreshRate());
    return fastest >= 1 ? fastest : unknownRefreshRate;
}

void FrameTimer::setRate(int framesPerSecond)
{
    const double rate = std::clamp(static_cast<double>(framesPerSecond), 1.0, screenRefreshRate());
    timer_.setInterval(static_cast<int>(std::ceil(1000.0 / rate)));
}

void FrameTimer::frameWanted()
{
    if (!timer_.isActive())
        timer_.start();
}

void FrameTimer::tick()
{
    showFrame();
    // Nobody waits: the next request starts the timer again, a whole interval
    // before its frame, so frames never come closer than the interval.
    if (!pending())
        timer_.stop();
}

}  // namespace kvx
