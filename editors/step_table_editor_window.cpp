/*
 * Shows a StepTableEditor in a window and turns typing, keys and clicks into calls on it. A single
 * line edit serves the whole table: it is laid over the current pending box, while the other boxes
 * are only painted. Keys and clicks first change the logic and then call moved(); the frame
 * answers the client's changed callback with afterChange(). showContents() brings the heading, the
 * limits in the status bar and the client back in line with the logic.
 */
#include "editors/step_table_editor_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>
#include <optional>

#include "editors/controller_file_dialogs.h"
#include "editors/param_print_dialog.h"
#include "link/host.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

// The left edge of each box, in character widths: pending column 0 and 1,
// then current column 0 and 1.
constexpr int pendingColumnAt[2] = {9, 27};
// The four columns stand 18 characters apart, the width of one name and units pair in
// StepTableEditor::heading(), so a change to either layout needs the same change in the other.
constexpr int currentColumnAt[2] = {45, 63};

void printTable(ShellServices& shell, QWidget* owner, StepTable table)
{
    runPrintTable(shell, owner, table == StepTable::Velocity ? PrintedTable::Velocity : PrintedTable::Pressure);
}

}  // namespace

// --------------------------------------------------------- TSEJTableClient --

TSEJTableClient::TSEJTableClient(StepTableEditor& editor, const QFont& font, QWidget* parent)
    : EditorClient(editor, font, parent), editor_(editor)
{
    // Typing may turn the box red or black again, which place() takes care of. sync() is not used
    // here, because it would also set the text of the box being typed in.
    edit_ = addPendingBox(editor_.boxesEnabled(), [this](const std::string& text) {
        editor_.setEditText(text);
        place();
        viewport()->update();
    });
    verticalScrollBar()->setSingleStep(rowHeight());
    sync();
}

QRect TSEJTableClient::pendingBox(int step, int column) const
{
    // With characters 8 pixels wide, column 1 starts at 27 * 8 + 4 = 220 and is 72 wide when not
    // scrolled. The box is 2 pixels lower in height than the row, which leaves a gap between
    // steps.
    return {pendingColumnAt[column] * cell_.width + 4 - horizontalScrollBar()->value(),
            step * rowHeight() - verticalScrollBar()->value(), 9 * cell_.width, cell_.height + 3};
}

void TSEJTableClient::sync()
{
    setContentSize(76 * cell_.width + 4, editor_.steps() * rowHeight(), rowHeight());
    const int position = editor_.position();
    // A box that becomes current shows its whole text selected.
    showEditText(editor_.editText(), position != shownPosition_);
    // shownPosition_ starts at -1, so the first call counts as a move. Scrolling only on a move
    // means that a plain refresh leaves the user's scroll position alone.
    if (position != shownPosition_) {
        shownPosition_ = position;
        const int top = editor_.stepOf(position) * rowHeight();
        keepInView(top, top + cell_.height + 3);
    }
    // Placed after keepInView(), since the box's coordinates depend on the scroll bars.
    place();
    viewport()->update();
}

void TSEJTableClient::place()
{
    // Without steps there is no current box, and stepOf() would divide by zero.
    if (editor_.steps() == 0) {
        edit_->hide();
        return;
    }
    const int position = editor_.position();
    const int step = editor_.stepOf(position);
    const int column = editor_.columnOf(position);
    placePendingBox(pendingBox(step, column), editor_.pendingRed(step, column));
}

void TSEJTableClient::paintRows(QPainter& painter, int dx, int dy)
{
    const int w = cell_.width;
    const int h = cell_.height;
    const int ascent = QFontMetrics(font()).ascent();
    // Only rows that touch the viewport are drawn. With rows of 20 pixels, dy 45 and a height of
    // 100, these are steps 2 to 7, the first starting 5 pixels above the edge.
    const int first = std::max(0, dy / rowHeight());
    const int last = std::min(editor_.steps() - 1, (dy + viewport()->height()) / rowHeight());
    const int position = editor_.position();
    for (int step = first; step <= last; ++step) {
        const int y = step * rowHeight() - dy;
        painter.setPen(Qt::black);
        painter.drawText(4 - dx, y + ascent + 1, latinText(StepTableEditor::stepLabel(step)));
        for (int column = 0; column < 2; ++column) {
            // pendingBox() reads the scroll bars itself while the rest uses dx and dy, so both
            // must describe the same offset or the halves drift apart.
            const QRect pending = pendingBox(step, column);
            const QRect current(currentColumnAt[column] * w + 4 - dx, y, 9 * w, h + 3);
            painter.fillRect(pending, pendingGround());
            painter.fillRect(current, Qt::white);
            // The current box's text is left to the line edit lying over it.
            if (editor_.positionOf(step, column) != position) {
                painter.setPen(editor_.pendingRed(step, column) ? Qt::red : Qt::black);
                painter.drawText(pending.x() + 1, y + ascent + 1, valueBoxText(editor_.pendingText(step, column)));
            }
            painter.setPen(Qt::black);
            painter.drawText(current.x() + 1, y + ascent + 1, valueBoxText(editor_.currentText(step, column)));
        }
    }
}

void TSEJTableClient::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // When the boxes are disabled the loop ends at once and the press goes to the base class.
    for (int step = 0; step < editor_.steps() && editor_.boxesEnabled(); ++step)
        for (int column = 0; column < 2; ++column)
            if (pendingBox(step, column).contains(at)) {
                // Commits the box being left before the clicked one becomes current; a click on
                // the current box commits it in place. A right click does this too, so the popup
                // opens with the clicked box current.
                editor_.commitAndMove(editor_.positionOf(step, column));
                moved();
                edit_->setFocus();
                if (event->button() == Qt::RightButton)
                    popup(event->globalPosition().toPoint());
                return;
            }
    QAbstractScrollArea::mousePressEvent(event);
}

bool TSEJTableClient::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        std::optional<StepKey> move;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter: move = StepKey::Next; break;
        case Qt::Key_Down: move = StepKey::Down; break;
        case Qt::Key_Up: move = StepKey::Up; break;
        default: break;
        }
        // Returning true keeps the key from the line edit, so Tab moves between boxes instead of
        // taking the focus away. Shift+Tab arrives as Key_Backtab and is passed on.
        if (move) {
            editor_.key(*move);
            moved();
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---------------------------------------------------------- TSEJTableFrame --

TSEJTableFrame::TSEJTableFrame(ShellServices& shell, QWidget* parent, StepTable table, FileChooser* chooser,
                               PrintOpener printOpener)
    : EditorFrame(shell, parent, table == StepTable::Velocity ? Slot::VelocityTable : Slot::PressureTable, chooser),
      editor_(shell, table), print_(printOpener ? std::move(printOpener) : printTable)
{
    setControllerEditorMenus(*this, false);
    setControllerEditorToolbar(*this, 12, 3 * 12, 18 * 12);
    window_.addLayoutShortcuts();
    addControllerKeys(*this);
    addAccelerator(QKeySequence(Qt::Key_Escape), editorcmd::exit);

    const HostSettings& settings = shell_.settings();
    const QFont font = screenFont(settings.screenFont.name, settings.screenFont.size, this);
    heading_ = new QLabel(latinText(editor_.heading()), this);
    heading_->setFont(font);
    heading_->setContentsMargins(4, 2, 4, 2);
    client_ = new TSEJTableClient(editor_, font, this);
    setContents(heading_, client_);
    client_->changed = [this] { afterChange(); };
    client_->popupCommand = [this](int command) { dispatch(command); };
    status_ = new QLabel(statusBar());
    statusBar()->addWidget(status_, 1);

    const CharCell cell = charCell(font);
    const QPoint origin = parent ? parent->pos() : QPoint(0, 0);
    const int top = origin.y() + 75;
    const QScreen* display = screen();
    // Leaves 45 pixels free at the bottom of the screen; 700 stands in when no screen is known.
    const int available = display ? display->availableGeometry().bottom() - top - 45 : 700;
    move(origin.x() + 5, top);
    // Ten steps at a character height of 16 give 18 * 16 + 55 = 343 pixels. The inner std::max
    // keeps the upper bound from falling below 200, which std::clamp requires.
    resize(75 * cell.width + 20,
           std::clamp((editor_.steps() + 8) * cell.height + 55, 200, std::max(available, 200)));

    window_.enter();
    afterChange();
    // Typing starts in step 0's first box, its text selected.
    if (editor_.boxesEnabled()) {
        client_->editBox()->setFocus();
        client_->editBox()->selectAll();
    }
}

QString TSEJTableFrame::statusText() const
{
    return status_->text();
}

QString TSEJTableFrame::headingText() const
{
    return heading_->text();
}

// A caption refresh may bring another setup: the heading follows it.
void TSEJTableFrame::showContents()
{
    heading_->setText(latinText(editor_.heading()));
    // Rebuilt on each refresh, because a commit can change the limits of neighbouring boxes.
    status_->setText(latinText(editor_.legend()));
    client_->sync();
}

void openStepTable(ShellServices& shell, QWidget* parent, StepTable table)
{
    // Checked before a frame is built, so a window does not open on a table without steps.
    if (shell.session().paramCount <= 0 || !StepTableEditor::available(shell.session(), table))
        return;
    // The lambda holds references to this function's parameters, so it must be called before
    // showEditorWindow() returns and not be kept.
    showEditorWindow(shell, table == StepTable::Velocity ? Slot::VelocityTable : Slot::PressureTable, true,
                     [&] { return new TSEJTableFrame(shell, parent, table); });
}

}  // namespace kvx
