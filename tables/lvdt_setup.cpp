/*
 * Reads and smooths the LVDT signal, lets the operator shift the offset parameter within its
 * limits, and computes where the bar, ruler and marker stand. The offset lives in the session's
 * currentValues cell: every change goes into that cell first and is written to the controller from
 * there. step and sliderReleased act only in adjust mode, which start enters and restart or
 * closeSequence leaves. closeSequence runs once, and closed_ then blocks all further commands.
 */
#include "tables/lvdt_setup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "link/commands.h"
#include "link/delay.h"
#include "link/host.h"
#include "link/link.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/session.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr double filterShare = 0.2;  // a fifth of the distance per tick
constexpr int zeroTicksBeforeBeep = 10;

// The numbers of the second setting are, in order, the lower limit, the upper limit and the count
// of ruler divisions.
int offsetMinimum(const LvdtSettings& s) { return s.second.numbers[0]; }
int offsetMaximum(const LvdtSettings& s) { return s.second.numbers[1]; }
int offsetTicks(const LvdtSettings& s) { return s.second.numbers[2]; }

}  // namespace

double lvdtSignalPercent(std::uint16_t raw)
{
    // Raw 0 gives -100, 16368 gives 0 and 32736 gives 100. Larger words are not limited here and
    // give more than 100.
    return raw * 200.0 / 32736.0 - 100.0;
}

// ---------------------------------------------------------------- geometry --

LvdtGeometry::LvdtGeometry(int w, int h) : w(std::max(w, 1)), h(std::max(h, 1)), barWidth(20 * this->w) {}

EdgeRect LvdtGeometry::bar() const
{
    // With w = 8 and h = 16 the bar runs from x 78 to 238 and from y 78 to 94; the examples below
    // use the same font size.
    const int top = 3 * h + 30;
    return {barLeft(), top, barLeft() + barWidth, top + h};
}

int LvdtGeometry::rulerY() const
{
    return bar().bottom + h - 2;
}

int LvdtGeometry::rulerMark(int i, int ticks) const
{
    // Multiplying before dividing puts the last mark exactly on the bar's right end, even when the
    // width does not divide evenly: with 7 ticks, mark 7 is at 78 + 160 = 238.
    return ticks > 0 ? barLeft() + i * barWidth / ticks : barLeft();
}

std::optional<int> LvdtGeometry::zeroLabelX(int minimum, int maximum) const
{
    if (!(minimum < 0 && maximum > 0))
        return std::nullopt;
    // For a scale of -100 to 300 the zero's share is 160 * 100 / 400 = 40, which puts the label at
    // x = 114. The difference is taken in long long because two int limits can lie further apart
    // than an int holds.
    const auto share = static_cast<long long>(barWidth) * -minimum / (static_cast<long long>(maximum) - minimum);
    return static_cast<int>(share) + 9 * w + 2;
}

int LvdtGeometry::markerX(int signal, int minimum, int maximum) const
{
    const int xm = markerLeft();
    const long long range = static_cast<long long>(maximum) - minimum;
    // An empty or reversed scale would divide by zero or turn the marker's direction round, so the
    // marker rests at the left end.
    if (range <= 0)
        return xm;
    // Signal 0 on a scale of -100 to 100 gives 80 + 79 - 1 = 158. The clamp keeps signals beyond
    // the scale between 79 and 237, one pixel inside the bar's edges.
    const long long x = (static_cast<long long>(signal) - minimum) * barWidth / range + xm - 1;
    return static_cast<int>(std::clamp<long long>(x, xm, xm + barWidth - 2));
}

EdgeRect LvdtGeometry::markerBlock(int x) const
{
    const int xm = markerLeft();
    // For x = 158 the block runs from 154 to 163. At the left end it is shifted and keeps its full
    // width; at the right end it is cut off at 237.
    const int left = std::max(x - w / 2, xm);
    const int right = std::min(left + w + 1, xm + barWidth - 2);
    const int top = 3 * h + 31;
    return {left, top, right, top + h - 2};
}

bool LvdtGeometry::markerLine(int x) const
{
    // markerX returns exactly these end positions for a clamped signal, so the line disappears
    // when the signal is off the scale.
    return x > markerLeft() && x < markerLeft() + barWidth - 2;
}

// -------------------------------------------------------------------- setup --

LvdtSetup::LvdtSetup(ShellServices& shell, unsigned settleMs) : shell_(shell), settleMs_(settleMs)
{
    ControllerSession& s = shell_.session();
    // The clamp keeps a bad count from running the loop past the parameter array. The first
    // parameter with the wanted number is used.
    const int count = std::clamp<int>(s.paramCount, 0, static_cast<int>(maxParams));
    for (int i = 0; i < count; ++i)
        if (s.params[static_cast<std::size_t>(i)].number == s.lvdt.second.value) {
            offsetIndex_ = i;
            break;
        }
    if (!valid()) {
        live_.stop();
        return;
    }
    readParam(shell_.link(), s, shell_.host(), offsetIndex_, s.currentValues[static_cast<std::size_t>(offsetIndex_)]);
    offsetShown_ = nearestInt(offsetCell());
}

const LvdtSettings& LvdtSetup::settings() const
{
    return shell_.session().lvdt;
}

std::string LvdtSetup::number(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%4d", value);
    return text;
}

std::string LvdtSetup::caption() const
{
    const ControllerSession& s = shell_.session();
    return windowCaption(s, shell_.settings().names, "LVDT adjust for", s.identity.stationId);
}

double LvdtSetup::offsetCell() const
{
    // The index is not checked here. Callers reach this only after valid() held, directly or
    // through adjust mode, which start refuses without a valid index.
    const ControllerSession& s = shell_.session();
    const ValueCell cell = s.currentValues[static_cast<std::size_t>(offsetIndex_)];
    return holdsFloat(s, offsetIndex_) ? static_cast<double>(cell.asFloat()) : static_cast<double>(cell.asInt());
}

void LvdtSetup::setOffsetCell(double value)
{
    ControllerSession& s = shell_.session();
    ValueCell& cell = s.currentValues[static_cast<std::size_t>(offsetIndex_)];
    // Integer parameters drop the fraction towards zero, so 12.9 is stored as 12.
    cell = holdsFloat(s, offsetIndex_) ? ValueCell::fromFloat(static_cast<float>(value))
                                       : ValueCell::fromInt(static_cast<std::int64_t>(std::trunc(value)));
}

int LvdtSetup::sliderMaximum() const
{
    return std::max(0, offsetMaximum(settings()) - offsetMinimum(settings()));
}

int LvdtSetup::sliderPosition() const
{
    // The slider counts from 0, so the lower limit is taken off here and added again in
    // sliderReleased: with limits -50 to 150, offset 25 is position 75.
    return std::clamp(offsetShown_ - offsetMinimum(settings()), 0, sliderMaximum());
}

int LvdtSetup::sliderTickInterval() const
{
    const int ticks = offsetTicks(settings());
    return ticks > 0 ? sliderMaximum() / ticks : 0;
}

// ------------------------------------------------------------------ ticks --

void LvdtSetup::tick()
{
    switch (live_.beginTick(shell_.session().identity.online)) {
    case LiveScreen::Tick::Close: closeSequence(); return;
    case LiveScreen::Tick::Poll: readSignal(); return;
    case LiveScreen::Tick::Skipped:
    case LiveScreen::Tick::Idle: return;
    }
}

void LvdtSetup::readSignal()
{
    ControllerSession& s = shell_.session();
    std::array<std::uint8_t, 2> raw{};
    const LinkError error = readBlock16(shell_.link(), s.identity.stationId, settings().first.value, raw);
    if (error != LinkError::None) {
        // The close is marked before the message is shown, so it already stands while the user
        // reads the error.
        live_.closeOnNextTick();
        showLinkError(shell_.host(), s.identity.stationId, error);
        return;
    }
    // The low byte comes first: F0 3F is 0x3FF0, or 16368, which is 0 percent.
    const double signal = lvdtSignalPercent(static_cast<std::uint16_t>(raw[0] | (raw[1] << 8)));
    // From 0, a steady signal of 50 gives 10, 18, then 24.4, which is shown as 24. Truncation also
    // shows everything between -1 and 1 as 0, and that is the zero countZeroTicks looks for.
    filtered_ += (signal - filtered_) * filterShare;
    const int shown = static_cast<int>(std::trunc(filtered_));
    if (shown != signalShown_) {
        signalShown_ = shown;
        changed_ = true;
    }
    countZeroTicks();
}

void LvdtSetup::countZeroTicks()
{
    if (!adjustMode_ || signalShown_ != 0) {
        zeroTicks_ = 0;
        return;
    }
    // The beep comes on the eleventh successive zero reading, and counting then starts again. One
    // reading other than zero, or leaving adjust mode, clears the count.
    if (++zeroTicks_ > zeroTicksBeforeBeep) {
        shell_.host().beep();
        zeroTicks_ = 0;
    }
}

// --------------------------------------------------------------- commands --

void LvdtSetup::writeAndSave()
{
    ControllerSession& s = shell_.session();
    Host& host = shell_.host();
    const auto at = static_cast<std::size_t>(offsetIndex_);
    // The save follows only a successful write, and the pending value is brought level only when
    // both succeeded.
    LinkError error = writeParam(shell_.link(), s, host, offsetIndex_, s.currentValues[at]);
    if (error == LinkError::None)
        error = saveInController(shell_.link(), s, host, offsetIndex_);
    if (error != LinkError::None) {
        showLinkError(host, s.identity.stationId, error);
        return;
    }
    s.pendingValues[at] = s.currentValues[at];
}

bool LvdtSetup::send(char code)
{
    ControllerSession& s = shell_.session();
    const LinkError error = sendCode(shell_.link(), s.identity.stationId, code);
    if (error != LinkError::None) {
        showLinkError(shell_.host(), s.identity.stationId, error);
        return false;
    }
    return true;
}

void LvdtSetup::start()
{
    if (!valid() || adjustMode_ || closed_)
        return;
    const ScreenPollHold hold(live_);
    if (shell_.host().ask(lvdtStartQuestion, " ", Buttons::YesNo, Icon::Question) != Answer::Yes)
        return;
    writeAndSave();
    // The mode changes only if the code got through, so after a failed send Start remains
    // available.
    if (send(codeAdjustFeedback)) {
        adjustMode_ = true;
        changed_ = true;
    }
}

void LvdtSetup::restart()
{
    if (!valid() || !adjustMode_ || closed_)
        return;
    shell_.host().beep();
    const ScreenPollHold hold(live_);
    writeAndSave();
    // The controller gets time to settle after the save before it is told to run. If that code
    // fails, adjust mode stays on and Restart can be used again.
    delayMs(shell_.host(), settleMs_);
    if (send(codeRunController)) {
        adjustMode_ = false;
        zeroTicks_ = 0;
        changed_ = true;
    }
}

void LvdtSetup::step(int delta)
{
    if (!adjustMode_ || closed_)
        return;
    const ScreenPollHold hold(live_);
    // Adding to the cell rather than to the shown number keeps the fraction of a float parameter:
    // 12.5 becomes 13.5.
    setOffsetCell(offsetCell() + delta);
    applyOffset();
}

void LvdtSetup::sliderReleased(int position)
{
    if (!adjustMode_ || closed_)
        return;
    const ScreenPollHold hold(live_);
    setOffsetCell(static_cast<double>(position) + offsetMinimum(settings()));
    applyOffset();
}

void LvdtSetup::applyOffset()
{
    const double value = offsetCell();
    // The limits are applied in the cell before the write, so "+" at the upper limit sends that
    // limit again and nothing beyond it.
    if (value > offsetMaximum(settings()))
        setOffsetCell(offsetMaximum(settings()));
    else if (value < offsetMinimum(settings()))
        setOffsetCell(offsetMinimum(settings()));
    offsetShown_ = nearestInt(offsetCell());
    // Written live; saved in the controller's memory only by Restart and closing.
    ControllerSession& s = shell_.session();
    const auto at = static_cast<std::size_t>(offsetIndex_);
    const LinkError error = writeParam(shell_.link(), s, shell_.host(), offsetIndex_, s.currentValues[at]);
    if (error != LinkError::None)
        showLinkError(shell_.host(), s.identity.stationId, error);
    else
        s.pendingValues[at] = s.currentValues[at];
    delayMs(shell_.host(), settleMs_);
    changed_ = true;
}

void LvdtSetup::closeSequence()
{
    // The flag is set before anything else, so a second call returns at once, even during the wait
    // below.
    if (std::exchange(closed_, true))
        return;
    live_.stop();
    if (!valid())
        return;
    shell_.host().beep();
    writeAndSave();
    delayMs(shell_.host(), settleMs_);
    // Sent whether or not adjust mode was on, and also after a failed save.
    send(codeRunController);
    adjustMode_ = false;
}

}  // namespace kvx
