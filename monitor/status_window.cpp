/*
 * Hosts the status logic in a Qt window: a menu, and a scroll area whose canvas carries the view
 * of the logic's text page. Timer ticks go to the logic first, and the window then either closes
 * or updates its title and requests a frame if the page changed. Exit, Escape and the close box
 * all end in closeEvent, which refuses while the screen must wait for a tick. The window deletes
 * itself once a close is accepted, so the opener keeps no pointer.
 */
#include "monitor/status_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "discovery/connect_window.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/etched_frame.h"
#include "ui/screen_font.h"
#include "ui/text_page_view.h"

namespace kvx {

namespace {

// Margin between the client edge and the first character cell, in pixels.
constexpr int margin = 4;
const QColor lightGrey(192, 192, 192);

// The client area: light grey with the etched frame round its edge.
class Canvas final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The fill covers the whole client, so it has to come before the frame is drawn.
        painter.fillRect(rect(), lightGrey);
        drawEtchedFrame(painter, rect());
    }
};

}  // namespace

TKVXStatus::TKVXStatus(ShellServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), logic_(services),
      window_(services, *this, *this, Slot::Status, &logic_.live()),
      frames_(services.frames(), *this, [this] { view_->refresh(); })
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("KVXH"));
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menu = new QMenuBar(this);
    menu->addAction(QStringLiteral("E&xit"), this, [this] { command(cmdExit); });
    menu->addAction(QStringLiteral("&Connect"), this, [this] { command(cmdConnect); });
    menu->addAction(QStringLiteral("&Reset"), this, [this] { command(cmdReset); });
    layout->setMenuBar(menu);

    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it
    // and the view inside it.
    canvas_ = new Canvas;
    const FontSetting& fontSetting = services_.settings().screenFont;
    view_ = new TextPageView(logic_.page(), screenFont(fontSetting.name, fontSetting.size, parent), canvas_);
    const QSize cell = view_->cellSize();
    // The view always spans all 32 page rows, while the canvas may be shorter and clip the unused
    // ones at the bottom.
    view_->setGeometry(margin, margin, cell.width() * StatusMonitor::pageColumns,
                       cell.height() * StatusMonitor::pageRows);
    canvas_->setFixedSize(naturalSize());
    scroller_->setWidget(canvas_);
    layout->addWidget(scroller_);
    // The menu bar takes its height from the window, so it is added to keep the client at its
    // natural size.
    resize(naturalSize().width(), naturalSize().height() + menu->sizeHint().height());

    window_.addLayoutShortcuts();

    if (parent) {
        const QRect frame = parent->frameGeometry();
        move(frame.left() + 30, frame.top() + 75);
    }

    if (logic_.empty()) {
        // Nothing to show: the screen closes in its set-up.
        window_.closeAfterTick();
        return;
    }
    window_.enter();
    refreshTitle();
}

// Three spare rows are added, up to the page's 32. With a fault count of 10 and a cell of 8 by 16
// pixels, the size is 42 x 8 + 4 = 340 by 13 x 16 + 4 = 212.
QSize TKVXStatus::naturalSize() const
{
    const QSize cell = view_->cellSize();
    const int rows = std::max(services_.session().faultCount, 0) + 3;
    return {StatusMonitor::pageColumns * cell.width() + margin,
            std::min(rows, StatusMonitor::pageRows) * cell.height() + margin};
}

void TKVXStatus::tick()
{
    logic_.tick();
    // Checked after the logic's tick, because that call may have made the close due; the title and
    // frame are then skipped.
    if (logic_.closeDue()) {
        window_.closeAfterTick();
        return;
    }
    refreshTitle();
    // What the tick changed is shown at the next frame.
    if (logic_.page().changed())
        frames_.request();
}

void TKVXStatus::close()
{
    window_.forceClose();
}

void TKVXStatus::refreshTitle()
{
    const QString caption = QString::fromStdString(logic_.caption());
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

ScreenRect TKVXStatus::geometry() const
{
    return window_.geometry();
}

void TKVXStatus::setGeometry(const ScreenRect& rect)
{
    window_.setGeometry(rect);
}

void TKVXStatus::command(int id)
{
    switch (id) {
    // The qualified name matters: this class's own close() forces the window shut, while
    // QWidget::close goes through closeEvent and can be deferred.
    case cmdExit: QWidget::close(); break;
    case cmdConnect:
        if (!services_.registry().isOpen(Slot::Connect)) {
            // The hold lives to the end of this block, so it covers the whole openConnectWindow
            // call.
            const ScreenPollHold hold(logic_.live());
            openConnectWindow(services_, this);
        }
        break;
    case cmdReset:
        logic_.reset();
        frames_.showNow();
        break;
    default: break;
    }
}

void TKVXStatus::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape closes; with a modifier it goes to the base class like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        QWidget::close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TKVXStatus::closeEvent(QCloseEvent* event)
{
    // A live screen closes only from a tick: the request marks the close.
    if (!window_.closeGoesAhead()) {
        event->ignore();
        return;
    }
    event->accept();
}

void openStatusWindow(ShellServices& services, QWidget* parent)
{
    // The registry slot keeps the window single: a second request brings the open one forward.
    if (auto* open = dynamic_cast<TKVXStatus*>(services.registry().at(Slot::Status))) {
        open->raise();
        open->activateWindow();
        return;
    }
    // A positive count whose bits have no names still gets past this test; the constructor handles
    // that case.
    if (services.session().faultCount <= 0)
        return;
    auto* window = new TKVXStatus(services, parent);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
