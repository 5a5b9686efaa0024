/*
 * Shows a monitor page in a window of its own and turns input into page calls or plots. The canvas
 * passes keys and clicks to the frame, the frame changes the page, and refreshView() brings the
 * result to the screen. tick() runs the page first, then a close that is due, then the plots'
 * sampling, and requests a frame if the page changed. A close may be refused in closeEvent() and
 * carried out by a later tick. openMotionData() is the way in, and opens nothing while the
 * window's slot is taken.
 */
#include "monitor/motion_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "link/host.h"
#include "monitor/data_log_dialog.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/etched_frame.h"
#include "ui/resource_icon.h"
#include "ui/screen_font.h"
#include "ui/text_page_view.h"

namespace kvx {

namespace {

QColor qtColour(PageColour colour)
{
    // The enum's values serve directly as QRgb. fromRgb() ignores the alpha byte, so the colour is
    // opaque whatever that byte holds.
    return QColor::fromRgb(static_cast<QRgb>(colour));
}

// The hint area at the top of the client, filled grey again when the pointer leaves a button.
const QRect hintArea(3, 3, 248, 18);

}  // namespace

// The client: light grey, the etched frame, the range frames, the button hint,
// then the page's cells that the paint covers; blank grey cells leave what is
// beneath visible.
class MonitorCanvas final : public TextPageView {
public:
    // The cells are placed at the frame's origin, the same offset that clickAt() takes off a pixel
    // and paintBeneath() adds to the range frames.
    MonitorCanvas(MonitorFrame& frame, const QFont& font, QWidget* parent)
        : TextPageView(frame.page().page(), font, parent,
                       {QPoint(MonitorFrame::originX, MonitorFrame::originY), qtColour(PageColour::LightGrey),
                        ShowThrough{PageColour::LightGrey, true}}),
          frame_(frame)
    {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    bool event(QEvent* event) override
    {
        // Tab belongs to the page, not to the focus chain.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Keys with Shift, Ctrl or Alt go on to Qt and keep their usual meaning. The keypad
            // modifier is let through because the keypad's Enter carries it.
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)
                if (frame_.key(key->key()))
                    return true;
        }
        return QWidget::event(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            frame_.clickAt(event->position().toPoint());
        else if (event->button() == Qt::RightButton)
            frame_.dispatch(MonitorFrame::cmdMultiPlot);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Qt sends the first press of a double click to mousePressEvent(), so on the left button
        // the cell under the pointer has already been through clickAt() when the plot is asked
        // for.
        if (event->button() == Qt::LeftButton)
            frame_.dispatch(MonitorFrame::cmdMultiPlot);
        else if (event->button() == Qt::RightButton)
            frame_.dispatch(MonitorFrame::cmdXyPlot);
    }

    void paintBeneath(QPainter& painter, const QRect& area) override
    {
        const QSize cell = cellSize();
        drawEtchedFrame(painter, rect());
        for (const RangeFrame& r : frame_.rangeFrames()) {
            // Ranges are given in page cells, so they follow the font's cell size as the text
            // does.
            const QPoint from(r.left * cell.width() + MonitorFrame::originX, r.top * cell.height() + MonitorFrame::originY);
            const QPoint to(r.right * cell.width() + MonitorFrame::originX, r.bottom * cell.height() + MonitorFrame::originY);
            drawEtchedFrame(painter, QRect(from, to));
        }
        if (!frame_.hint().isEmpty() && area.intersects(hintArea)) {
            painter.setFont(font());
            painter.setPen(Qt::black);
            // drawText() takes the baseline, so adding the ascent puts the top of the text at 3,
            // the top of hintArea.
            painter.drawText(frame_.hintX_, 3 + QFontMetrics(font()).ascent(), frame_.hint());
        }
    }

private:
    MonitorFrame& frame_;
};

MonitorFrame::MonitorFrame(ShellServices& services, QWidget* parent, std::shared_ptr<MonitorPage> page, Slot slot)
    : CommandFrame(parent), services_(services), page_(std::move(page)),
      window_(services, *this, *this, slot, &page_->live()),
      frames_(services.frames(), *this, [this] { refreshView(); }),
      plotSource_(services, *page_),
      plots_(std::make_unique<PlotWindows>(services, plotSource_, *this))
{
    setWindowFlag(Qt::Window);
    // The window deletes itself once a close is accepted, so openMotionData() keeps no pointer to
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("KVXH"));

    setMenus({{QStringLiteral("&Graphs"),
               {{cmdMultiPlot, QStringLiteral("&Multiplot histogram")}, {cmdXyPlot, QStringLiteral("&X-Y plot")}}}});
    QAction* graphs = menuBar()->actions().value(0);
    // Each action is inserted directly before Graphs, so the bar keeps the order of this list:
    // Exit, the blank item, Data Log, Graphs.
    for (auto [id, text] : {std::pair{cmdExit, "E&xit"}, std::pair{cmdBlank, ""}, std::pair{cmdDataLog, "&Data Log"}}) {
        auto* action = new QAction(QString::fromLatin1(text), menuBar());
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id = id] { dispatch(id); });
        menuBar()->insertAction(graphs, action);
    }
    setToolbar({{cmdMultiPlot, QString(), QStringLiteral("MultiPlot"), false, 0},
                {cmdXyPlot, QString(), QStringLiteral("XYPlot"), false, 0}});
    toolbar()->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (int id : {cmdMultiPlot, cmdXyPlot}) {
        QToolButton* button = toolButton(id);
        button->setText(id == cmdMultiPlot ? QStringLiteral("MultiPlot") : QStringLiteral("XYPlot"));
        // The filter tells eventFilter() when the pointer enters or leaves a button, which is what
        // shows and clears the hint.
        button->installEventFilter(this);
    }
    window_.addLayoutShortcuts();

    const HostSettings& settings = services_.settings();
    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    canvas_ = new MonitorCanvas(*this, screenFont(settings.screenFont.name, settings.screenFont.size, parent), scroller_);
    // Must be set before the first naturalClientSize(), which multiplies by it.
    cell_ = canvas_->cellSize();
    // The page fills the client (its etched frame runs round the whole of it)
    // and scrolls when the client is smaller than its natural size.
    canvas_->setMinimumSize(naturalClientSize());
    scroller_->setWidget(canvas_);
    scroller_->setWidgetResizable(true);
    setCentralWidget(scroller_);
    refreshView();

    // Frame = natural client + (25, 80), at the main window + (30, 25), kept on the screen.
    QSize size = naturalClientSize() + QSize(25, 80);
    QPoint corner(30, 25);
    if (parent)
        corner += parent->frameGeometry().topLeft();
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // The 100-pixel floor wins over the screen's edge: with the right edge at 1919 and the
        // corner at 1880, the 39 pixels left become a width of 100.
        size.setWidth(std::max(100, std::min(size.width(), available.right() - corner.x())));
        size.setHeight(std::max(100, std::min(size.height(), available.bottom() - corner.y())));
    }
    move(corner);
    resize(size);
    canvas_->setFocus();

    window_.enter();
    refreshTitle();
}

QWidget* MonitorFrame::canvas() const
{
    return canvas_;
}

void MonitorFrame::setRangeFrames(std::vector<RangeFrame> ranges)
{
    ranges_ = std::move(ranges);
    canvas_->update();
}

QSize MonitorFrame::naturalClientSize() const
{
    // For cells of 8 by 16 pixels and the smallest page, 20 by 5, this gives 191 by 130.
    return {cell_.width() * (page_->naturalColumns() + 2) + 15, page_->naturalRows() * cell_.height() + 50};
}

QRegion MonitorFrame::refreshView()
{
    return canvas_->refresh();
}

void MonitorFrame::clickAt(const QPoint& pixel)
{
    // Integer division as the page's cells count them (truncated towards zero).
    const int column = (pixel.x() - originX) / cell_.width();
    // With cells 16 pixels high, a point 33 below the origin is in row 2, and one up to 15 above
    // it still counts as row 0.
    const int row = (pixel.y() - originY) / cell_.height();
    if (page_->selectAt(column, row))
        refreshView();
}

bool MonitorFrame::key(int keyCode)
{
    // True tells the canvas that the key is used up; false hands it back to Qt. Tab and Space
    // change labels and so go on to refreshView(), while the others return without touching the
    // page.
    switch (keyCode) {
    case Qt::Key_Tab: page_->tab(); break;
    case Qt::Key_Space: page_->toggleFocused(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: openSinglePlot(); return true;
    case Qt::Key_Escape: window_.closeSoon(); return true;
    default: return false;
    }
    refreshView();
    return true;
}

void MonitorFrame::dispatch(int command)
{
    switch (command) {
    // The qualified name matters: a plain close() would be the frame's own, which calls
    // window_.forceClose() instead of sending a close event.
    case cmdExit: QMainWindow::close(); return;
    case cmdDataLog: runDataLog(); return;
    case cmdMultiPlot: plots_->openMultiPlot(); return;
    case cmdXyPlot: plots_->openXyPlot(); return;
    default: return;  // the blank item
    }
}

void MonitorFrame::openSinglePlot()
{
    const int focus = page_->focusIndex();
    // The focus index counts from 1, so Enter does nothing until Tab has given an item the focus.
    if (focus <= 0)
        return;
    const MonitorPage::FocusEntry& entry = page_->focusList()[static_cast<std::size_t>(focus - 1)];
    plots_->openSinglePlot({entry.group, entry.item});
}

void MonitorFrame::runDataLog()
{
    // Lives until exec() has returned, so the page's polls are held off for the whole life of the
    // dialog and released however it ends.
    const ScreenPollHold hold(page_->live());
    TDatalog dialog(services_, page_->voltmeter(), this);
    dialog.exec();
}

void MonitorFrame::tick()
{
    // While a plot is open the page's values stay as they are; the plots sample.
    page_->plotsOpen = plots_->anyOpen();
    // plotsOpen has to be set before this call, which reads it. The call in turn comes before
    // sample(), so the clock the plots see through plotSource_ is this tick's.
    page_->tick(services_.clockMs());
    // A close requested (or a failed read) on an earlier tick closes now;
    // not while a dialog is up, which may be one of the plots' own.
    if (page_->live().closeDue()) {
        if (window_.closeMustWait())
            return;
        plots_->closeSinglePlots();
        window_.closeAfterTick();
        return;
    }
    plots_->sample();
    refreshTitle();
    // What the tick changed is shown at the next frame.
    if (page_->page().changed())
        frames_.request();
}

void MonitorFrame::close()
{
    window_.forceClose();
}

void MonitorFrame::refreshTitle()
{
    const QString caption = QString::fromLatin1(page_->caption());
    // This runs on every tick that does not close, so the title is set only when the caption has
    // really changed, for example with another station.
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

ScreenRect MonitorFrame::geometry() const
{
    return window_.geometry();
}

void MonitorFrame::setGeometry(const ScreenRect& rect)
{
    window_.setGeometry(rect);
}

void MonitorFrame::closeEvent(QCloseEvent* event)
{
    // While polls are allowed and the session is online a close only marks
    // itself; the next tick closes. Offline no tick would ever come.
    if (!window_.closeGoesAhead()) {
        event->ignore();
        return;
    }
    event->accept();
    // The plots take their data from this frame's page through plotSource_, so they are closed
    // before the frame is deleted.
    plots_->closeAll();
    if (QWidget* main = parentWidget())
        main->raise();
}

bool MonitorFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        auto* button = qobject_cast<QToolButton*>(watched);
        if (button && event->type() == QEvent::Enter) {
            // The button's left edge is taken in the frame's coordinates. The MultiPlot hint
            // starts there but not left of 3, where hintArea begins; the XYPlot hint starts 24
            // pixels further right.
            const int left = button->mapTo(this, QPoint(0, 0)).x();
            const bool multi = button == toolButton(cmdMultiPlot);
            showHint(multi ? QStringLiteral("MultiPlot") : QStringLiteral("XYPlot"),
                     multi ? std::max(left, 3) : left + 24);
        } else if (button) {
            showHint(QString(), 3);
        }
    }
    return CommandFrame::eventFilter(watched, event);
}

void MonitorFrame::showHint(const QString& text, int x)
{
    hint_ = text;
    hintX_ = x;
    // A hint at x 100 reaches to 349, past the right edge of hintArea at 250, so both are
    // repainted. Including hintArea also meets the test in paintBeneath(), which draws the hint
    // only when that area is touched.
    canvas_->update(hintArea.united(QRect(x, 3, 250, 18)));
}

// The page's clock starts from services.clockMs(), the same source tick() passes on later, so
// elapsed time counts from the opening of the window.
TMotionFrame::TMotionFrame(ShellServices& services, QWidget* parent)
    : MonitorFrame(services, parent, std::make_shared<MonitorPage>(services, false, services.clockMs()), Slot::MotionData)
{
    setWindowIcon(resourceIcon(QStringLiteral(":/bmp1003.svg")));
}

void openMotionData(ShellServices& services, QWidget* parent, bool /*offline*/)
{
    const auto& groups = services.session().motionGroups;
    // Without a group that has items there is nothing to show, so the call ends silently; the beep
    // is for a window that is already open.
    if (!groups || std::none_of(groups->begin(), groups->end(), [](const MonitorGroup& g) { return g.itemCount > 0; }))
        return;
    if (services.registry().isOpen(Slot::MotionData)) {
        services.host().beep();
        return;
    }
    auto* window = new TMotionFrame(services, parent);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
