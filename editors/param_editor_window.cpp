/*
 * Shows a ParamEditor in a window and feeds it keys, clicks and commands. The client paints the
 * rows itself and lays a single line edit over the current row's pending box; after a change it
 * calls sync() to take over the editor's new state, then the `changed` callback, through which the
 * frame renews its status bar. Pop-up choices reach the frame's dispatch(), which handles files,
 * printing, comparing and connecting itself and leaves the controller commands to
 * ParamEditor::run(). Both classes work on the ParamEditor that the frame holds, so a change made
 * there shows only once sync() or afterChange() has run.
 */
#include "editors/param_editor_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "discovery/connect_window.h"
#include "editors/controller_file_dialogs.h"
#include "editors/param_compare_window.h"
#include "editors/param_print_dialog.h"
#include "link/host.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "ui/desktop_programs.h"
#include "ui/qt_host.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

// In pixels. Only the width is fixed; the constructor works out the height from the screen.
constexpr int frameWidth = 550;
constexpr int shownBoxChars = 9;
const QColor clientGrey(192, 192, 192);
// Columns count average character widths, which columnX() turns into pixels. The pending box
// covers 35 to 44 and the current box 45 to 54, so widening shownBoxChars beyond 10 would make
// them overlap.
constexpr int labelChars = 33;
constexpr int pendingColumn = 35;
constexpr int currentColumn = 45;
// The units column begins at 56 characters and is 12 wide (" %-11s").
constexpr int unitsColumn = 56;
constexpr int unitsChars = 12;

// A 13-character value column as a 9-character box shows it: trailing blanks
// go first, then leading ones, so that no digit is cut off.
QString boxText(const std::string& text)
{
    // For example, seven blanks, "12.50" and one blank make 13 characters: the trailing blank
    // goes, then three leading ones, which leaves four blanks and "12.50", nine characters in all.
    std::string shown = text;
    while (!shown.empty() && shown.back() == ' ')
        shown.pop_back();
    // Stops at nine characters, so a short number keeps some of its padding. A longer text without
    // leading blanks stays whole, and the caller has to clip it.
    while (shown.size() > shownBoxChars && shown.front() == ' ')
        shown.erase(shown.begin());
    // Latin-1 maps each byte to one character, so the columns keep their count.
    return QString::fromLatin1(shown.data(), static_cast<int>(shown.size()));
}

QString latin(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

}  // namespace

// ------------------------------------------------------------ TParamClient --

TParamClient::TParamClient(ParamEditor& editor, const QFont& font, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor)
{
    setFont(font);
    viewport()->setFont(font);
    const QFontMetricsF metrics(font);
    // At least one pixel here and for the height, so that a font with odd metrics can't collapse
    // the columns.
    cellWidth_ = std::max<qreal>(1, metrics.averageCharWidth());
    cellHeight_ = std::max(1, QFontMetrics(font).height());
    // A scroll area's viewport fills with the Base role (white) unless told
    // otherwise; the client is light grey so that the white boxes show.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, clientGrey);
    viewport()->setPalette(palette);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);

    edit_ = new QLineEdit(viewport());
    edit_->setFont(font);
    edit_->setFrame(false);
    // The same limit as ParamEditor::setEditText(), so the box can't hold more than the editor
    // keeps.
    edit_->setMaxLength(15);
    // The line edit has the focus while the user types, so the row keys reach it first;
    // eventFilter() takes them from there.
    edit_->installEventFilter(this);
    // textEdited comes from the user's typing only, not from setText(), so sync() can rewrite the
    // box without feeding its text back as an edit. Noting the text in shownEditText_ keeps the
    // next sync() from replacing what is being typed.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        editor_.setEditText(text.toStdString());
        shownEditText_ = editor_.editText();
        viewport()->update();
    });
    // The command pop-up takes the place of the line edit's own cut and paste menu.
    edit_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit_, &QLineEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { showPopup(edit_->mapToGlobal(at)); });
    verticalScrollBar()->setSingleStep(rowHeight());
    sync();
}

int TParamClient::columnX(int characters) const
{
    // Rounds the whole product, not the single cell, so errors don't add up: at 7.4 pixels a cell,
    // column 35 is at 259, where rounded cells would give 245.
    return qRound(characters * cellWidth_);
}

QRect TParamClient::valueBox(int row, int column) const
{
    // Viewport coordinates: with rows 20 pixels high and the view scrolled by 50, row 10 is at
    // 150.
    const int y = row * rowHeight() - verticalScrollBar()->value();
    return {columnX(column) + 4 - horizontalScrollBar()->value(), y, columnX(shownBoxChars), cellHeight_ + 3};
}

QRect TParamClient::pendingBox(int row) const
{
    return valueBox(row, pendingColumn);
}

QRect TParamClient::currentBox(int row) const
{
    return valueBox(row, currentColumn);
}

int TParamClient::rowAt(int y) const
{
    // The reverse of valueBox(): scrolled by 50 with rows of 20 pixels, y 155 gives 205 / 20, row
    // 10. The empty space below the last row gives -1.
    const int row = (y + verticalScrollBar()->value()) / rowHeight();
    return row < editor_.rowCount() ? row : -1;
}

void TParamClient::sync()
{
    const int rows = editor_.rowCount();
    // One row more than there are, because ensureVisible() wants space below the last row too.
    const int contentHeight = (rows + 1) * rowHeight();
    // Wide enough to scroll the whole units column into view.
    const int contentWidth = columnX(unitsColumn + unitsChars) + 4;
    verticalScrollBar()->setPageStep(std::max(rowHeight(), viewport()->height()));
    // The ranges must be set before ensureVisible() runs, since a scroll bar cuts setValue() to
    // its current range.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    const int current = editor_.currentRow();
    const bool rowChanged = current != shownCurrent_;
    if (rowChanged) {
        shownCurrent_ = current;
        ensureVisible(current);
    }
    // A new row's text is selected, so that typing replaces it, also when it
    // reads the same as the row before. The box shows its number as the
    // painted boxes do: the blanks that pad the value's column would scroll
    // its digits out of sight. What the user types is left alone.
    if (rowChanged || editor_.editText() != shownEditText_) {
        // Holds the editor's text with its padding, not the shortened text in the box. Comparing
        // with the box instead would find a difference at each call and select the text again
        // under the user's typing.
        shownEditText_ = editor_.editText();
        edit_->setText(boxText(shownEditText_));
        edit_->selectAll();
    }
    // Needed even when row and text are unchanged, as the scroll position or the red state may
    // have changed.
    placeEdit();
    viewport()->update();
}

void TParamClient::placeEdit()
{
    const int current = editor_.currentRow();
    // Also covers an empty set, where row 0 is current but the row count is 0; pendingRed() must
    // not be asked about such a row.
    if (current < 0 || current >= editor_.rowCount()) {
        edit_->hide();
        return;
    }
    edit_->setGeometry(pendingBox(current));
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Text, editor_.pendingRed(current) ? Qt::red : Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    edit_->setPalette(palette);
    edit_->show();
}

// Keeps the row's bottom 18 pixels above the client's bottom and its top 20
// pixels below the client's top.
void TParamClient::ensureVisible(int row)
{
    if (row < 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int top = row * rowHeight();
    const int bottom = top + rowHeight();
    const int height = viewport()->height();
    // With rows of 20 pixels, a height of 150 and no scrolling, row 10 ends at 220, beyond 132, so
    // the bar goes to 220 - 150 + 18 = 88.
    if (bottom - bar->value() > height - 18)
        bar->setValue(bottom - height + 18);
    // Tested last, so the top margin wins when the client is too low for both. For row 0 this asks
    // for -20, which the bar cuts to 0.
    if (top - bar->value() < 20)
        bar->setValue(top - 20);
}

void TParamClient::paintEvent(QPaintEvent*)
{
    ++paints_;
    // A scroll area's paint events belong to its viewport, so the painter must be opened on that
    // and not on the widget itself.
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int h = cellHeight_;
    const int step = rowHeight();
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    const int first = std::max(0, dy / step);
    // Includes a row cut by the bottom edge. Without rows this is -1 and the loop doesn't run.
    const int last = std::min(editor_.rowCount() - 1, (dy + viewport()->height()) / step);
    const int ascent = metrics.ascent();
    // A box's text stays inside its box.
    const auto drawBoxText = [&](const QRect& box, const std::string& text) {
        // Save and restore confine the clip to this box; otherwise the units and the next rows
        // would be cut by it.
        painter.save();
        painter.setClipRect(box);
        // drawText() takes the baseline here, hence the ascent.
        painter.drawText(box.x() + 1, box.y() + ascent + 1, boxText(text));
        painter.restore();
    };
    for (int row = first; row <= last; ++row) {
        const int y = row * step - dy;
        painter.setPen(Qt::black);
        // The name ends at the label's right edge, as "%32s" puts it; a name
        // wider than the label (a proportional face) loses its end to "...".
        const QRect label(4 - dx, y, columnX(labelChars), h + 5);
        // The alignment flag does the right-aligning, so the padding blanks must go: they would
        // count as width and bring on the "..." too early.
        const QString name = latin(editor_.description(row)).trimmed();
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                         metrics.elidedText(name, Qt::ElideRight, label.width()));
        if (editor_.isHeading(row))
            continue;
        const QRect pending = pendingBox(row);
        const QRect current = currentBox(row);
        painter.fillRect(pending, Qt::white);
        painter.fillRect(current, Qt::white);
        // The line edit lies over the current row's pending box and shows that text itself.
        if (row != editor_.currentRow()) {
            painter.setPen(editor_.pendingRed(row) ? Qt::red : Qt::black);
            drawBoxText(pending, editor_.pendingText(row));
        }
        // The pen may still be red from the pending value.
        painter.setPen(Qt::black);
        drawBoxText(current, editor_.currentText(row));
        painter.drawText(QRect(columnX(unitsColumn) + 4 - dx, y, columnX(unitsChars), h + 5),
                         Qt::AlignLeft | Qt::AlignVCenter, latin(editor_.unitsText(row)));
    }
}

void TParamClient::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at.y());
    // The order of the tests matters: rowAt() may give -1, which must not reach isHeading().
    if (row >= 0 && pendingBox(row).contains(at) && !editor_.isHeading(row)) {
        // moveTo() commits the text of the row being left, so sync() has to come after it to show
        // the result.
        editor_.moveTo(row);
        sync();
        if (changed)
            changed();
        edit_->setFocus();
        // The row is already current by now, so "Load One Param" acts on the row that was clicked.
        // The pop-up comes last because it blocks until it closes.
        if (event->button() == Qt::RightButton)
            showPopup(event->globalPosition().toPoint());
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void TParamClient::showPopup(const QPoint& at)
{
    QMenu menu(this);
    const std::pair<int, const char*> items[] = {{paramcmd::read, "&Read"},
                                                 {paramcmd::loadAll, "&Load All"},
                                                 {paramcmd::loadParam, "Load &One Param"},
                                                 {paramcmd::saveInController, "&Save to memory"}};
    for (const auto& [command, text] : items) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setEnabled(editor_.enabled(command));
        // A plain copy for the lambda, as capturing a structured binding is not allowed before
        // C++20.
        const int chosen = command;
        connect(action, &QAction::triggered, this, [this, chosen] {
            if (popupCommand)
                popupCommand(chosen);
        });
    }
    // Returns once the menu is closed, so the menu can live on the stack; the chosen action fires
    // before that.
    menu.exec(at);
}

void TParamClient::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges and page steps depend on the viewport's size.
    sync();
}

void TParamClient::scrollContentsBy(int, int)
{
    // The painted rows take their place from the scroll bars at each paint, but the line edit is a
    // real widget and would stay behind if it weren't moved.
    placeEdit();
    viewport()->update();
}

bool TParamClient::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        std::optional<RowKey> move;
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down: move = RowKey::Next; break;
        // Shift+Tab arrives as Backtab, not as Tab with a modifier.
        case Qt::Key_Backtab:
        case Qt::Key_Up: move = RowKey::Previous; break;
        case Qt::Key_PageDown: move = RowKey::PageDown; break;
        case Qt::Key_PageUp: move = RowKey::PageUp; break;
        default: break;
        }
        if (move) {
            editor_.key(*move);
            sync();
            if (changed)
                changed();
            // Consumes the key; otherwise Tab would also move the focus out of the box. Other keys
            // go on to the line edit.
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// -------------------------------------------------------------- TParamFrame --

TParamFrame::TParamFrame(ShellServices& shell, QWidget* parent, int set, FileChooser* chooser, PrintOpener printOpener)
    : CommandFrame(parent), shell_(shell), editor_(shell, set),
      window_(shell, *this, *this, set == 2 ? Slot::Parameter2 : Slot::Parameter1),
      chooser_(chooser ? chooser : &qtFileChooser()), print_(printOpener ? std::move(printOpener) : runPrintParameters)
{
    // Makes this a window of its own although it has a parent.
    setWindowFlag(Qt::Window);
    // openParameterEditor() keeps no pointer to the frame, so closing it is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);

    using namespace paramcmd;
    setMenus({PopupSpec{"&File",
                        {{open, "&Open"}, {save, "&Save"}, {saveAs, "Save&As"}, {remove, "&Delete"},
                         {print, "&Print"}, {compare, "Compare..."}, {generateHex, "&Generate Hex", false}, {0, {}},
                         {exit, "E&xit"}}},
              PopupSpec{"&Device",
                        {{read, "&Read (F2)"}, {loadAll, "&Load All (F3)"}, {saveInController, "&Save in Controller (F7)"}}},
              PopupSpec{"&Param",
                        {{increase, "&Increase (F11)"}, {decrease, "&Decrease (F12)"}, {loadParam, "Load Parameter (F8)"}}},
              PopupSpec{"C&alc", {}, calc},
              PopupSpec{"&Connect", {}, paramcmd::connect}});
    setToolbar({ButtonSpec{open, ":/editor_open.svg", "Open File"},
                ButtonSpec{saveAs, ":/editor_save.svg", "Save File"},
                ButtonSpec{compare, ":/editor_compare.svg", "Compare", false, 12},
                ButtonSpec{read, ":/editor_read.svg", "Read Controller"},
                ButtonSpec{loadAll, ":/editor_load_all.svg", "Load All Parameters", false, 12},
                ButtonSpec{loadParam, ":/editor_load_one.svg", "Load One Parameter", false, 12},
                ButtonSpec{saveInController, ":/editor_store.svg", "Save in controller", false, 12},
                ButtonSpec{increase, ":/editor_increase.svg", "Increase Value"},
                ButtonSpec{decrease, ":/editor_decrease.svg", "Decrease Value", false, 40}});

    const HostSettings& settings = shell_.settings();
    const QFont font = screenFont(settings.screenFont.name, settings.screenFont.size, this);
    // The column headings over the pending and current boxes.
    for (const char* heading : {"Pending", "Current"}) {
        auto* label = new QLabel(QString::fromLatin1(heading), toolbar());
        label->setContentsMargins(6, 0, 6, 0);
        toolbar()->addWidget(label);
    }

    window_.addLayoutShortcuts();
    // F2, F3 and F7 send numbers other than their menu entries do, so code that tests for one of
    // these commands must accept both, as dispatch() does for saving. The other keys share the
    // menu's numbers.
    addAccelerator(QKeySequence(Qt::Key_F2), readKey);
    addAccelerator(QKeySequence(Qt::Key_F3), loadAllKey);
    addAccelerator(QKeySequence(Qt::Key_F7), saveKey);
    addAccelerator(QKeySequence(Qt::Key_F8), loadParam);
    addAccelerator(QKeySequence(Qt::Key_F11), increase);
    addAccelerator(QKeySequence(Qt::Key_F12), decrease);
    addAccelerator(QKeySequence(Qt::Key_Escape), exit);

    client_ = new TParamClient(editor_, font, this);
    setCentralWidget(client_);
    client_->changed = [this] { afterChange(); };
    client_->popupCommand = [this](int command) { dispatch(command); };
    status_ = new QLabel(statusBar());
    statusBar()->addWidget(status_, 1);

    const QPoint origin = clientOrigin(parent);
    const int top = origin.y() + 75;
    const QScreen* display = screen();
    const int screenHeight = display ? display->availableGeometry().height() : 768;
    // With a top of 75 on a screen 1080 high this gives 960. If less than 50 is left, 450 - top is
    // tried, and resize() never goes below 200.
    int height = screenHeight - top - 45;
    if (height < 50)
        height = 450 - top;
    move(origin.x() + 50, top);
    resize(frameWidth, std::max(height, 200));

    window_.enter();
    setWindowTitle(latin(editor_.caption()));
    updateCommands();
    // Has to come after the client and the status label are made, since it uses both.
    afterChange();
}

QString TParamFrame::statusText() const
{
    return status_->text();
}

void TParamFrame::afterChange()
{
    status_->setText(latin(editor_.statusText(editor_.currentRow())));
    client_->sync();
}

void TParamFrame::updateCommands()
{
    using namespace paramcmd;
    // The separate key numbers are left out here; dispatch() checks them when the key arrives.
    for (int command : {exit, calc, open, remove, save, saveAs, print, compare, paramcmd::connect, read, loadAll,
                        saveInController, decrease, increase, loadParam, generateHex}) {
        const bool on = editor_.enabled(command);
        // Not each command has both a menu entry and a button: Save, for instance, has no button.
        if (QAction* action = menuAction(command))
            action->setEnabled(on);
        if (QToolButton* button = toolButton(command)) {
            // A greyed command's button stays down and does nothing.
            button->setChecked(!on);
            button->setEnabled(on);
        }
    }
}

void TParamFrame::dispatch(int command)
{
    // Accelerators and the pop-up come here too, whatever state the buttons show.
    if (!editor_.enabled(command))
        return;
    using namespace paramcmd;
    switch (command) {
    case exit: QWidget::close(); return;
    case calc: startCalculator(shell_.settings().calculator, shell_.host()); return;
    case open:
        // Takes in the value still being typed, as the commands that write, print or compare
        // values do; otherwise it would be missing from them.
        editor_.commit();
        // Only a file that was really read counts as opened. The title is refreshed either way,
        // and as that may close the window, nothing may follow it.
        if (fileOpen(shell_, this, lastPath_, *chooser_))
            editor_.fileOpened();
        refreshTitle();
        return;
    case save:
    case saveAs:
        editor_.commit();
        command == save ? fileSave(shell_, this, lastPath_, *chooser_) : fileSaveAs(shell_, this, lastPath_, *chooser_);
        refreshTitle();
        return;
    case remove:
        fileDelete(shell_, this, lastPath_, *chooser_);
        return;
    case print:
        editor_.commit();
        print_(shell_, this);
        return;
    case compare:
        editor_.commit();
        if (runCompare(shell_, lastPath_, *chooser_, this))
            editor_.valuesTaken();
        refreshTitle();
        return;
    case paramcmd::connect:
        // Passes the frame's own parent, not this frame, which may close when the controller
        // changes.
        openConnectWindow(shell_, parentWidget());
        return;
    default: break;
    }
    if (editor_.run(command)) {
        // Menu and F7 arrive under different numbers; after either, the editor comes to the front
        // again.
        if (command == saveInController || command == saveKey) {
            raise();
            activateWindow();
        }
        afterChange();
        setWindowTitle(latin(editor_.caption()));
    }
}

void TParamFrame::refreshTitle()
{
    if (!editor_.refreshFromSession()) {
        // The set has no rows left, so there is nothing to show, and the row calls below must not
        // run.
        QWidget::close();
        return;
    }
    setWindowTitle(latin(editor_.caption()));
    updateCommands();
    afterChange();
}

bool TParamFrame::askClosing(bool cancellable)
{
    return closingQuestions_.ask(*this, cancellable, [this](bool mayCancel) { return editor_.closing(mayCancel); });
}

bool TParamFrame::mayClose()
{
    // The answer can be dropped: without Cancel on offer, the editor may close whatever the user
    // chooses.
    askClosing(false);
    return true;
}

bool TParamFrame::mayCloseForAnotherController()
{
    // Here Cancel is offered, so the result counts, and false means that the editor stays.
    return askClosing(true);
}

void TParamFrame::closeEvent(QCloseEvent* event)
{
    // The questions come first, while the window and its values are still there.
    mayClose();
    endEditorClose(*this, window_, *event);
}

ScreenRect TParamFrame::geometry() const
{
    return window_.geometry();
}

void TParamFrame::setGeometry(const ScreenRect& rect)
{
    window_.setGeometry(rect);
}

void openParameterEditor(ShellServices& shell, QWidget* parent, int set)
{
    // Must match the slot chosen in the frame's constructor, or isOpen() would ask about the wrong
    // window.
    const Slot slot = set == 2 ? Slot::Parameter2 : Slot::Parameter1;
    // At most one editor for each set, and none for a set without rows.
    if (shell.registry().isOpen(slot) || ParamEditor::rowsOf(shell.session(), set).empty())
        return;
    auto* window = new TParamFrame(shell, parent, set);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
