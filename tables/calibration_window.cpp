/*
 * Draws the calibration panel and passes menu, tool-button and key commands on to the
 * CalibrationScreen logic. The frame owns that logic, and the panel holds only a const reference
 * to it, reading the value texts afresh at each paint. On a tick the logic polls first, then a due
 * close is looked for, and after that the two change flags are taken, so buttons and panel are
 * refreshed only when something changed. openCalibration admits one window at a time, and that
 * window deletes itself on closing.
 */
#include "tables/calibration_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "link/host.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/etched_frame.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

constexpr int frameWidth = 580;
constexpr int frameHeight = 300;
constexpr int gap = 12;
const QColor lightGrey(192, 192, 192);

// The length is passed on because a string_view need not end in a zero byte.
QString latin(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

// The width of `count` characters of `font`. The labels are drawn as whole
// texts, so that the values' places follow the font's own width, unrounded:
// rounded down (8 for 8.4), a label ran into its value.
int cells(const QFont& font, int count)
{
    // Rounding comes after the multiplication: 21 characters of 8.4 pixels give 176, where 21
    // cells of 8 would give 168. The lower limit of 1 keeps the columns apart if the font reports
    // no width.
    return qRound(count * std::max<qreal>(1, QFontMetricsF(font).averageCharWidth()));
}

// The right box stands at x = 290, or right of the left box when the screen
// font is wider than the one those places were made for.
int rightBoxLeft(const QFont& font)
{
    // A box is 34 characters wide. At 7 pixels a character the left box ends at 248 and 290
    // stands; at 8.4 it ends at 296 and the right box moves to 306.
    return std::max(290, 10 + cells(font, 34) + 10);
}

}  // namespace

// --------------------------------------------------------- TCalibrateClient --

TCalibrateClient::TCalibrateClient(const CalibrationScreen& logic, const QFont& font, QWidget* parent)
    : QWidget(parent), logic_(logic), hints_(*this)
{
    setFont(font);
    // paintEvent fills the whole rectangle itself, so Qt need not fill it beforehand.
    setAutoFillBackground(false);
}

void TCalibrateClient::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), lightGrey);
    const QFontMetrics metrics(font());
    const int ch = std::max(metrics.height(), 1);
    const int ascent = metrics.ascent();

    const int right = rightBoxLeft(font());
    const int boxWidth = cells(font(), 34);
    drawEtchedFrame(painter, QRect(QPoint(10, 25), QPoint(10 + boxWidth, 8 * ch)));
    drawEtchedFrame(painter, QRect(QPoint(right, 25), QPoint(right + boxWidth, 13 * ch)));
    const auto lines = [&](int x, int valueColumn, const auto& labels, const auto& values) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // drawText takes the baseline, hence the added ascent: with ch 16 and ascent 12 the
            // first row is drawn at y = 44.
            const int y = static_cast<int>(i + 2) * ch + ascent;
            painter.setPen(Qt::black);
            painter.drawText(x, y, latin(labels[i]));
            painter.setPen(Qt::blue);
            // The value goes into the blanks within the label. On the right a seven-character
            // percentage from column 20 ends at column 26, clear of the "[%]" that starts at
            // column 28.
            painter.drawText(x + cells(font(), valueColumn), y, latin(values[i]));
        }
    };
    lines(10, CalibrationScreen::leftValueColumn, CalibrationScreen::leftLabels, logic_.leftValues());
    lines(right + 10, CalibrationScreen::rightValueColumn, CalibrationScreen::rightLabels, logic_.rightValues());

    // Painted last so that the hint lies over the boxes and their text.
    hints_.paint(painter);
}

// ---------------------------------------------------------- TCalibrateFrame --

TCalibrateFrame::TCalibrateFrame(ShellServices& shell, QWidget* parent)
    : LiveWindowOf(window_, parent), shell_(shell), logic_(shell),
      window_(shell, *this, *this, Slot::Calibration, &logic_.live()),
      frames_(shell.frames(), *this, [this] { client_->update(); })
{
    // The window flag makes this a top-level window although it has a parent.
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    using namespace calcmd;
    setMenus({PopupSpec{"&File", {{exit, "E&xit"}}},
              PopupSpec{"&Device",
                        {{calibrate, "&Calibrate"},
                         {exitCalibrate, "&Exit Calibrate"},
                         {captureNull, "Capture &Null"},
                         {captureFullScale, "Capture &FS"},
                         {saveToEeprom, "&Save to eeprom"}}}});
    const std::vector<ButtonSpec> buttons{ButtonSpec{calibrate, ":/bmp1051.svg", "Calibrate"},
                                          ButtonSpec{exitCalibrate, ":/bmp1050.svg", "Exit Calibrate", false, gap},
                                          ButtonSpec{captureNull, ":/bmp1052.svg", "Captue Null"},
                                          ButtonSpec{captureFullScale, ":/bmp1053.svg", "Capture Full Scale", false, gap},
                                          ButtonSpec{saveToEeprom, ":/editor_store.svg", "Save to memory"}};
    setToolbar(buttons);
    window_.addLayoutShortcuts();
    // F7 has its own number, which updateCommands does not enable or disable; whether that command
    // may run is left to the logic's run().
    addAccelerator(QKeySequence(Qt::Key_F7), saveKey);

    const FontSetting& font = shell_.settings().screenFont;
    client_ = new TCalibrateClient(logic_, screenFont(font.name, font.size, this), this);
    setCentralWidget(client_);
    // Each tool button tells the panel its hint while the mouse is over it.
    for (const ButtonSpec& entry : buttons)
        if (QToolButton* button = toolButton(entry.command))
            client_->hints().follow(*button, entry.hint);

    if (parent) {
        const QRect main = parent->frameGeometry();
        move(main.left() + 50, main.top() + 75);
    }
    // 580 x 300, or larger when the panel's font needs it.
    const QFontMetrics metrics(client_->font());
    // This must match the layout in paintEvent: at 8.4 pixels a character the right box starts at
    // 306, is 286 wide and has a margin of 10, so the window grows from 580 to 602.
    const int panelWidth = rightBoxLeft(client_->font()) + cells(client_->font(), 34) + 10;
    const int panelHeight = 13 * metrics.height() + 10;
    // The bars have not been laid out before the first show, so their size hints stand in for
    // their real heights.
    const int chrome = menuBar()->sizeHint().height() + toolbar()->sizeHint().height() + statusBar()->sizeHint().height();
    resize(std::max(frameWidth, panelWidth), std::max(frameHeight, panelHeight + chrome));
    window_.enter();
    refreshTitle();
    updateCommands();
}

void TCalibrateFrame::updateCommands()
{
    using namespace calcmd;
    for (const int command : {calibrate, exitCalibrate, captureNull, captureFullScale, saveToEeprom}) {
        const bool on = logic_.enabled(command);
        if (QAction* action = menuAction(command))
            action->setEnabled(on);
        if (QToolButton* button = toolButton(command)) {
            // Checked is the reverse of available, so a checkable button looks pressed in while
            // its command cannot be used.
            button->setChecked(!on);
            button->setEnabled(on);
        }
    }
}

void TCalibrateFrame::dispatch(int command)
{
    using namespace calcmd;
    switch (command) {
    // The directive makes the calcmd names visible as if they stood in kvx, so exit is the command
    // number here and not the C library function. The close still passes through closeEvent, which
    // can hold it back.
    case exit: QWidget::close(); return;
    case layoutOpen:
    case layoutSave: shell_.forwardToMain(command); return;
    default: break;
    }
    // A refused command changes nothing, so no repaint is needed. Buttons are not refreshed here;
    // they follow at the next tick that reports a change, or with refreshTitle.
    if (logic_.run(command))
        client_->update();
}

void TCalibrateFrame::tick()
{
    logic_.tick();
    // This test comes first so that a window about to close gets no more button updates or paint
    // requests.
    if (logic_.closeDue()) {
        window_.closeAfterTick();
        return;
    }
    if (logic_.takeAvailabilityChange())
        updateCommands();
    // What the tick changed is painted at the next frame.
    if (logic_.takeTextChange())
        frames_.request();
}

void TCalibrateFrame::refreshTitle()
{
    const QString caption = latin(logic_.caption());
    if (windowTitle() != caption)
        setWindowTitle(caption);
    // Done even when the caption is the same, and without taking the availability flag, so the
    // next tick may refresh the buttons once more.
    updateCommands();
}

void TCalibrateFrame::closeEvent(QCloseEvent* event)
{
    // A live screen closes only from a tick: the request marks the close.
    if (!closeGoesAhead(*event))
        return;
    if (QWidget* owner = parentWidget()) {
        owner->raise();
        owner->activateWindow();
    }
}

void openCalibration(ShellServices& shell, QWidget* parent)
{
    if (shell.registry().isOpen(Slot::Calibration)) {
        shell.host().beep();
        return;
    }
    // The hold lasts until the function returns, so it covers building the window as well as
    // showing it.
    const PollingHold hold(shell.session());
    auto* window = new TCalibrateFrame(shell, parent);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
