// The LVDT setup screen's logic: the LVDT signal, read on every tick and
// filtered, shown as a number and as a marker on a bar; the LVDT offset
// parameter shown as a number. After the user agrees that the controller
// stops, the controller goes into its adjustment mode (code '1') and the
// offset can be changed live with "+", "-" and a slider; Restart, and every
// close, writes the offset, saves it and sets the controller running (code '0').
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "link/link_error.h"
#include "services/live_screen.h"
#include "tables/table_axes.h"

namespace kvx {

class ShellServices;
struct LvdtSettings;

namespace lvdtcmd {
inline constexpr int slider = 107;
inline constexpr int restart = 307;  // Alt+R
inline constexpr int start = 309;    // Alt+N
inline constexpr int plus = 310;     // numeric pad "+"
inline constexpr int minus = 311;    // numeric pad "-"
}  // namespace lvdtcmd

inline constexpr char codeRunController = '0';
inline constexpr char codeAdjustFeedback = '1';
// The wait between saving the offset and the next command to the controller.
inline constexpr unsigned lvdtSettleMs = 500;

inline constexpr std::string_view lvdtStartQuestion = "THE KVX WILL STOP OPERATING\nDO YOU WANT TO CONTINUE?";
inline constexpr std::string_view lvdtAdjustText = "* ADJUST FEEDBACK DEVICE *";

// The signal in percent for a raw word: raw * 200 / 32736 - 100.
double lvdtSignalPercent(std::uint16_t raw);

// Where everything stands, for a screen font of average width w and height h.
struct LvdtGeometry {
    LvdtGeometry(int w, int h);

    int w;
    int h;
    int barWidth;  // B = 20 w

    int clientWidth() const { return 40 * w + 8; }
    // 13 lines below the 30 pixels of the button strip: the last line (the
    // adjust text at 12 h + 30) must fit.
    int clientHeight() const { return 13 * h + 8 + 30; }
    EdgeRect bar() const;                  // filled in the button face, outlined 2 pixels black
    int barLeft() const { return 9 * w + w / 2 + 2; }
    int rulerY() const;                     // h - 2 below the bar's bottom
    // The x of ruler mark i of `ticks` (ticks + 1 marks, 6 pixels high).
    int rulerMark(int i, int ticks) const;
    // The x of the "0" of a scale from `minimum` to `maximum` (at `left` + 9 w + 2
    // plus the zero's share of the bar), when the scale holds 0 inside.
    std::optional<int> zeroLabelX(int minimum, int maximum) const;
    // The marker's x for a signal, kept on the bar, and the yellow block round it.
    int markerX(int signal, int minimum, int maximum) const;
    EdgeRect markerBlock(int x) const;
    // The black line at x is drawn only strictly inside the block's range.
    bool markerLine(int x) const;
    int markerLeft() const { return 9 * w + w / 4 + 5; }  // xm
};

class LvdtSetup {
public:
    // `settleMs`: the wait before code '0' after the offset was saved.
    explicit LvdtSetup(ShellServices& shell, unsigned settleMs = lvdtSettleMs);

    // No parameter carries the offset number: the window closes right after set-up.
    bool valid() const { return offsetIndex_ >= 0; }
    const LvdtSettings& settings() const;

    // One tick of the main timer. A due close runs the closing sequence first.
    void tick();
    LiveScreen& live() { return live_; }
    bool requestClose() { return live_.requestClose(); }
    bool closeDue() const { return live_.closeDue(); }

    void start();
    void restart();
    // "+" and "-" (adjust mode only), and the slider released at `position`.
    void step(int delta);
    void sliderReleased(int position);
    // Closing: write and save the offset, wait, send '0'. Runs once.
    void closeSequence();
    bool closed() const { return closed_; }

    bool adjustMode() const { return adjustMode_; }
    bool startEnabled() const { return !adjustMode_; }
    bool restartEnabled() const { return adjustMode_; }
    double filteredSignal() const { return filtered_; }
    int signalShown() const { return signalShown_; }
    int offsetShown() const { return offsetShown_; }
    int beepCount() const { return zeroTicks_; }
    // The signal value and offset texts ("%4d") and the scale texts.
    static std::string number(int value);

    int sliderMaximum() const;
    int sliderPosition() const;
    // Ruler marks every so many units; 0 without a ruler.
    int sliderTickInterval() const;

    // Set when something shown changed since the window last painted.
    bool takeChange() { return std::exchange(changed_, false); }

    // "LVDT adjust for" and the current station.
    std::string caption() const;

private:
    double offsetCell() const;
    void setOffsetCell(double value);
    void writeAndSave();
    // Clamps the offset cell to its limits, shows it and writes it.
    void applyOffset();
    bool send(char code);
    void readSignal();
    void countZeroTicks();

    ShellServices& shell_;
    unsigned settleMs_;
    LiveScreen live_;
    int offsetIndex_ = -1;
    double filtered_ = 0;
    int signalShown_ = 0;
    int offsetShown_ = 0;
    int zeroTicks_ = 0;
    bool adjustMode_ = false;
    bool closed_ = false;
    bool changed_ = true;
};

}  // namespace kvx
