/*
 * Buttons, shortcuts, keypad keys and slider movement all end in command(), which passes the
 * request to logic_ and then brings the controls and the picture in line with what logic_ holds.
 * tick() runs the logic and then either has the window closed or asks frames_ for a repaint.
 * paintEvent() takes values from logic_ and pixel positions from geometry_, and keeps nothing but
 * the marker column it drew. Code that changes logic_ by another path has to refresh the controls
 * and the painting itself.
 */
#include "tables/lvdt_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QKeyEvent>
#include <QShortcut>
#include <QSlider>

#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/etched_frame.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

const QColor lightGrey(192, 192, 192);
constexpr int stripHeight = 27;
constexpr int adjustTextLength = 26;

// The average character width and the height become the w and h units in which the constructor and
// paintEvent() place text and controls.
LvdtGeometry geometryFor(const QFont& font)
{
    const QFontMetrics metrics(font);
    return {metrics.averageCharWidth(), metrics.height()};
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

}  // namespace

// Members are built in the order of their declaration, so logic_ has to stand before window_,
// which takes the address of logic_.live(). The base receives window_ before that member is
// constructed and can do no more than bind to it at that point.
TLVDT::TLVDT(ShellServices& shell, QWidget* parent, unsigned settleMs)
    : LiveWindowOf(window_, parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), shell_(shell),
      logic_(shell, settleMs),
      window_(shell, *this, *this, Slot::Lvdt, &logic_.live()),
      geometry_(geometryFor(screenFont(shell.settings().screenFont.name, shell.settings().screenFont.size, parent))),
      frames_(shell.frames(), *this, [this] { update(); })
{
    // Qt deletes the window once it has closed, which is why openLvdtSetup() can create it and
    // keep no pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("LVDT Setup"));
    const FontSetting& fontSetting = shell_.settings().screenFont;
    setFont(screenFont(fontSetting.name, fontSetting.size, parent));
    const int w = geometry_.w;
    const int h = geometry_.h;
    setFixedSize(geometry_.clientWidth(), geometry_.clientHeight());

    const auto button = [this](const QString& face, const QString& tip, int x, int y) {
        auto* b = new QPushButton(face, this);
        b->setGeometry(x, y, 22, 16);
        b->setToolTip(tip);
        // A click on Start or Restart leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    start_ = button(QStringLiteral("\u25B6"), QStringLiteral("Start"), 2, 2);
    restart_ = button(QStringLiteral("\u21BB"), QStringLiteral("Restart"), 26, 2);
    minus_ = new QPushButton(QStringLiteral("-"), this);
    minus_->setGeometry(6 * w + 2, 9 * h + 30, 16, 16);
    plus_ = new QPushButton(QStringLiteral("+"), this);
    plus_->setGeometry(31 * w + 2, 9 * h + 30, 16, 16);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setGeometry(9 * w + 2, 9 * h + 30, 21 * w, 2 * h);
    slider_->setRange(0, logic_.sliderMaximum());
    // With an interval of 0 Qt would choose a spacing itself, so the marks are switched off in
    // that case.
    slider_->setTickPosition(logic_.sliderTickInterval() > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
    slider_->setTickInterval(logic_.sliderTickInterval());

    connect(start_, &QPushButton::clicked, this, [this] { command(lvdtcmd::start); });
    connect(restart_, &QPushButton::clicked, this, [this] { command(lvdtcmd::restart); });
    connect(plus_, &QPushButton::clicked, this, [this] { command(lvdtcmd::plus); });
    connect(minus_, &QPushButton::clicked, this, [this] { command(lvdtcmd::minus); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { command(lvdtcmd::slider); });
    // Keys and clicks beside the handle move it without a drag.
    connect(slider_, &QSlider::valueChanged, this, [this] {
        // syncControls() sets the slider from code, and that raises valueChanged too; without
        // syncing_ it would come back as a second command inside the first. Positions passed
        // during a drag are skipped, and sliderReleased sends the final one.
        if (!syncing_ && !slider_->isSliderDown())
            command(lvdtcmd::slider);
    });
    // The numeric pad's keys come as key presses (a shortcut bound to them is
    // never matched): see keyPressEvent.
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::ALT | Qt::Key_N), lvdtcmd::start},
        {QKeySequence(Qt::ALT | Qt::Key_R), lvdtcmd::restart}};
    for (const auto& [sequence, id] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        // The lambda runs long after the keys array is gone, so it captures its own copy of the
        // id.
        const int commandId = id;
        connect(shortcut, &QShortcut::activated, this, [this, commandId] { command(commandId); });
    }
    window_.addLayoutShortcuts();

    if (parent) {
        // A parent frame at (100, 100) puts the window at (130, 175).
        const QRect main = parent->frameGeometry();
        move(main.left() + 30, main.top() + 75);
    }
    syncControls();
    if (!logic_.valid()) {
        // No parameter carries the offset: the window closes right after set-up.
        window_.closeAfterTick();
        return;
    }
    // Reached with a valid logic_ only; the branch above leaves before entering.
    window_.enter();
}

// Derives the enabled and visible state and the slider position from logic_, so it has to run
// after whatever may have changed them. syncing_ stays set around setValue() to keep that change
// from being taken for the user's.
void TLVDT::syncControls()
{
    syncing_ = true;
    const bool adjust = logic_.adjustMode();
    start_->setEnabled(logic_.startEnabled());
    restart_->setEnabled(logic_.restartEnabled());
    for (QWidget* control : {static_cast<QWidget*>(minus_), static_cast<QWidget*>(plus_),
                             static_cast<QWidget*>(slider_)})
        control->setVisible(adjust);
    slider_->setValue(logic_.sliderPosition());
    syncing_ = false;
}

// An unknown id returns before the refresh; the known ones end with the controls synced and a
// repaint queued, even when logic_ changed nothing.
void TLVDT::command(int id)
{
    switch (id) {
    case lvdtcmd::start: logic_.start(); break;
    case lvdtcmd::restart: logic_.restart(); break;
    case lvdtcmd::plus: logic_.step(+1); break;
    case lvdtcmd::minus: logic_.step(-1); break;
    case lvdtcmd::slider: logic_.sliderReleased(slider_->value()); break;
    default: return;
    }
    syncControls();
    update();
}

void TLVDT::keyPressEvent(QKeyEvent* event)
{
    // Qt gives the same key code for the plus of the main keyboard and that of the keypad, so the
    // modifier tells them apart. Other keys go on to QWidget.
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (keypad && event->key() == Qt::Key_Plus)
        command(lvdtcmd::plus);
    else if (keypad && event->key() == Qt::Key_Minus)
        command(lvdtcmd::minus);
    else
        QWidget::keyPressEvent(event);
}

void TLVDT::tick()
{
    logic_.tick();
    // Tested before the repaint request: a window about to close asks for no further frame.
    if (logic_.closeDue()) {
        window_.closeAfterTick();
        return;
    }
    // What the tick changed is painted at the next frame.
    if (logic_.takeChange())
        frames_.request();
}

void TLVDT::refreshTitle()
{
    const QString caption = text(logic_.caption());
    // The comparison avoids setting a title that is already there.
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TLVDT::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const LvdtGeometry& g = geometry_;
    const int w = g.w;
    const int h = g.h;
    // drawText() expects the baseline, while the positions below name the top of the text, so
    // write() adds the ascent.
    const int ascent = QFontMetrics(font()).ascent();
    const auto write = [&](int x, int y, const QString& s) { painter.drawText(x, y + ascent, s); };
    painter.fillRect(rect(), lightGrey);
    // The raised strip behind the two buttons.
    drawRaisedStrip(painter, QRect(0, 0, width(), stripHeight), palette().color(QPalette::Button));

    const LvdtSettings& s = logic_.settings();
    const int signalMin = s.first.numbers[0];
    const int signalMax = s.first.numbers[1];
    const int signalTicks = s.first.numbers[2];
    painter.setPen(palette().color(QPalette::WindowText));
    write(8 * w + 2, 30, QStringLiteral("LVDT Signal:"));
    write(21 * w + 2, 30, text(LvdtSetup::number(logic_.signalShown())));
    write(6 * w + 2, 2 * h + 30, text(LvdtSetup::number(signalMin)));
    write(26 * w + 2, 2 * h + 30, text(LvdtSetup::number(signalMax)));
    if (const auto zero = g.zeroLabelX(signalMin, signalMax))
        write(*zero, 2 * h + 30, QStringLiteral("0"));

    const EdgeRect bar = g.bar();
    painter.fillRect(bar.left, bar.top, bar.width(), bar.height(), palette().color(QPalette::Button));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(bar.left, bar.top, bar.width(), bar.height());
    // The loop includes both ends of the ruler: a count of 10 draws 11 marks. A count of 0 draws
    // neither marks nor base line.
    if (signalTicks > 0) {
        painter.setPen(QPen(Qt::black, 1));
        const int y = g.rulerY();
        painter.drawLine(g.barLeft(), y, g.barLeft() + g.barWidth, y);
        for (int i = 0; i <= signalTicks; ++i)
            painter.drawLine(g.rulerMark(i, signalTicks), y, g.rulerMark(i, signalTicks), y + 6);
    }
    const int x = g.markerX(logic_.signalShown(), signalMin, signalMax);
    const EdgeRect block = g.markerBlock(x);
    painter.fillRect(block.left, block.top, block.width(), block.height(), Qt::yellow);
    if (g.markerLine(x)) {
        painter.setPen(QPen(Qt::black, 1));
        // The bottom of an EdgeRect lies just outside it and drawLine() includes its end point,
        // hence the - 1.
        painter.drawLine(x, block.top, x, block.bottom - 1);
    }
    // Records the column really painted, which can lag behind logic_ until the next paint.
    markerDrawn_ = x;

    painter.setPen(palette().color(QPalette::WindowText));
    write(8 * w + 2, 6 * h + 30, QStringLiteral("LVDT Offset:"));
    write(21 * w + 2, 6 * h + 30, text(LvdtSetup::number(logic_.offsetShown())));
    if (logic_.adjustMode()) {
        const int offsetMin = s.second.numbers[0];
        const int offsetMax = s.second.numbers[1];
        write(6 * w + 2, 8 * h + 30, text(LvdtSetup::number(offsetMin)));
        write(26 * w + 2, 8 * h + 30, text(LvdtSetup::number(offsetMax)));
        if (const auto zero = g.zeroLabelX(offsetMin, offsetMax))
            write(*zero, 8 * h + 30, QStringLiteral("0"));
        // The length is passed explicitly, so the text needs no terminating zero but must hold at
        // least adjustTextLength characters.
        write(7 * w + 2, 12 * h + 30, QString::fromLatin1(lvdtAdjustText.data(), adjustTextLength));
    }
}

// closeSequence() runs for a close that goes ahead, never for one that is held back.
void TLVDT::closeEvent(QCloseEvent* event)
{
    // While live, a close waits for the next tick, which writes, saves and sends '0'.
    if (closeGoesAhead(*event))
        logic_.closeSequence();
}

void openLvdtSetup(ShellServices& shell, QWidget* parent)
{
    // A second request while the slot is taken does nothing, so two of these windows never work on
    // the offset together.
    if (shell.registry().isOpen(Slot::Lvdt))
        return;
    auto* window = new TLVDT(shell, parent);
    window->show();
}

}  // namespace kvx
