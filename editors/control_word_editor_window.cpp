#include "editors/control_word_editor_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

#include "editors/controller_file_dialogs.h"
#include "editors/param_print_dialog.h"
#include "link/host.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

constexpr int maxClientHeight = 450;

// Choice texts are kept right-aligned in 19 characters; the lists and boxes
// show them from their first letter so that they fit.
QString choiceText(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? QString() : latinText(text.substr(first));
}

}  // namespace

// ---------------------------------------------------------- TConwordClient --

TConwordClient::TConwordClient(ControlWordEditor& editor, const QFont& font, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor), cell_(charCell(font))
{
    setFont(font);
    viewport()->setFont(font);
    for (int row = 0; row < editor_.rowCount(); ++row) {
        auto* list = new QComboBox(viewport());
        list->setFont(font);
        for (const std::string& choice : editor_.choices(row))
            list->addItem(choiceText(choice));
        list->setMaxVisibleItems(10);
        list->setEnabled(editor_.choicesEnabled() && editor_.hasWords());
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QComboBox::customContextMenuRequested, this, [this, list](const QPoint& at) {
            showControllerPopup(
                this, list->mapToGlobal(at), [this](int command) { return editor_.enabled(command); },
                [this](int command) {
                    if (popupCommand)
                        popupCommand(command);
                });
        });
        connect(list, &QComboBox::activated, this, [this, row](int choice) {
            editor_.choose(row, choice);
            sync();
            if (changed)
                changed();
        });
        lists_.push_back(list);
    }
    verticalScrollBar()->setSingleStep(cell_.height + 12);
    sync();
}

void TConwordClient::sync()
{
    for (int row = 0; row < editor_.rowCount(); ++row) {
        QComboBox* list = lists_[static_cast<std::size_t>(row)];
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(editor_.pendingChoice(row));
    }
    const int n = editor_.rowCount();
    const int contentHeight = (n + 1) * cell_.height + 12 * n + 12;
    const int contentWidth = 69 * cell_.width + 8;  // to the right edge of the current texts
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    placeLists();
    viewport()->update();
}

void TConwordClient::placeLists()
{
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    for (int row = 0; row < editor_.rowCount(); ++row)
        lists_[static_cast<std::size_t>(row)]->setGeometry(30 * cell_.width + 4 - dx, rowTop(row) - dy,
                                                           20 * cell_.width, cell_.height + 10);
}

void TConwordClient::paintEvent(QPaintEvent*)
{
    ++paints_;
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(192, 192, 192));
    painter.setFont(font());
    const int w = cell_.width;
    const int h = cell_.height;
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    for (int row = 0; row < editor_.rowCount(); ++row) {
        const int y = rowTop(row) - dy;
        if (y + h + 10 < 0 || y > viewport()->height())
            continue;
        painter.setPen(Qt::black);
        painter.drawText(QRect(4 - dx, y, 28 * w, h + 10), Qt::AlignLeft | Qt::AlignVCenter,
                         latinText(editor_.name(row)));
        const QRect current(51 * w + 4 - dx, y, 18 * w, h + 10);
        painter.fillRect(current, QColor(224, 224, 224));
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(current.adjusted(0, 0, -1, -1));
        painter.setPen(editor_.currentRed(row) ? Qt::red : Qt::black);
        painter.drawText(current.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         choiceText(editor_.currentText(row)));
    }
}

void TConwordClient::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    sync();
}

void TConwordClient::scrollContentsBy(int, int)
{
    placeLists();
    viewport()->update();
}

// ----------------------------------------------------------- TConwordFrame --

TConwordFrame::TConwordFrame(ShellServices& shell, QWidget* parent, FileChooser* chooser, PrintOpener printOpener)
    : CommandFrame(parent), shell_(shell), editor_(shell), window_(shell, *this, *this, Slot::ControlWord),
      chooser_(chooser ? chooser : &qtFileChooser()), print_(printOpener ? std::move(printOpener) : runPrintParameters)
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setControllerEditorMenus(*this, true);
    setControllerEditorToolbar(*this, 24, 7 * 20, 4 * 20);
    window_.addLayoutShortcuts();
    addControllerKeys(*this);
    addAccelerator(QKeySequence(Qt::Key_Escape), editorcmd::exit);

    const HostSettings& settings = shell_.settings();
    const QFont font = screenFont(settings.screenFont.name, settings.screenFont.size, this);
    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    note_ = new QLabel(centre);
    note_->setWordWrap(true);
    note_->setContentsMargins(6, 4, 6, 4);
    note_->setVisible(!editor_.hasWords());
    note_->setText(editor_.hasWords() ? QString() : QString::fromLatin1(ControlWordEditor::noWordText));
    layout->addWidget(note_);
    client_ = new TConwordClient(editor_, font, centre);
    layout->addWidget(client_, 1);
    setCentralWidget(centre);
    client_->changed = [this] { afterChange(); };
    client_->popupCommand = [this](int command) { dispatch(command); };

    const CharCell cell = charCell(font);
    const int n = editor_.rowCount();
    const QPoint origin = mainClientOrigin(parent);
    move(origin.x() + 30, origin.y() + 75);
    // The rows' height below the menu, toolbar, note and status bar.
    const int chrome = menuBar()->sizeHint().height() + toolbar()->sizeHint().height() +
                       statusBar()->sizeHint().height() + (note_->isVisible() ? note_->sizeHint().height() : 0);
    resize(73 * cell.width + 15 + 20, chrome + std::min((n + 1) * cell.height + 12 * n + 16, maxClientHeight));

    window_.enter();
    afterChange();
}

QString TConwordFrame::noteText() const
{
    return note_->isVisible() ? note_->text() : QString();
}

void TConwordFrame::afterChange()
{
    setWindowTitle(latinText(editor_.caption()));
    updateCommands();
    client_->sync();
}

void TConwordFrame::updateCommands()
{
    using namespace editorcmd;
    showCommandStates(*this, {exit, open, remove, save, saveAs, print, read, loadAll, saveToMemory, generateHex},
                      [this](int command) { return editor_.enabled(command); });
}

void TConwordFrame::dispatch(int command)
{
    if (!editor_.enabled(command))
        return;
    using namespace editorcmd;
    switch (command) {
    case exit: QWidget::close(); return;
    case open:
        if (runFileAction(shell_, this, FileAction::Open, lastPath_, *chooser_))
            editor_.fileOpened();
        afterChange();
        return;
    case save: runFileAction(shell_, this, FileAction::Save, lastPath_, *chooser_); afterChange(); return;
    case saveAs: runFileAction(shell_, this, FileAction::SaveAs, lastPath_, *chooser_); afterChange(); return;
    case remove: runFileAction(shell_, this, FileAction::Delete, lastPath_, *chooser_); return;
    case print: print_(shell_, this); return;
    default: break;
    }
    if (editor_.run(command)) {
        if (command == saveToMemory || command == saveKey) {
            raise();
            activateWindow();
        }
        afterChange();
    }
}

void TConwordFrame::refreshTitle()
{
    if (!editor_.refreshFromSession()) {
        QWidget::close();
        return;
    }
    afterChange();
}

bool TConwordFrame::mayClose()
{
    if (!questionsAsked_) {
        questionsAsked_ = true;
        editor_.closing();
    }
    return true;
}

void TConwordFrame::closeEvent(QCloseEvent* event)
{
    mayClose();
    event->accept();
    window_.leave();
    if (QWidget* owner = parentWidget()) {
        owner->raise();
        owner->activateWindow();
    }
}

void openControlWordEditor(ShellServices& shell, QWidget* parent)
{
    if (!ControlWordEditor::available(shell.session()))
        return;
    if (shell.registry().isOpen(Slot::ControlWord)) {
        shell.host().beep();
        return;
    }
    auto* window = new TConwordFrame(shell, parent);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
