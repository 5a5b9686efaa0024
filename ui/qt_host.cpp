#include "ui/qt_host.h"

#include "ui/nested_events.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace kvx {

namespace {

QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

Answer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    default: return Answer::Cancel;
    }
}

// The windows named by the BoxesOver that live, the innermost last.
std::vector<QPointer<QWidget>>& namedAskers()
{
    static std::vector<QPointer<QWidget>> askers;
    return askers;
}

QWidget* shownWindow(QWidget* window)
{
    return window && window->isVisible() ? window->window() : nullptr;
}

}  // namespace

BoxesOver::BoxesOver(QWidget* window)
{
    namedAskers().emplace_back(window);
    if (QWidget* shown = shownWindow(window)) {
        shown->raise();
        shown->activateWindow();
    }
}

BoxesOver::~BoxesOver()
{
    namedAskers().pop_back();
}

int captionWidth(const QString& caption)
{
    // Title bars show their text bold and centred between the window's icon
    // and its buttons, leaving as much room on the icon's side as the buttons
    // take on theirs.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    constexpr int titleBarParts = 8;  // three buttons on either side, and the padding
    return metrics.horizontalAdvance(caption) + titleBarParts * metrics.height();
}

void keepCaptionWhole(QWidget& dialog)
{
    const QScreen* screen = dialog.screen();
    const int wanted = captionWidth(dialog.windowTitle());
    dialog.setMinimumWidth(screen ? std::min(wanted, screen->availableGeometry().width()) : wanted);
}

QMessageBox* makeMessageBox(std::string_view text, std::string_view caption, Buttons buttons, Icon icon,
                            QWidget* owner)
{
    // An empty title is replaced by the program's name on the way to the window
    // manager; a blank one stays blank.
    const QString title = caption.empty() ? QStringLiteral(" ") : qt(caption);
    auto* box = new QMessageBox(qtIcon(icon), title, qt(text), qtButtons(buttons), owner);
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() : captionWidth(title);
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(std::min(captionWidth(title), room), 0, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

class QtHost::ActiveWindowWatch final : public QObject {
public:
    ActiveWindowWatch()
    {
        if (qApp)
            qApp->installEventFilter(this);
    }
    ~ActiveWindowWatch() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }
    // The last active window, or, when it has gone (a dialog that closed),
    // the nearest shown window it stood over.
    QWidget* lastShown() const
    {
        for (const QPointer<QWidget>& window : lastChain_)
            if (QWidget* shown = shownWindow(window))
                return shown;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow()) {
                // The window and those it stands over: a dialog is often gone
                // (deleted) by the time its caller asks the next box.
                lastChain_.clear();
                for (QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
                    lastChain_.emplace_back(w);
            }
        return false;
    }

private:
    std::vector<QPointer<QWidget>> lastChain_;
};

QtHost::QtHost() : watch_(std::make_unique<ActiveWindowWatch>()) {}

QtHost::~QtHost() = default;

QWidget* QtHost::askingWindow() const
{
    for (auto named = namedAskers().rbegin(); named != namedAskers().rend(); ++named)
        if (QWidget* shown = shownWindow(named->data()))
            return shown;
    if (QWidget* active = shownWindow(QApplication::activeWindow()))
        return active;
    if (QWidget* last = watch_->lastShown())
        return last;
    return owner_;
}

Answer QtHost::ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon, Modality modality)
{
    const QPointer<QWidget> asker = askingWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const QPointer<QMessageBox> box = makeMessageBox(text, caption, buttons, icon, asker);
    box->setWindowModality(modality == Modality::Task ? Qt::ApplicationModal : Qt::WindowModal);
    if (asker)
        asker->raise();
    // The box takes the keyboard even when the window manager would leave it
    // with the window that had it.
    QTimer::singleShot(0, box, [box] {
        if (box) {
            box->raise();
            box->activateWindow();
        }
    });
    // A window that goes while the box is up takes the box with it: that is Cancel.
    const int pressed = box->exec();
    const Answer answer = box ? answerOf(pressed) : Answer::Cancel;
    delete box.data();
    if (asker) {
        asker->raise();
        asker->activateWindow();
    }
    if (focus && focus->window() == asker)
        focus->setFocus();
    return answer;
}

void QtHost::beep()
{
    QApplication::beep();
}

void QtHost::waitCursor(bool on)
{
    if (on && waitCursors_ == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++waitCursors_;
    } else if (!on && waitCursors_ > 0) {
        QApplication::restoreOverrideCursor();
        --waitCursors_;
    }
}

void QtHost::processEvents()
{
    handleEventsInPlace();
}

std::optional<std::string> QtHost::chooseOpenFile(std::string_view title, std::string_view filter,
                                                  std::string_view directory)
{
    const QString chosen = QFileDialog::getOpenFileName(owner_, qt(title), qt(directory), qtFileFilter(filter));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

QString qtFileFilter(std::string_view filter)
{
    const QStringList fields = qt(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString description = fields[i];
        const qsizetype paren = description.indexOf('(');
        if (paren >= 0)
            description = description.left(paren).trimmed();
        filters << description + " (" + fields[i + 1].split(';', Qt::SkipEmptyParts).join(' ') + ")";
    }
    return filters.join(";;");
}

}  // namespace kvx
