#include "memtools/block_read_dialog.h"

#include <QApplication>
#include <QCloseEvent>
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
#include "ui/text_page_view.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

// The drawn area starts this far down the client, below the controls.
constexpr int dumpLeft = 10;
constexpr int dumpTop = 100;
// Test Communications reads the analog inputs, 16 bytes.
constexpr const char* testLength = "16";
// While a continuous read waits for a box or an upload to give the line back.
constexpr int heldRetryMs = 10;

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// What stops a continuous read: a left click (in a window or on its frame) or a key.
bool stopsContinuousRead(const QEvent& event)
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

}  // namespace

TBlkrd::TBlkrd(ShellServices& shell, QWidget* parent)
    : MemoryToolWindow(shell, parent, Slot::BlockRead), shell_(shell), logic_(shell),
      frames_(shell.frames(), *this, [this] { view_->refresh(); })
{
    const HostSettings& settings = shell_.settings();
    view_ = new TextPageView(logic_.page(), screenFont(settings.screenFont.name, settings.screenFont.size, this),
                             this, {QPoint(0, 0), palette().window().color(), std::nullopt});
    const QSize cell = view_->cellSize();
    view_->setGeometry(QRect(QPoint(dumpLeft, dumpTop), view_->sizeHint()));
    setFixedSize(BlockReader::pageColumns * cell.width() + 20, 10 * cell.height() + 88);

    (new QLabel("Address", this))->setGeometry(10, 8, 60, 20);
    address_ = new QLineEdit(qt(logic_.addressText()), this);
    address_->setGeometry(70, 8, 80, 22);
    address_->setMaxLength(8);
    (new QLabel("Length ", this))->setGeometry(10, 36, 60, 20);
    length_ = new QLineEdit(qt(logic_.lengthText()), this);
    length_->setGeometry(70, 36, 80, 22);
    length_->setMaxLength(4);
    connect(address_, &QLineEdit::editingFinished, this,
            [this] { address_->setText(qt(logic_.takeAddress(address_->text().toStdString()))); });
    connect(length_, &QLineEdit::editingFinished, this,
            [this] { length_->setText(qt(logic_.takeLength(length_->text().toStdString()))); });

    addButton(cmdConnect, "&C", " Connect ", {10, 64, 32, 28});
    addButton(cmdReadContinuous, "&M", "Read Continuous", {46, 64, 32, 28});
    addButton(cmdReadOnce, "&O", "Read Once", {82, 64, 32, 28});
    addButton(cmdTestCommunications, "&T", "Test Communications", {118, 64, 32, 28});
    placeHints({158, 68, width() - 164, 20});

    turns_.setSingleShot(true);
    connect(&turns_, &QTimer::timeout, this, [this] { turn(); });
    enter(parent, {40, 75});
}

TBlkrd::~TBlkrd()
{
    watchInput(false);
    // The edits lose their focus while the window's base goes: their
    // editingFinished must not reach this half-destroyed window.
    address_->disconnect(this);
    length_->disconnect(this);
}

QPushButton* TBlkrd::button(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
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
    QLineEdit* wrong = prepared == BlockReader::Prepared::LengthZero   ? length_
                       : prepared == BlockReader::Prepared::OutOfReach ? address_
                                                                       : nullptr;
    if (wrong) {
        wrong->setFocus();
        wrong->selectAll();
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
    watchInput(true);
    turns_.start(0);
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
    // The editors ask their questions while this controller is still online.
    if (!shell_.registry().closeEditorsForAnotherController())
        return;
    shell_.session().identity.online = false;
    shell_.refreshTitle();
    if (!shell_.registry().isOpen(Slot::Connect))
        openConnectWindow(shell_, this);
    refreshTitle();
}

// One turn of the continuous read; the next is queued behind whatever the
// event loop has to do meanwhile (paints, input, other windows' timers).
void TBlkrd::turn()
{
    switch (logic_.turn()) {
    case BlockReader::Turn::Read:
        // What the reads changed is drawn at the next frame, not after every read.
        frames_.request();
        turns_.start(0);
        break;
    case BlockReader::Turn::Held: turns_.start(heldRetryMs); break;
    case BlockReader::Turn::Finished:
        watchInput(false);
        frames_.showNow();
        break;
    case BlockReader::Turn::Idle: break;
    }
}

// While a continuous read runs, every event of the program passes here first.
void TBlkrd::watchInput(bool on)
{
    if (on && !watchingInput_)
        qApp->installEventFilter(this);
    else if (!on && watchingInput_)
        qApp->removeEventFilter(this);
    watchingInput_ = on;
}

bool TBlkrd::eventFilter(QObject* watched, QEvent* event)
{
    // While a box or an upload holds the line, the read waits and the input is theirs.
    const bool reading = watchingInput_ && logic_.running() && shell_.session().pollingEnabled;
    if (reading && stopsContinuousRead(*event)) {
        logic_.requestStop();
        if (!turns_.isActive())
            turns_.start(0);
        return true;
    }
    return MemoryToolWindow::eventFilter(watched, event);
}

void TBlkrd::closeEvent(QCloseEvent* event)
{
    // During a continuous read the first close stops the read, the second closes.
    if (!screenWindow().forced() && !logic_.mayClose()) {
        event->ignore();
        return;
    }
    turns_.stop();
    watchInput(false);
    MemoryToolWindow::closeEvent(event);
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
