#include "monitor/voltmeter_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>

#include <algorithm>
#include <cstring>

#include "discovery/connect_window.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "ui/etched_frame.h"
#include "ui/screen_font.h"
#include "ui/text_page_view.h"

namespace kvx {

namespace {

constexpr int margin = 4;  // the page's origin in the client area
constexpr int panelWidth = 34;

QColor qtColour(PageColour colour)
{
    return QColor::fromRgb(static_cast<QRgb>(colour));
}

// The page on light grey, over the client's etched frame and one frame per
// panel; blank grey cells leave the frames beneath visible.
class VoltmeterCanvas final : public TextPageView {
public:
    VoltmeterCanvas(TVoltmeter& window, const QFont& font, QWidget* parent)
        : TextPageView(window.logic().page(), font, parent,
                       {QPoint(margin, margin), qtColour(PageColour::LightGrey),
                        ShowThrough{PageColour::LightGrey, true}}),
          window_(window)
    {
    }

protected:
    void paintBeneath(QPainter& painter, const QRect&) override
    {
        const Voltmeter& logic = window_.logic();
        const QString caption = QString::fromLatin1(logic.caption());
        if (window_.windowTitle() != caption)
            window_.setWindowTitle(caption);
        const QSize cell = cellSize();
        drawEtchedFrame(painter, rect());
        for (const auto& panel : logic.layout().panels) {
            // The frame's top line runs through the middle of the header row.
            const int left = panel.column * cell.width() + margin - cell.width() / 2;
            const int top = panel.row * cell.height() + margin + cell.height() / 2;
            const int bottom = (panel.row + panel.channels + 1) * cell.height() + margin + cell.height() / 2;
            drawEtchedFrame(painter, QRect(left, top, panelWidth * cell.width(), bottom - top));
            // The header breaks the frame's line, the blanks between its words included.
            const int headerLength = static_cast<int>(std::strlen(panel.header));
            painter.fillRect(QRect((panel.column + 3) * cell.width() + margin, panel.row * cell.height() + margin,
                                   headerLength * cell.width(), cell.height()),
                             qtColour(PageColour::LightGrey));
        }
    }

private:
    TVoltmeter& window_;
};

}  // namespace

TVoltmeter::TVoltmeter(ShellServices& shell, QWidget* parent)
    : LiveWindowOf(window_, parent, Qt::Window), shell_(shell), logic_(shell),
      window_(shell, *this, *this, Slot::Voltmeter, &logic_.live()),
      frames_(shell.frames(), *this, [this] { canvas_->refresh(); })
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("KVXH");

    auto* exitAction = menuBar()->addAction("E&xit");
    connect(exitAction, &QAction::triggered, this, [this] { command(cmdExit); });
    auto* connectAction = menuBar()->addAction("&Connect");
    connect(connectAction, &QAction::triggered, this, [this] { command(cmdConnect); });
    window_.addLayoutShortcuts();

    const HostSettings& settings = shell_.settings();
    scroller_ = new QScrollArea(this);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller_->setFrameShape(QFrame::NoFrame);
    canvas_ = new VoltmeterCanvas(*this, screenFont(settings.screenFont.name, settings.screenFont.size, this), scroller_);
    cell_ = canvas_->cellSize();
    scroller_->setWidget(canvas_);
    scroller_->setWidgetResizable(false);
    setCentralWidget(scroller_);
    applyLayout();
    resize(canvas_->width(), canvas_->height() + menuBar()->sizeHint().height());

    if (parent) {
        const QPoint corner = parent->frameGeometry().topLeft();
        move(corner.x() + 20, corner.y() + 75);
    }
    window_.enter();
}

// The page takes the layout's natural size: (columns + 2) by (rows + 2)
// characters. The window opens at that size and keeps the one a layout or the
// user gives it afterwards: another station's page scrolls in it.
void TVoltmeter::applyLayout()
{
    const VoltmeterLayout& layout = logic_.layout();
    const QSize natural((layout.columns + 2) * cell_.width(), (layout.rows + 2) * cell_.height());
    canvas_->resize(natural);
    canvas_->refresh();
    canvas_->update();
}

void TVoltmeter::command(int id)
{
    switch (id) {
    case cmdExit: QMainWindow::close(); return;
    case cmdConnect:
        if (shell_.registry().isOpen(Slot::Connect))
            return;
        {
            // No poll runs while the connect window is made. It belongs to the
            // main window, so that it outlives this one.
            const ScreenPollHold hold(logic_.live());
            openConnectWindow(shell_, parentWidget());
        }
        return;
    default: return;
    }
}

void TVoltmeter::tick()
{
    switch (logic_.tick()) {
    case Voltmeter::TickResult::Close: window_.closeAfterTick(); return;
    case Voltmeter::TickResult::Relayout: applyLayout(); return;
    default: break;
    }
    // The cells this tick changed are painted at the next frame.
    if (logic_.page().changed())
        frames_.request();
}

void TVoltmeter::refreshTitle()
{
    setWindowTitle(QString::fromLatin1(logic_.caption()));
}

void TVoltmeter::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        window_.closeSoon();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// A close request while the voltmeter is live only marks the close; the next tick closes.
void TVoltmeter::closeEvent(QCloseEvent* event)
{
    closeGoesAhead(*event);
}

void openVoltmeter(ShellServices& shell, QWidget* parent)
{
    if (shell.registry().isOpen(Slot::Voltmeter))
        return;
    auto* window = new TVoltmeter(shell, parent);
    window->show();
}

}  // namespace kvx
