#include "editors/editor_frame.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "editors/controller_file_dialogs.h"
#include "editors/editor_commands.h"
#include "ui/command_frame.h"

namespace kvx {

QPoint mainClientOrigin(const QWidget* mainWindow)
{
    if (!mainWindow)
        return {0, 0};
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
    QToolBar* bar = frame.toolbar();
    auto* pending = new QLabel(QStringLiteral("Pending"), bar);
    bar->addWidget(pending);
    auto* gap = new QWidget(bar);
    gap->setFixedWidth(gapBeforeCurrent);
    bar->addWidget(gap);
    bar->addWidget(new QLabel(QStringLiteral("Current"), bar));
}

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
    frame.addAccelerator(QKeySequence(Qt::Key_F2), read);
    frame.addAccelerator(QKeySequence(Qt::Key_F3), load);
    frame.addAccelerator(QKeySequence(Qt::Key_F7), saveToEeprom);
    frame.addAccelerator(QKeySequence(Qt::Key_Escape), exit);
}

const std::vector<int>& sekDialogCommands()
{
    using namespace sekcmd;
    static const std::vector<int> commands{open, save, saveAs, print, exit, defaults, read, load, saveToEeprom, connect};
    return commands;
}

void showCommandStates(CommandFrame& frame, const std::vector<int>& commands, const std::function<bool(int)>& enabled)
{
    for (int command : commands) {
        const bool on = enabled(command);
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
        const int chosen = command;
        QObject::connect(action, &QAction::triggered, owner, [run, chosen] { run(chosen); });
    }
    menu.exec(at);
}

QString valueBoxText(std::string text)
{
    constexpr std::size_t shownChars = 9;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    while (text.size() > shownChars && text.front() == ' ')
        text.erase(text.begin());
    return latinText(text);
}

CharCell charCell(const QFont& font)
{
    const QFontMetrics metrics(font);
    return {std::max(1, metrics.averageCharWidth()), std::max(1, metrics.height())};
}

}  // namespace kvx
