// The LVDT setup window (TLVDT): the signal bar with its marker, the offset,
// Start and Restart, and in adjust mode the offset slider with "-" and "+".
// Ticks, commands and close requests go to LvdtSetup; a close waits for the
// next tick, which writes and saves the offset and sets the controller running.
#pragma once

#include <QWidget>

#include <optional>

#include "services/window_registry.h"
#include "tables/lvdt_setup.h"
#include "ui/live_window.h"
#include "ui/screen_window.h"
#include "ui/window_frames.h"

class QKeyEvent;
class QPushButton;
class QSlider;

namespace kvx {

class ShellServices;

class TLVDT final : public LiveWindowOf<QWidget> {
public:
    // Enters Slot::Lvdt; without the offset parameter the window closes at once.
    // `settleMs`: the wait before code '0' (tests shorten it).
    TLVDT(ShellServices& shell, QWidget* parent, unsigned settleMs = lvdtSettleMs);

    LvdtSetup& logic() { return logic_; }
    const LvdtGeometry& layout() const { return geometry_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* restartButton() const { return restart_; }
    QPushButton* plusButton() const { return plus_; }
    QPushButton* minusButton() const { return minus_; }
    QSlider* slider() const { return slider_; }
    // The x of the marker last drawn; none before the first.
    std::optional<int> markerDrawn() const { return markerDrawn_; }

    void command(int id);

    // Screen
    void tick() override;
    void refreshTitle() override;

protected:
    // The numeric pad's "+" and "-" step the offset, as the buttons do.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void syncControls();

    ShellServices& shell_;
    LvdtSetup logic_;
    ScreenWindow window_;
    LvdtGeometry geometry_;
    QPushButton* start_ = nullptr;
    QPushButton* restart_ = nullptr;
    QPushButton* plus_ = nullptr;
    QPushButton* minus_ = nullptr;
    QSlider* slider_ = nullptr;
    std::optional<int> markerDrawn_;
    bool syncing_ = false;
    WindowFrames frames_;
};

// Main window command 121: opens the LVDT setup window unless it is open.
void openLvdtSetup(ShellServices& shell, QWidget* parent);

}  // namespace kvx
