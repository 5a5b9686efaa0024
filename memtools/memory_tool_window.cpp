/*
 * Builds the common window of the memory tools and ties its buttons to command(). A derived window
 * adds its buttons and hint place first and calls enter() last, which takes the slot and asks
 * caption() for the title. Hints travel as a property on each button and are shown by the event
 * filter.
 */
#include "memtools/memory_tool_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "ui/screen_font.h"

namespace kvx {

namespace {

constexpr int hintPixelHeight = 14;
const QColor lightGrey(192, 192, 192);
const char* const hintProperty = "hint";

}  // namespace

MemoryToolWindow::MemoryToolWindow(ShellServices& shell, QWidget* parent, Slot slot)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      window_(shell, *this, *this, slot)
{
    // Closing destroys the window, so a pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, lightGrey);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    hint_ = new QLabel(this);
    QFont hintFont = plotFont(this);
    hintFont.setPixelSize(hintPixelHeight);
    hint_->setFont(hintFont);
}

void MemoryToolWindow::placeHints(QRect place)
{
    hint_->setGeometry(place);
}

void MemoryToolWindow::enter(QWidget* parent, QPoint offset)
{
    // Without a parent the position is left to the window system.
    if (parent)
        move(parent->frameGeometry().topLeft() + offset);
    window_.addLayoutShortcuts();
    window_.enter();
    refreshTitle();
}

QPushButton* MemoryToolWindow::addButton(int id, const char* text, const char* hintText, QRect place)
{
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    button->setGeometry(place);
    button->setObjectName(QString::number(id));
    button->setProperty(hintProperty, QString::fromLatin1(hintText));
    button->installEventFilter(this);
    // The click goes through the virtual command(), so a press and a direct call take the same
    // path.
    connect(button, &QPushButton::clicked, this, [this, id] { command(id); });
    return button;
}

QString MemoryToolWindow::hint() const
{
    return hint_->text();
}

void MemoryToolWindow::close()
{
    window_.forceClose();
}

void MemoryToolWindow::refreshTitle()
{
    const QString title = QString::fromStdString(caption());
    if (windowTitle() != title)
        setWindowTitle(title);
}

ScreenRect MemoryToolWindow::geometry() const
{
    return window_.geometry();
}

void MemoryToolWindow::setGeometry(const ScreenRect& rect)
{
    window_.setGeometry(rect);
}

bool MemoryToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (event->type() == QEvent::Enter)
            hint_->setText(button->property(hintProperty).toString());
        else if (event->type() == QEvent::Leave)
            hint_->clear();
    }
    // The event is passed on, so the button still reacts to the pointer itself.
    return QWidget::eventFilter(watched, event);
}

void MemoryToolWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Qualified on purpose: a plain close() would call this class's own override, which goes
        // through forceClose().
        QWidget::close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MemoryToolWindow::closeEvent(QCloseEvent* event)
{
    // Runs for a close by the user too, so the registry side hears of it before the window is
    // deleted.
    window_.closeGoesAhead();
    event->accept();
}

}  // namespace kvx
