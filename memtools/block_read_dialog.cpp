#include "memtools/block_read_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cstdio>

#include "discovery/connect_window.h"
#include "link/memory_map.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/changed_cells_view.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

// The drawn area starts this far down the client, below the controls.
constexpr int dumpLeft = 10;
constexpr int dumpTop = 100;
constexpr int hintPixelHeight = 14;
// Test Communications reads the analog inputs, 16 bytes.
constexpr const char* testLength = "16";
// While a continuous read waits for a box or an upload to give the line back.
constexpr int heldRetryMs = 10;
const QColor lightGrey(192, 192, 192);

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

void paintGrey(QWidget& widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, lightGrey);
    palette.setColor(QPalette::WindowText, Qt::black);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

}  // namespace

TBlkrd::TBlkrd(ShellServices& shell, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      shell_(shell), logic_(shell), window_(shell, *this, *this, Slot::BlockRead)
{
    setAttribute(Qt::WA_DeleteOnClose);
    paintGrey(*this);

    const HostSettings& settings = shell_.settings();
    view_ = new ChangedCellsView(logic_.page(), screenFont(settings.screenFont.name, settings.screenFont.size, this),
                                 this);
    paintGrey(*view_);
    const QSize cell = view_->cellSize();
    view_->setGeometry(QRect(QPoint(dumpLeft, dumpTop), view_->sizeHint()));
    setFixedSize(BlockReader::pageColumns * cell.width() + 20, 10 * cell.height() + 88);

    auto* addressLabel = new QLabel("Address", this);
    addressLabel->setGeometry(10, 8, 60, 20);
    address_ = new QLineEdit(this);
    address_->setGeometry(70, 8, 80, 22);
    address_->setMaxLength(8);
    address_->setObjectName("105");
    auto* lengthLabel = new QLabel("Length ", this);
    lengthLabel->setGeometry(10, 36, 60, 20);
    length_ = new QLineEdit(this);
    length_->setGeometry(70, 36, 80, 22);
    length_->setMaxLength(4);
    length_->setObjectName("106");
    address_->setText(qt(logic_.addressText()));
    length_->setText(qt(logic_.lengthText()));
    connect(address_, &QLineEdit::editingFinished, this, [this] { address_->setText(qt(logic_.takeAddress(address_->text().toStdString()))); });
    connect(length_, &QLineEdit::editingFinished, this, [this] { length_->setText(qt(logic_.takeLength(length_->text().toStdString()))); });

    addButton(cmdConnect, "&C", " Connect ", {10, 64, 32, 28});
    addButton(cmdReadContinuous, "&M", "Read Continuous", {46, 64, 32, 28});
    addButton(cmdReadOnce, "&O", "Read Once", {82, 64, 32, 28});
    addButton(cmdTestCommunications, "&T", "Test Communications", {118, 64, 32, 28});
    hint_ = new QLabel(this);
    QFont hintFont = plotFont(this);
    hintFont.setPixelSize(hintPixelHeight);
    hint_->setFont(hintFont);
    hint_->setGeometry(158, 68, width() - 164, 20);

    turns_.setSingleShot(true);
    connect(&turns_, &QTimer::timeout, this, [this] { turn(); });

    if (parent) {
        const QPoint corner = parent->frameGeometry().topLeft();
        move(corner.x() + 40, corner.y() + 75);
    }
    window_.addLayoutShortcuts();
    window_.enter();
    refreshTitle();
}

TBlkrd::~TBlkrd()
{
    if (watchingInput_)
        qApp->removeEventFilter(this);
}

QPushButton* TBlkrd::addButton(int id, const char* text, const char* hintText, QRect place)
{
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    button->setGeometry(place);
    button->setObjectName(QString::number(id));
    button->setProperty("hint", QString::fromLatin1(hintText));
    button->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, [this, id] { command(id); });
    return button;
}

QPushButton* TBlkrd::button(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

QString TBlkrd::hint() const
{
    return hint_->text();
}

void TBlkrd::close()
{
    window_.forceClose();
}

void TBlkrd::refreshTitle()
{
    const QString caption = qt(logic_.caption());
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

ScreenRect TBlkrd::geometry() const
{
    return window_.geometry();
}

void TBlkrd::setGeometry(const ScreenRect& rect)
{
    window_.setGeometry(rect);
}

void TBlkrd::command(int id)
{
    if (!logic_.mayClose())
        return;
    switch (id) {
    case cmdReadOnce: readOnce(); break;
    case cmdReadContinuous: readContinuous(); break;
    case cmdTestCommunications: testCommunications(); break;
    case cmdConnect: connectController(); break;
    default: break;
    }
}

bool TBlkrd::prepare()
{
    const BlockReader::Prepared prepared =
        logic_.prepare(address_->text().toStdString(), length_->text().toStdString());
    address_->setText(qt(logic_.addressText()));
    length_->setText(qt(logic_.lengthText()));
    view_->refresh();
    if (prepared == BlockReader::Prepared::LengthZero) {
        length_->setFocus();
        length_->selectAll();
    } else if (prepared == BlockReader::Prepared::OutOfReach) {
        address_->setFocus();
        address_->selectAll();
    }
    return prepared == BlockReader::Prepared::Ready;
}

void TBlkrd::readOnce()
{
    if (!prepare())
        return;
    logic_.readOnce();
    view_->refresh();
}

void TBlkrd::readContinuous()
{
    if (!prepare())
        return;
    logic_.startContinuous();
    qApp->installEventFilter(this);
    watchingInput_ = true;
    scheduleTurn(0);
}

void TBlkrd::testCommunications()
{
    char address[12] = {};
    std::snprintf(address, sizeof address, "%X", static_cast<unsigned>(memory::signalBlock));
    address_->setText(QString::fromLatin1(address));
    length_->setText(QString::fromLatin1(testLength));
    readContinuous();
}

void TBlkrd::connectController()
{
    shell_.session().identity.online = false;
    shell_.refreshTitle();
    if (!shell_.registry().isOpen(Slot::Connect))
        openConnectWindow(shell_, this);
    refreshTitle();
}

void TBlkrd::scheduleTurn(int ms)
{
    turns_.start(ms);
}

// One turn of the continuous read; the next is queued behind whatever the
// event loop has to do meanwhile (paints, input, other windows' timers).
void TBlkrd::turn()
{
    switch (logic_.turn()) {
    case BlockReader::Turn::Read:
        view_->refresh();
        scheduleTurn(0);
        break;
    case BlockReader::Turn::Held: scheduleTurn(heldRetryMs); break;
    case BlockReader::Turn::Finished: finishContinuous(); break;
    case BlockReader::Turn::Idle: break;
    }
}

void TBlkrd::finishContinuous()
{
    if (watchingInput_)
        qApp->removeEventFilter(this);
    watchingInput_ = false;
    view_->refresh();
}

bool TBlkrd::stopsContinuousRead(const QEvent& event) const
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::Shortcut: return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
        return static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton;
    default: return false;
    }
}

bool TBlkrd::eventFilter(QObject* watched, QEvent* event)
{
    if (watchingInput_ && logic_.running() && stopsContinuousRead(*event)) {
        logic_.requestStop();
        if (!turns_.isActive())
            scheduleTurn(0);
        return true;
    }
    if (auto* pressed = qobject_cast<QPushButton*>(watched)) {
        if (event->type() == QEvent::Enter)
            hint_->setText(pressed->property("hint").toString());
        else if (event->type() == QEvent::Leave)
            hint_->clear();
    }
    return QWidget::eventFilter(watched, event);
}

void TBlkrd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        QWidget::close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TBlkrd::closeEvent(QCloseEvent* event)
{
    // During a continuous read the first close stops the read, the second closes.
    if (!window_.forced() && !logic_.mayClose()) {
        event->ignore();
        return;
    }
    turns_.stop();
    if (watchingInput_)
        qApp->removeEventFilter(this);
    watchingInput_ = false;
    window_.closeGoesAhead();
    event->accept();
}

void openBlockRead(ShellServices& shell, QWidget* parent)
{
    if (shell.registry().isOpen(Slot::BlockRead))
        return;
    auto* window = new TBlkrd(shell, parent);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
