#include "editors/control_word_editor_window.h"

#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>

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
    : EditorClient(editor, font, parent), editor_(editor)
{
    for (int row = 0; row < editor_.rowCount(); ++row) {
        auto* list = new QComboBox(viewport());
        list->setFont(font);
        for (const std::string& choice : editor_.choices(row))
            list->addItem(choiceText(choice));
        list->setMaxVisibleItems(10);
        list->setEnabled(editor_.choicesEnabled() && editor_.hasWords());
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QComboBox::customContextMenuRequested, this,
                [this, list](const QPoint& at) { popup(list->mapToGlobal(at)); });
        connect(list, &QComboBox::activated, this, [this, row](int choice) {
            editor_.choose(row, choice);
            moved();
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
    place();
    viewport()->update();
}

void TConwordClient::place()
{
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    for (int row = 0; row < editor_.rowCount(); ++row)
        lists_[static_cast<std::size_t>(row)]->setGeometry(30 * cell_.width + 4 - dx, rowTop(row) - dy,
                                                           20 * cell_.width, cell_.height + 10);
}

void TConwordClient::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    paintGround(painter);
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
        drawCurrentBox(painter, QRect(51 * w + 4 - dx, y, 18 * w, h + 10), choiceText(editor_.currentText(row)),
                       editor_.currentRed(row));
    }
}

// ----------------------------------------------------------- TConwordFrame --

TConwordFrame::TConwordFrame(ShellServices& shell, QWidget* parent, FileChooser* chooser, PrintOpener printOpener)
    : EditorFrame(shell, parent, Slot::ControlWord, chooser), editor_(shell),
      print_(printOpener ? std::move(printOpener) : runPrintParameters)
{
    setControllerEditorMenus(*this, true);
    setControllerEditorToolbar(*this, 24, 7 * 20, 4 * 20);
    window_.addLayoutShortcuts();
    addControllerKeys(*this);
    addAccelerator(QKeySequence(Qt::Key_Escape), editorcmd::exit);

    const HostSettings& settings = shell_.settings();
    const QFont font = screenFont(settings.screenFont.name, settings.screenFont.size, this);
    note_ = noteLabel(editor_.hasWords() ? std::vector<std::string>{} : std::vector<std::string>{ControlWordEditor::noWordText},
                      this);
    client_ = new TConwordClient(editor_, font, this);
    setContents(note_, client_);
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

void TConwordFrame::showContents()
{
    client_->sync();
}

void openControlWordEditor(ShellServices& shell, QWidget* parent)
{
    if (ControlWordEditor::available(shell.session()))
        showEditorWindow(shell, Slot::ControlWord, true, [&] { return new TConwordFrame(shell, parent); });
}

}  // namespace kvx
