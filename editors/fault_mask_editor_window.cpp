/*
 * Draws the editor's rows in a scrolled view and places real widgets over them: one drop-down list
 * per fault row, and a single edit box that moves to the current parameter row. Input goes to
 * FaultMaskEditor first, and sync then brings the widgets back in line with its state. The lists
 * are keyed by row number, so they are rebuilt whenever the editor has rebuilt its rows. Columns
 * are counted in character cells, and the painting, the widgets and the mouse test must use the
 * same figures.
 */
#include "editors/fault_mask_editor_window.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

// ------------------------------------------------------------- TMaskClient --

TMaskClient::TMaskClient(FaultMaskEditor& editor, const QFont& font, QWidget* parent)
    : EditorClient(editor, font, parent), editor_(editor)
{
    edit_ = addPendingBox(editor_.editsEnabled(), [this](const std::string& text) {
        editor_.setEditText(text);
        // Only place runs here, to update the red colour while typing. A full sync would reach
        // focusCurrent, which selects the whole text, and the next key would overwrite it.
        place();
    });
    verticalScrollBar()->setSingleStep(cell_.height + 12);
    sync();
}

QComboBox* TMaskClient::choiceList(int row) const
{
    const auto found = lists_.find(row);
    // A row without a list, including -1 for no current row, gives nullptr.
    return found == lists_.end() ? nullptr : found->second;
}

QRect TMaskClient::pendingBox(int row) const
{
    return {30 * cell_.width + 4 - horizontalScrollBar()->value(), rowTop(row) - verticalScrollBar()->value(),
            9 * cell_.width, cell_.height + 10};
}

QRect TMaskClient::currentBox(int row) const
{
    const bool fault = editor_.row(row).kind == FaultMaskEditor::RowKind::Fault;
    const auto [dx, dy] = scrolledBy();
    // A value box covers columns 47 to 56, where the units begin; a fault has no units, so its box
    // can run on to column 62.
    return {47 * cell_.width + 4 - dx, rowTop(row) - dy, (fault ? 15 : 9) * cell_.width, cell_.height + 10};
}

int TMaskClient::rowAt(int y) const
{
    // With a cell height of 16 a row takes 28 pixels after a margin of 10: unscrolled, y = 65
    // gives 55 / 28 = row 1 and y = 66 gives row 2. The division rounds towards zero, so the top
    // margin counts as row 0.
    const int row = (y + verticalScrollBar()->value() - 10) / (cell_.height + 12);
    return row >= 0 && row < editor_.rowCount() ? row : -1;
}

void TMaskClient::makeLists()
{
    for (const auto& [row, old] : lists_) {
        old->hide();
        // Deletion waits for the event loop, so a list whose own signal or event is still being
        // handled is not destroyed under it; hiding takes it off the screen at once.
        old->deleteLater();
    }
    lists_.clear();
    for (int row = 0; row < editor_.rowCount(); ++row) {
        if (editor_.row(row).kind != FaultMaskEditor::RowKind::Fault)
            continue;
        QStringList texts;
        for (const std::string& choice : editor_.choices(row))
            texts << latinText(choice);
        // An undecoded fault has no choice texts and gets a disabled list. The captured row number
        // holds only until the rows are built again.
        QComboBox* list = addChoiceList(texts, editor_.editsEnabled() && !texts.isEmpty(),
                                        [this, row](int choice) { editor_.choose(row, choice); });
        list->installEventFilter(this);
        list->show();
        lists_[row] = list;
    }
    listsOfRows_ = editor_.rowsBuilt();
    // Forgetting the shown row makes sync scroll the current one into view again.
    shownCurrent_ = -1;
}

void TMaskClient::sync()
{
    if (listsOfRows_ != editor_.rowsBuilt())
        makeLists();
    for (const auto& [row, list] : lists_) {
        // Without the blocker, setting the index from the editor's state could come back as a
        // choice made by the user. An index of -1 leaves the list without a selection.
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(editor_.pendingChoice(row));
    }
    setContentSize(67 * cell_.width + 4, rowTop(editor_.rowCount()) + 10);
    const int current = editor_.currentRow();
    // Scrolls only when the current row has changed, so that a sync for another reason leaves the
    // user's scroll position alone.
    if (current != shownCurrent_) {
        shownCurrent_ = current;
        if (current >= 0)
            keepInView(rowTop(current), rowTop(current) + cell_.height + 10);
    }
    showEditText(editor_.editText(), !edit_->hasFocus());
    // Must come before focusCurrent, which tests whether the edit box is visible, and place is
    // what shows or hides it.
    place();
    focusCurrent();
    viewport()->update();
}

void TMaskClient::place()
{
    const auto [dx, dy] = scrolledBy();
    for (const auto& [row, list] : lists_)
        list->setGeometry(30 * cell_.width + 4 - dx, rowTop(row) - dy, 16 * cell_.width, cell_.height + 10);
    const int current = editor_.currentRow();
    if (current >= 0 && editor_.row(current).kind == FaultMaskEditor::RowKind::Parameter) {
        placePendingBox(pendingBox(current), editor_.pendingRed(current));
    } else {
        edit_->hide();
    }
}

void TMaskClient::focusCurrent()
{
    if (!isVisible())
        return;
    const int current = editor_.currentRow();
    if (QComboBox* list = choiceList(current); list && list->isEnabled()) {
        if (!list->hasFocus())
            list->setFocus();
    } else if (edit_->isVisible() && edit_->isEnabled()) {
        if (!edit_->hasFocus())
            edit_->setFocus();
        edit_->selectAll();
    }
}

void TMaskClient::paintRows(QPainter& painter, int dx, int dy)
{
    const int w = cell_.width;
    const int h = cell_.height;
    // Painting starts at the row under the top edge and stops below the bottom one, so the cost
    // does not grow with the length of the list.
    const int first = std::max(0, rowAt(0));
    for (int row = first; row < editor_.rowCount(); ++row) {
        const int y = rowTop(row) - dy;
        if (y > viewport()->height())
            break;
        painter.setPen(Qt::black);
        painter.drawText(QRect(4 - dx, y, 29 * w, h + 10), Qt::AlignLeft | Qt::AlignVCenter,
                         latinText(editor_.label(row)));
        const auto kind = editor_.row(row).kind;
        if (kind == FaultMaskEditor::RowKind::Heading)
            continue;
        const bool fault = kind == FaultMaskEditor::RowKind::Fault;
        const QRect current = currentBox(row);
        if (fault) {
            // The pending choice is not painted here, because the row's list widget shows it.
            drawCurrentBox(painter, current, latinText(editor_.currentChoiceText(row)), editor_.currentRed(row));
            continue;
        }
        // A value fills its nine characters: it starts at the box's edge, as the pending value does.
        drawCurrentBox(painter, current, valueBoxText(editor_.currentText(row)), false, 1);
        const QRect pending = pendingBox(row);
        painter.fillRect(pending, pendingGround());
        painter.setPen(editor_.pendingRed(row) ? Qt::red : Qt::black);
        // The edit box covers the current row and shows its text.
        if (row != editor_.currentRow())
            painter.drawText(pending.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                             valueBoxText(editor_.pendingText(row)));
        painter.setPen(Qt::black);
        painter.drawText(QRect(56 * w + 4 - dx, y, 11 * w, h + 5), Qt::AlignLeft | Qt::AlignVCenter,
                         latinText(editor_.unitsText(row)));
    }
}

void TMaskClient::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at.y());
    if (row >= 0 && editor_.row(row).kind == FaultMaskEditor::RowKind::Parameter && pendingBox(row).contains(at)) {
        // The row is made current before the popup opens, so a right click acts on the row under
        // the mouse.
        editor_.moveTo(row);
        moved();
        if (event->button() == Qt::RightButton)
            popup(event->globalPosition().toPoint());
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

bool TMaskClient::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched != edit_) {
        // A list taken by the mouse becomes the current row.
        for (const auto& [row, list] : lists_)
            if (list == watched && row != editor_.currentRow()) {
                editor_.moveTo(row);
                moved();
            }
    }
    if (event->type() == QEvent::KeyPress && (watched == edit_ || qobject_cast<QComboBox*>(watched))) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        // Returning true keeps the key from the widget; otherwise Down and Up would also change
        // the choice in a focused list.
        case Qt::Key_Down: editor_.next(); moved(); return true;
        case Qt::Key_Backtab:
        case Qt::Key_Up: editor_.previous(); moved(); return true;
        default: break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// -------------------------------------------------------------- TMaskFrame --

TMaskFrame::TMaskFrame(ShellServices& shell, QWidget* parent, FileChooser* chooser, PrintOpener print)
    : WordEditorWindow(shell, parent, Slot::FaultMask, chooser, std::move(print), 20 + 20 + 10)
{
    const CharCell cell = charCell(screenFont_);
    const int rows = logic().rowCount();
    const int top = mainClientOrigin(parent).y() + 25;
    const QScreen* display = screen();
    const int available = display ? display->availableGeometry().bottom() - top - 45 : 700;
    // Ten rows of cell height 16 ask for 160 + 120 + 140 = 420 pixels. The inner max keeps the
    // upper limit from falling below 200, which std::clamp requires.
    open({30, 25}, {67 * cell.width + 15 + 25,
                    std::clamp(rows * cell.height + 12 * rows + 60 + 80, 200, std::max(available, 200))});
}

void openFaultMaskEditor(ShellServices& shell, QWidget* parent)
{
    if (FaultMaskEditor::available(shell.session()))
        showEditorWindow(shell, Slot::FaultMask, true, [&] { return new TMaskFrame(shell, parent); });
}

}  // namespace kvx
