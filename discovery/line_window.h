// The Line window (Window menu): the health of the line as a table, a row per
// station (requests, answers, retries, time-outs, check-byte errors, NAKs and
// the answer times), with a Reset button and the port's own facts beneath.
// It follows the link's counters four times a second and redraws only what
// changed; it sends nothing on the line itself.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "discovery/line_report.h"
#include "services/window_registry.h"
#include "ui/screen_window.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace kvx {

class ShellServices;

class TLine final : public QWidget, public Screen {
public:
    // Enters Slot::Line.
    TLine(ShellServices& services, QWidget* parent);

    // Screen
    void close() override { window_.forceClose(); }
    ScreenRect geometry() const override { return window_.geometry(); }
    void setGeometry(const ScreenRect& rect) override { window_.setGeometry(rect); }

    // Takes the counters and the port's facts now (the timer does it on its own).
    void refresh();
    QTableWidget& table() { return *table_; }
    QLabel& facts() { return *facts_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showRows(const std::vector<LineRow>& rows);
    void showFacts();

    ShellServices& services_;
    ScreenWindow window_;
    QTableWidget* table_ = nullptr;
    QLabel* facts_ = nullptr;
    QPushButton* reset_ = nullptr;
    QTimer refresh_;
    std::uint64_t shownRevision_ = ~std::uint64_t{0};
};

// Opens the Line window, or raises the open one.
void openLineWindow(ShellServices& services, QWidget* parent);

}  // namespace kvx
