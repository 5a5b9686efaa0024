// The state every screen served by the main timer shares: whether it may poll,
// whether it is still live, and the close handshake. A live screen closes only
// between its polls: a close asked for while it is live (Exit, Escape, the
// close box, a failed read) is marked and carried out by its next tick, so no
// window goes away in the middle of a transaction.
#pragma once

namespace kvx {

class LiveScreen {
public:
    // What a tick may do, decided at its start.
    enum class Tick {
        Close,    // a marked close is due now: the screen stops; its window closes
        Skipped,  // one of the ticks after opening that let a new page settle
        Idle,     // polls are held off or the session is offline
        Poll,
    };

    // The screen's own polls (held off while it shows a child window or a box).
    bool polling() const { return polling_; }
    void setPolling(bool on) { polling_ = on; }
    // Still served by ticks; false once the close has been carried out.
    bool active() const { return active_; }
    // A close is marked for the next tick.
    bool closePending() const { return closePending_; }
    // The last tick carried out the close: the window leaves the registry and closes.
    bool closeDue() const { return closeDue_; }

    // A close request. True when the window may close at once (the screen is
    // no longer live); otherwise the close is marked for the next tick, which
    // comes while the screen is open, polling or not.
    bool requestClose();
    // Marks the close for the next tick (a failed read ends the screen).
    void closeOnNextTick() { closePending_ = true; }
    // A close the main window forces: the screen stops at once.
    void stop();

    // The start of every tick (`online`: the session has a controller).
    Tick beginTick(bool online);
    // The next `count` ticks do not poll (a new page settles first).
    void skipTicks(int count) { skipTicks_ = count > 0 ? count : 0; }

private:
    bool polling_ = true;
    bool active_ = true;
    bool closePending_ = false;
    bool closeDue_ = false;
    int skipTicks_ = 0;
};

// Holds a screen's own polls off while it lives and restores the state it found.
class ScreenPollHold {
public:
    explicit ScreenPollHold(LiveScreen& screen) : screen_(screen), was_(screen.polling())
    {
        screen_.setPolling(false);
    }
    ~ScreenPollHold() { screen_.setPolling(was_); }
    ScreenPollHold(const ScreenPollHold&) = delete;
    ScreenPollHold& operator=(const ScreenPollHold&) = delete;

private:
    LiveScreen& screen_;
    bool was_;
};

}  // namespace kvx
