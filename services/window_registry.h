// The main window's registry of child windows: one slot per kind of screen, so
// each screen exists at most once, and the order in which the main timer
// serves the open ones.
#pragma once

#include <array>
#include <cstddef>
#include <functional>

namespace kvx {

enum class Slot {
    ActiveList, Connect, DataLog, Calibration, ControlWord, Application, ValveCode, VelocityTable,
    PressureTable, MotionData, Status, Voltmeter, VoltmeterFrame, Lvdt, Parameter1, Parameter2, FaultMask,
    TableBuilder, Security, MultiPlot, XyPlot, SinglePlot1, SinglePlot2, SinglePlot3, SinglePlot4,
    BlockRead, BlockWrite, Line,
    Count
};

// Where a window stands on the desktop, in pixels.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A child window as the main window sees it.
class Screen {
public:
    virtual ~Screen() = default;
    // One service of the main timer.
    virtual void tick() {}
    // Whether the screen wants the timer at all (the timer sleeps otherwise).
    virtual bool polls() const { return false; }
    // Asked before the main window closes the screen; false keeps it open.
    virtual bool mayClose() { return true; }
    // Asked before another controller is connected: a screen holding edits
    // asks its closing question with Cancel besides; false (Cancel) keeps it
    // open, and with it the present controller.
    virtual bool mayCloseForAnotherController() { return mayClose(); }
    // Closes the window; it leaves its slot as it goes.
    virtual void close() = 0;
    virtual void refreshTitle() {}
    virtual void minimize() {}
    // For window layouts.
    virtual ScreenRect geometry() const { return {}; }
    virtual void setGeometry(const ScreenRect&) {}
    // The table builder's drawing step, run after the polls.
    virtual bool drawing() const { return false; }
    virtual void drawStep() {}
    // The table builder puts its curve into the session's stored table.
    virtual void storeTable() {}
};

class WindowRegistry {
public:
    Screen* at(Slot slot) const { return slots_[index(slot)]; }
    bool isOpen(Slot slot) const { return at(slot) != nullptr; }
    // False when the slot is taken: a screen exists at most once.
    bool enter(Slot slot, Screen& screen);
    void leave(Slot slot, const Screen& screen);
    bool anyPolling() const;
    bool empty() const;

    // One tick of the main timer. A tick that arrives while another runs (an
    // event pump inside a screen's tick) returns at once. `processEvents` runs
    // after every sixth tick of the motion data frame and the voltmeter frame.
    void tick(bool pollingEnabled, const std::function<void()>& processEvents);

    // Closes, of the live windows, those that agree to close.
    void closeLiveWindows();
    // Closes the editors (fault mask, control word, security), then the live windows.
    void closeEditors();
    // The one road to another controller, whichever screen takes it: every
    // open editor and the table builder is asked to close, with Cancel.
    // False, with the rest left open, as soon as one stays open.
    bool closeEditorsForAnotherController();
    void refreshTitles();
    void minimizePlots();
    // Before a controller file is written: an open table builder's curve
    // becomes the stored table, which the file holds.
    void storeOpenTable();

private:
    static std::size_t index(Slot slot) { return static_cast<std::size_t>(slot); }
    void closeIfAgreed(Slot slot);

    std::array<Screen*, static_cast<std::size_t>(Slot::Count)> slots_{};
    bool busy_ = false;
    unsigned motionTicks_ = 0;
    unsigned voltmeterFrameTicks_ = 0;
};

}  // namespace kvx
