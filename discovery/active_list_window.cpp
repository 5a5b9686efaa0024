#include "discovery/active_list_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <utility>

#include "link/host.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "ui/manual.h"
#include "ui/screen_font.h"
#include "ui/text_page_view.h"

namespace kvx {

namespace {

// The top of the list's first row, in pixels: the buttons and the headings
// line (at y = 8) sit above it.
constexpr int listTop = 48;
constexpr int headingsTop = 8;

// Two lines around `frame` (edges inclusive) that make it look sunken: grey
// over black at the top and left, light grey inside white at the bottom and right.
void drawSunkenFrame(QPainter& painter, const QRect& frame)
{
    const QRect inner = frame.adjusted(1, 1, -1, -1);
    auto edges = [&painter](const QRect& r, QColor topLeft, QColor bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    edges(frame, QColor(128, 128, 128), Qt::white);
    edges(inner, Qt::black, QColor(192, 192, 192));
}

// The whole client: the headings line among the buttons, the ids and found
// stations in a sunken frame below, passing clicks on as page cells.
class ListView final : public TextPageView {
public:
    using CellAction = std::function<void(Qt::MouseButton, bool doubleClick, int column, int row)>;

    ListView(const TextPage& page, const QFont& font, QWidget* parent, CellAction action)
        : TextPageView(page, font, parent), action_(std::move(action))
    {
    }

    // The client's size: 73 characters by 19 lines and the button bar.
    QSize clientSize() const
    {
        const QSize cell = cellSize();
        return {cell.width() * ActiveList::pageColumns, cell.height() * ActiveList::pageRows + listTop};
    }
    // The page cell under a point of the client; row -1 above the list.
    std::pair<int, int> cellAt(const QPoint& at) const
    {
        const QSize cell = cellSize();
        const int row = at.y() < listTop ? -1 : (at.y() - listTop) / cell.height() + 1;
        return {at.x() / cell.width(), row};
    }

protected:
    // Page row 0 holds the headings; rows 1..18 the ids, row r at (r - 1) lines below the list's top.
    int rowTop(int row) const override
    {
        return row == 0 ? headingsTop : (row - 1) * cellSize().height() + listTop;
    }
    void paintEvent(QPaintEvent* event) override
    {
        TextPageView::paintEvent(event);
        const QSize cell = cellSize();
        const int w = cell.width();
        const int h = cell.height();
        QPainter painter(this);
        drawSunkenFrame(painter,
                        QRect(QPoint(w / 2, listTop - h / 2), QPoint(72 * w + w / 2, 18 * h + h / 2 + listTop)));
    }
    void mousePressEvent(QMouseEvent* event) override { pass(event, false); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { pass(event, true); }

private:
    void pass(QMouseEvent* event, bool doubleClick)
    {
        const auto [column, row] = cellAt(event->position().toPoint());
        action_(event->button(), doubleClick, column, row);
    }

    CellAction action_;
};

QPushButton* makeButton(QWidget* parent, const char* text, const char* tooltip, int x)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setToolTip(QString::fromLatin1(tooltip));
    button->setGeometry(x, 3, 32, 32);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TActiveList::TActiveList(ShellServices& services, QWidget* parent, bool atStart)
    : QWidget(parent, Qt::Window), services_(services), logic_(services, atStart),
      window_(services, *this, *this, Slot::ActiveList)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("KVXH"));
    setFocusPolicy(Qt::StrongFocus);

    connectButton_ = makeButton(this, "&C", "Connect", 0);
    connectButton_->setDefault(true);
    searchButton_ = makeButton(this, "&S", "Search", 34);
    helpButton_ = makeButton(this, "&H", "Help", 68);
    autoSearch_ = new QCheckBox(QStringLiteral("&Auto Search"), this);
    autoSearch_->setGeometry(102, 8, 110, 18);
    autoSearch_->setFocusPolicy(Qt::NoFocus);
    autoSearch_->setChecked(services_.settings().autoSearch != 0);

    const FontSetting& fontSetting = services_.settings().screenFont;
    auto* view = new ListView(logic_.page(), screenFont(fontSetting.name, fontSetting.size, parent), this,
                              [this](Qt::MouseButton button, bool doubleClick, int column, int row) {
                                  if (button == Qt::LeftButton && doubleClick)
                                      logic_.doubleClickAt(column, row);
                                  else if (button == Qt::LeftButton)
                                      logic_.clickAt(column, row);
                                  else if (button == Qt::RightButton)
                                      logic_.statsAt(column, row);
                                  afterAction();
                              });
    view_ = view;
    // Under the buttons and the check box, which stay on top of it.
    view->lower();
    view->setGeometry(QRect(QPoint(0, 0), view->clientSize()));
    resize(view->clientSize());
    if (parent) {
        const QRect frame = parent->frameGeometry();
        move(frame.left() + 30, frame.top() + 75);
    }

    QObject::connect(connectButton_, &QPushButton::clicked, this, [this] {
        logic_.connectSelected();
        afterAction();
    });
    QObject::connect(searchButton_, &QPushButton::clicked, this, [this] {
        logic_.search();
        afterAction();
    });
    QObject::connect(helpButton_, &QPushButton::clicked, this, [this] { openHelp(); });
    QObject::connect(autoSearch_, &QCheckBox::toggled, this,
                     [this](bool on) { services_.settings().autoSearch = on ? 1 : 0; });

    window_.enter();
    // Every opening starts a search, once the window is up.
    QTimer::singleShot(0, this, [this] {
        logic_.search();
        afterAction();
    });
}

void TActiveList::tick()
{
    logic_.tick();
    afterAction();
}

bool TActiveList::mayClose()
{
    return logic_.mayClose();
}

ScreenRect TActiveList::geometry() const
{
    return window_.geometry();
}

void TActiveList::setGeometry(const ScreenRect& rect)
{
    window_.setGeometry(rect);
}

void TActiveList::afterAction()
{
    view_->refresh();
    if (logic_.closeRequested() && !closing_)
        close();
}

void TActiveList::openHelp()
{
    openManual(services_.host(), manual::activeList);
}

void TActiveList::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        logic_.connectSelected();
    } else if (key == Qt::Key_Escape) {
        close();
        return;
    } else if (key == Qt::Key_Up) {
        logic_.selectPrevious();
    } else if (key == Qt::Key_Down) {
        logic_.selectNext();
    } else if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        logic_.quickConnect(static_cast<char>(key));
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    afterAction();
}

void TActiveList::closeEvent(QCloseEvent* event)
{
    if (!logic_.mayClose()) {
        event->ignore();
        return;
    }
    closing_ = true;
    services_.settings().autoSearch = autoSearch_->isChecked() ? 1 : 0;
    logic_.clearAutoConnect();
    window_.leave();
    services_.refreshTitle();
    event->accept();
}

void openActiveList(ShellServices& services, QWidget* parent, bool atStart)
{
    // A station connected from the list is another controller: the editors go first.
    if (!services.registry().closeEditorsForAnotherController())
        return;
    if (auto* open = dynamic_cast<TActiveList*>(services.registry().at(Slot::ActiveList))) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* window = new TActiveList(services, parent, atStart);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
