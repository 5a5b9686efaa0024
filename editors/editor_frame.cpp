/*
 * Supplies the common parts of the controller editors: menu and toolbar tables, a scrolling client
 * that draws rows, and the frame around it. A command enters through dispatch or dispatchDialog,
 * is checked against the ControllerEditor logic, runs there or in a file dialog, and in most cases
 * ends in afterChange, which redraws caption, command states and contents from the logic. Edits in
 * the client take the other way round: a box hands its value to a callback, and moved() shows the
 * rows again before telling the frame. Frame and client both query the logic for what is allowed,
 * so neither keeps its own copy of the command states.
 */
#include "editors/editor_frame.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <QCloseEvent>

#include "discovery/connect_window.h"
#include "editors/controller_editor.h"
#include "editors/controller_file_dialogs.h"
#include "editors/editor_commands.h"
#include "link/host.h"
#include "services/shell_services.h"
#include "ui/command_frame.h"
#include "ui/qt_host.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

// The ground of a box that takes no input (the controller's values).
const QColor currentGround(224, 224, 224);

}  // namespace

QPoint mainClientOrigin(const QWidget* mainWindow)
{
    if (!mainWindow)
        return {0, 0};
    // The central widget's corner lies below the menu and toolbars, so it differs from the
    // window's own. With a client area at (100, 50) on the desktop and 60 pixels of bars above the
    // centre, this gives (100, 110). A window without a central widget falls back to its own
    // corner.
    if (const auto* frame = qobject_cast<const QMainWindow*>(mainWindow); frame && frame->centralWidget())
        return frame->centralWidget()->mapToGlobal(QPoint(0, 0));
    return mainWindow->mapToGlobal(QPoint(0, 0));
}

void setControllerEditorMenus(CommandFrame& frame, bool generateHex)
{
    using namespace editorcmd;
    std::vector<MenuItemSpec> file{{open, "&Open"}, {save, "&Save"}, {saveAs, "Save&As"}, {remove, "&Delete"},
                                   {print, "&Print"}};
    if (generateHex)
        file.push_back({editorcmd::generateHex, "&Generate Hex", false});
    file.push_back({0, {}});
    file.push_back({exit, "E&xit"});
    frame.setMenus({PopupSpec{"&File", file},
                    PopupSpec{"&Device",
                              {{read, "&Read (F2)"}, {loadAll, "&Load All (F3)"}, {saveToMemory, "&Save to Memory (F7)"}}}});
}

void setControllerEditorToolbar(CommandFrame& frame, int gapAfterSave, int gapBeforePending, int gapBeforeCurrent)
{
    using namespace editorcmd;
    frame.setToolbar({ButtonSpec{open, ":/editor_open.svg", "Open File"},
                      ButtonSpec{saveAs, ":/editor_save.svg", "Save File", false, gapAfterSave},
                      ButtonSpec{read, ":/editor_read.svg", "Read Controller"},
                      ButtonSpec{loadAll, ":/editor_load_all.svg", "Load Controller", false, gapBeforePending}});
    // The headings go in after setToolbar so that they stand to the right of the buttons. The bar
    // owns the labels and the spacer through the parent passed to them.
    QToolBar* bar = frame.toolbar();
    auto* pending = new QLabel(QStringLiteral("Pending"), bar);
    bar->addWidget(pending);
    auto* gap = new QWidget(bar);
    gap->setFixedWidth(gapBeforeCurrent);
    bar->addWidget(gap);
    bar->addWidget(new QLabel(QStringLiteral("Current"), bar));
}

// These keys send ids of their own, which controllerEditorCommands() doesn't list. Greying the
// menu therefore doesn't reach them, and the enabled() check in EditorFrame::dispatch has to turn
// them away.
void addControllerKeys(CommandFrame& frame)
{
    frame.addAccelerator(QKeySequence(Qt::Key_F2), editorcmd::readKey);
    frame.addAccelerator(QKeySequence(Qt::Key_F3), editorcmd::loadAllKey);
    frame.addAccelerator(QKeySequence(Qt::Key_F7), editorcmd::saveKey);
}

void setSekDialogCommands(CommandFrame& frame)
{
    using namespace sekcmd;
    frame.setMenus({PopupSpec{"&File",
                              {{open, "&Open"}, {save, "&Save"}, {saveAs, "Save &As"}, {print, "&Print"}, {0, {}},
                               {exit, "&Exit"}}},
                    PopupSpec{"&Device",
                              {{defaults, "Get &Defaults"}, {read, "&Read"}, {load, "&Load"},
                               {saveToEeprom, "&Save to EEPROM"}}},
                    PopupSpec{"&Connect", {{connect, "&Connect"}}}});
    frame.setToolbar({ButtonSpec{open, ":/editor_open.svg", "File Open"},
                      ButtonSpec{saveAs, ":/editor_save.svg", "File Save "},
                      ButtonSpec{read, ":/editor_read.svg", " Read "},
                      ButtonSpec{load, ":/editor_load_all.svg", " Load "}});
    // Unlike addControllerKeys, these shortcuts send the same ids as the menu items, so the logic
    // sees no difference between key and menu.
    frame.addAccelerator(QKeySequence(Qt::Key_F2), read);
    frame.addAccelerator(QKeySequence(Qt::Key_F3), load);
    frame.addAccelerator(QKeySequence(Qt::Key_F7), saveToEeprom);
    frame.addAccelerator(QKeySequence(Qt::Key_Escape), exit);
}

// Has to stay in step with setSekDialogCommands: a command added there but not here would never
// have its state updated by showCommandStates. The static vector lives until the program ends, so
// the reference may be kept.
const std::vector<int>& sekDialogCommands()
{
    using namespace sekcmd;
    static const std::vector<int> commands{open, save, saveAs, print, exit, defaults, read, load, saveToEeprom, connect};
    return commands;
}

const std::vector<int>& controllerEditorCommands()
{
    using namespace editorcmd;
    static const std::vector<int> list{exit, open, remove, save, saveAs, print, read, loadAll, saveToMemory, generateHex};
    return list;
}

// The same as controllerEditorCommands() less generateHex, matching a menu built with generateHex
// false.
const std::vector<int>& tableEditorCommands()
{
    using namespace editorcmd;
    static const std::vector<int> list{exit, open, remove, save, saveAs, print, read, loadAll, saveToMemory};
    return list;
}

void showCommandStates(CommandFrame& frame, const std::vector<int>& commands, const std::function<bool(int)>& enabled)
{
    for (int command : commands) {
        const bool on = enabled(command);
        // Menu and toolbar are looked up separately because many commands have no button; Print,
        // for one, is only in the menu.
        if (QAction* action = frame.menuAction(command))
            action->setEnabled(on);
        if (QToolButton* button = frame.toolButton(command)) {
            button->setChecked(!on);
            button->setEnabled(on);
        }
    }
}

bool runFileAction(ShellServices& shell, QWidget* owner, FileAction action, std::string& lastPath,
                   FileChooser& chooser)
{
    switch (action) {
    case FileAction::Open: return fileOpen(shell, owner, lastPath, chooser);
    case FileAction::Save: return fileSave(shell, owner, lastPath, chooser);
    case FileAction::SaveAs: return fileSaveAs(shell, owner, lastPath, chooser);
    case FileAction::Delete: return fileDelete(shell, owner, lastPath, chooser);
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return false;
}

void showControllerPopup(QWidget* owner, const QPoint& at, const std::function<bool(int)>& enabled,
                         const std::function<void(int)>& run)
{
    QMenu menu(owner);
    const std::pair<int, const char*> items[] = {
        {editorcmd::read, "&Read"}, {editorcmd::loadAll, "&Load All"}, {editorcmd::saveToMemory, "&Save to memory"}};
    for (const auto& [command, text] : items) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setEnabled(enabled(command));
        // A plain copy for the lambda to capture, since capturing a structured binding isn't
        // allowed before C++20.
        const int chosen = command;
        QObject::connect(action, &QAction::triggered, owner, [run, chosen] { run(chosen); });
    }
    // Blocks until the menu closes. The menu is a local, so its actions and their connections go
    // when this function returns.
    menu.exec(at);
}

// Trailing blanks go first because they would otherwise count towards the nine characters. Eight
// blanks, "12.5" and one blank make 13 characters: the last blank goes, leaving 12, then three
// leading ones, leaving five blanks and "12.5". Shorter texts keep their leading blanks, a text of
// blanks becomes empty, and more than nine characters without leading blanks stay whole.
QString valueBoxText(std::string text)
{
    constexpr std::size_t shownChars = 9;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    while (text.size() > shownChars && text.front() == ' ')
        text.erase(text.begin());
    return latinText(text);
}

// The editor is held by reference and must outlive the client. The cell is measured once from this
// font, so a later setFont would leave cell_ at the old size.
EditorClient::EditorClient(ControllerEditor& editor, const QFont& font, QWidget* parent)
    : QAbstractScrollArea(parent), cell_(charCell(font)), logic_(editor)
{
    setFont(font);
    viewport()->setFont(font);
}

QComboBox* EditorClient::addChoiceList(const QStringList& choices, bool enabled, std::function<void(int)> chosen)
{
    auto* list = new QComboBox(viewport());
    list->setFont(font());
    list->addItems(choices);
    list->setEnabled(enabled);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QComboBox::customContextMenuRequested, this,
            [this, list](const QPoint& at) { popup(list->mapToGlobal(at)); });
    // activated fires only for a choice by the user, not when code sets the index, so a sync()
    // that sets the list can't come back here. It also fires when the current entry is chosen
    // again.
    connect(list, &QComboBox::activated, this, [this, chosen = std::move(chosen)](int choice) {
        chosen(choice);
        moved();
    });
    return list;
}

QLineEdit* EditorClient::addPendingBox(bool enabled, std::function<void(const std::string&)> typed)
{
    auto* box = new QLineEdit(viewport());
    box->setFont(font());
    box->setFrame(false);
    box->setMaxLength(15);
    box->setEnabled(enabled);
    box->installEventFilter(this);
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QLineEdit::customContextMenuRequested, this, [this, box](const QPoint& at) { popup(box->mapToGlobal(at)); });
    // The typed text is noted before the callback runs. If the logic then reports the same text,
    // showEditText finds it equal and leaves cursor and selection alone. textEdited isn't sent for
    // setText, so showing a value never counts as typing.
    connect(box, &QLineEdit::textEdited, this, [this, typed = std::move(typed)](const QString& text) {
        shownEditText_ = text.toStdString();
        typed(shownEditText_);
    });
    pendingBox_ = box;
    return box;
}

// Needs a box from addPendingBox. The comparison uses the unshortened logic text, not what
// valueBoxText makes of it, as the two differ whenever blanks were dropped.
void EditorClient::showEditText(const std::string& logicText, bool anew)
{
    if (!anew && logicText == shownEditText_)
        return;
    shownEditText_ = logicText;
    pendingBox_->setText(valueBoxText(logicText));
    pendingBox_->selectAll();
}

QColor EditorClient::pendingGround() const
{
    return !pendingBox_ || pendingBox_->isEnabled() ? QColor(Qt::white) : currentGround;
}

// The ground depends on whether the box is enabled at this moment, so enabling or disabling it
// later needs another call to recolour it.
void EditorClient::placePendingBox(const QRect& box, bool red)
{
    pendingBox_->setGeometry(box);
    QPalette palette = pendingBox_->palette();
    palette.setColor(QPalette::Text, red ? Qt::red : Qt::black);
    palette.setColor(QPalette::Base, pendingGround());
    pendingBox_->setPalette(palette);
    pendingBox_->show();
}

// Contents 500 pixels high in a 300 pixel viewport scroll from 0 to 200. Contents that fit give a
// range of 0 to 0, never a negative one.
void EditorClient::setContentSize(int width, int height, int minimumPage)
{
    verticalScrollBar()->setPageStep(std::max(minimumPage, viewport()->height()));
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
}

std::pair<int, int> EditorClient::scrolledBy() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void EditorClient::popup(const QPoint& at)
{
    showControllerPopup(
        this, at, [this](int command) { return logic_.enabled(command); },
        [this](int command) {
            // Tested when a command is chosen rather than when the menu opens; without a handler
            // the choice does nothing.
            if (popupCommand)
                popupCommand(command);
        });
}

void EditorClient::moved()
{
    sync();
    if (changed)
        changed();
}

// With a height of 300 and no scrolling, a bottom at 320 exceeds 282, so the bar moves to 320 -
// 300 + 18 = 38. The top is checked second and so wins when a row is too tall for both margins.
// The scroll bar limits the value to its range, so the first and last rows may get less room.
void EditorClient::keepInView(int top, int bottom)
{
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    if (bottom - bar->value() > height - 18)
        bar->setValue(bottom - height + 18);
    if (top - bar->value() < 20)
        bar->setValue(top - 20);
}

void EditorClient::paintEvent(QPaintEvent*)
{
    ++paints_;
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(192, 192, 192));
    painter.setFont(font());
    const auto [dx, dy] = scrolledBy();
    // The painter isn't shifted, so paintRows must subtract dx and dy itself.
    paintRows(painter, dx, dy);
}

void EditorClient::drawCurrentBox(QPainter& painter, const QRect& box, const QString& text, bool red, int margin)
{
    painter.fillRect(box, currentGround);
    painter.setPen(QColor(128, 128, 128));
    // A one-pixel pen draws the right and bottom edges just outside the rectangle given, so it is
    // made one pixel smaller to keep the frame inside the box. The text comes last because it
    // isn't clipped and may cross the frame.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(red ? Qt::red : Qt::black);
    painter.drawText(box.adjusted(margin, 0, -margin, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
}

void EditorClient::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    sync();
}

// The distances are ignored because painting reads the absolute scroll bar positions through
// scrolledBy().
void EditorClient::scrollContentsBy(int, int)
{
    place();
    viewport()->update();
}

// Qt::Window keeps the frame a top-level window although it has a parent. It deletes itself on
// close, so it must be created with new, and pointers to it end with the close. A chooser passed
// in isn't owned and must outlive the frame.
EditorFrame::EditorFrame(ShellServices& shell, QWidget* parent, Slot slot, FileChooser* chooser)
    : CommandFrame(parent), shell_(shell), window_(shell, *this, *this, slot),
      chooser_(chooser ? chooser : &qtFileChooser())
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
}

bool EditorFrame::fileAction(FileAction action)
{
    return runFileAction(shell_, this, action, lastPath_, *chooser_);
}

void EditorFrame::afterChange()
{
    ControllerEditor& logic = controllerEditor();
    setWindowTitle(latinText(logic.caption()));
    showCommandStates(*this, commands(), [&logic](int command) { return logic.enabled(command); });
    showContents();
}

void EditorFrame::setContents(QWidget* top, QWidget* client)
{
    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (top) {
        top->setParent(centre);
        layout->addWidget(top);
    }
    client->setParent(centre);
    // The stretch of 1 gives the client all height that the top widget doesn't need.
    layout->addWidget(client, 1);
    setCentralWidget(centre);
}

QLabel* EditorFrame::noteLabel(const std::vector<std::string>& lines, QWidget* parent)
{
    QStringList shown;
    for (const std::string& line : lines)
        shown << latinText(line);
    auto* note = new QLabel(shown.join('\n'), parent);
    note->setWordWrap(true);
    note->setContentsMargins(6, 4, 6, 4);
    note->setVisible(!shown.isEmpty());
    return note;
}

// When the logic's run() returns false, nothing is raised or redrawn.
void EditorFrame::runLogic(int command, bool storesInController)
{
    if (!controllerEditor().run(command))
        return;
    if (storesInController) {
        raise();
        activateWindow();
    }
    afterChange();
}

// The box being typed in goes into the pending values before a file or the
// printout takes them, so that they hold what the window shows.
void EditorFrame::dispatch(int command)
{
    ControllerEditor& logic = controllerEditor();
    if (!logic.enabled(command))
        return;
    switch (command) {
    case editorcmd::exit: QWidget::close(); return;
    case editorcmd::open:
        logic.commit();
        if (fileAction(FileAction::Open))
            logic.fileOpened();
        break;
    case editorcmd::save:
    case editorcmd::saveAs:
        logic.commit();
        saveFile(command == editorcmd::save ? FileAction::Save : FileAction::SaveAs);
        break;
    case editorcmd::remove: fileAction(FileAction::Delete); return;
    case editorcmd::print:
        logic.commit();
        printValues();
        return;
    default: runLogic(command, command == editorcmd::saveToMemory || command == editorcmd::saveKey); return;
    }
    // Reached after Open and the saves even when the dialog was cancelled, since commit() may
    // already have changed the pending values.
    afterChange();
}

void EditorFrame::dispatchDialog(int command)
{
    ControllerEditor& logic = controllerEditor();
    if (!logic.enabled(command))
        return;
    // Done before the switch so that the file, the printout or the logic gets the number still
    // being typed.
    if (command == sekcmd::load || command == sekcmd::save || command == sekcmd::saveAs || command == sekcmd::print ||
        command == sekcmd::defaults)
        takeScreen();
    switch (command) {
    case sekcmd::exit: QWidget::close(); return;
    case sekcmd::open:
        if (fileAction(FileAction::Open))
            logic.fileOpened();
        break;
    case sekcmd::save: saveFile(FileAction::Save); break;
    case sekcmd::saveAs: saveFile(FileAction::SaveAs); break;
    case sekcmd::print: printValues(); return;
    // Given this dialog's parent rather than the dialog, which is deleted when it closes.
    case sekcmd::connect: openConnectWindow(shell_, parentWidget()); return;
    default: runLogic(command, false); return;
    }
    afterChange();
}

void EditorFrame::refreshTitle()
{
    if (!controllerEditor().refreshFromSession()) {
        // A false answer ends the window; returning here skips the redraw of a frame that is
        // closing.
        QWidget::close();
        return;
    }
    afterChange();
}

// takeScreen() runs inside the callback, just before the logic is asked, so a half-typed number
// counts in the closing question.
bool EditorFrame::askClosing(bool cancellable)
{
    return closingQuestions_.ask(*this, cancellable, [this](bool mayCancel) {
        takeScreen();
        return controllerEditor().closing(mayCancel);
    });
}

// The answer is dropped on purpose of the signature's false: this close can't be refused, whereas
// mayCloseForAnotherController passes a cancel back to its caller.
bool EditorFrame::mayClose()
{
    askClosing(false);
    return true;
}

bool EditorFrame::mayCloseForAnotherController()
{
    return askClosing(true);
}

void EditorFrame::closeEvent(QCloseEvent* event)
{
    mayClose();
    endEditorClose(*this, window_, *event);
}

// The slot is checked before make() runs, so no second window is built for a taken slot.
void showEditorWindow(ShellServices& shell, Slot slot, bool beepWhenOpen, const std::function<EditorFrame*()>& make)
{
    if (shell.registry().isOpen(slot)) {
        if (beepWhenOpen)
            shell.host().beep();
        return;
    }
    EditorFrame* window = make();
    window->show();
    window->activateWindow();
}

CharCell charCell(const QFont& font)
{
    // The height is at least 1, so row arithmetic never meets an empty cell.
    return {cellWidth(font), std::max(1, QFontMetrics(font).height())};
}

}  // namespace kvx
