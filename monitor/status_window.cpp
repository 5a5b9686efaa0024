#include "monitor/status_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "discovery/connect_window.h"
#include "services/commands.h"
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
        painter.fillRect(rect(), lightGrey);
        drawEtchedFrame(painter, rect());
    }
};

}  // namespace

TKVXStatus::TKVXStatus(ShellServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), logic_(services)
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
    canvas_ = new Canvas;
    const FontSetting& fontSetting = services_.settings().screenFont;
    view_ = new TextPageView(logic_.page(), screenFont(fontSetting.name, fontSetting.size, parent), canvas_);
    const QSize cell = view_->cellSize();
    view_->setGeometry(margin, margin, cell.width() * StatusMonitor::pageColumns,
                       cell.height() * StatusMonitor::pageRows);
    canvas_->setFixedSize(naturalSize());
    scroller_->setWidget(canvas_);
    layout->addWidget(scroller_);
    resize(naturalSize().width(), naturalSize().height() + menu->sizeHint().height());

    // The main window's layout commands.
    auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    QObject::connect(open, &QShortcut::activated, this, [this] { services_.forwardToMain(mainwin::cmdOpenLayout); });
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    QObject::connect(save, &QShortcut::activated, this, [this] { services_.forwardToMain(mainwin::cmdSaveLayout); });

    if (parent) {
        const QRect frame = parent->frameGeometry();
        move(frame.left() + 30, frame.top() + 75);
    }

    if (logic_.empty()) {
        // Nothing to show: the screen closes in its set-up.
        forced_ = true;
        QTimer::singleShot(0, this, [this] { QWidget::close(); });
        return;
    }
    entered_ = services_.registry().enter(Slot::Status, *this);
    services_.screensChanged();
    refreshTitle();
}

TKVXStatus::~TKVXStatus()
{
    if (entered_)
        services_.registry().leave(Slot::Status, *this);
}

QSize TKVXStatus::naturalSize() const
{
    const QSize cell = view_->cellSize();
    const int rows = std::max(services_.session().faultCount, 0) + 3;
    return {StatusMonitor::pageColumns * cell.width() + margin,
            std::min(rows, StatusMonitor::pageRows) * cell.height() + margin};
}

void TKVXStatus::leaveRegistry()
{
    if (!entered_)
        return;
    entered_ = false;
    services_.registry().leave(Slot::Status, *this);
    services_.screensChanged();
}

void TKVXStatus::tick()
{
    logic_.tick();
    if (logic_.closeDue()) {
        leaveRegistry();
        // Closed once the timer's handler has returned.
        QTimer::singleShot(0, this, [this] { QWidget::close(); });
        return;
    }
    refreshTitle();
    view_->refresh();
}

void TKVXStatus::close()
{
    forced_ = true;
    QWidget::close();
}

void TKVXStatus::refreshTitle()
{
    const QString caption = QString::fromStdString(logic_.caption());
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

ScreenRect TKVXStatus::geometry() const
{
    const QRect r = frameGeometry();
    return {r.left(), r.top(), r.width(), r.height()};
}

void TKVXStatus::setGeometry(const ScreenRect& rect)
{
    move(rect.left, rect.top);
    resize(rect.width, rect.height);
}

void TKVXStatus::command(int id)
{
    switch (id) {
    case cmdExit: QWidget::close(); break;
    case cmdConnect:
        if (!services_.registry().isOpen(Slot::Connect)) {
            logic_.setPolling(false);
            openConnectWindow(services_, this);
            logic_.setPolling(true);
        }
        break;
    case cmdReset:
        logic_.reset();
        view_->refresh();
        break;
    default: break;
    }
}

void TKVXStatus::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        QWidget::close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TKVXStatus::closeEvent(QCloseEvent* event)
{
    // A live screen closes only from a tick: the request marks the close.
    if (!forced_ && !logic_.requestClose()) {
        event->ignore();
        return;
    }
    logic_.setPolling(false);
    leaveRegistry();
    event->accept();
}

void openStatusWindow(ShellServices& services, QWidget* parent)
{
    if (auto* open = dynamic_cast<TKVXStatus*>(services.registry().at(Slot::Status))) {
        open->raise();
        open->activateWindow();
        return;
    }
    if (services.session().faultCount <= 0)
        return;
    auto* window = new TKVXStatus(services, parent);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
