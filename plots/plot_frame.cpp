/*
 * Builds what the plot windows have in common: tool buttons, the File menu, the state of Run and
 * Pause, and a frame's window settings and keys. Command numbers tie these together, since menu
 * entries, buttons and keys each carry one. showRunAndPause finds a command's menu entry and
 * button again by that number, so it works once menus and tool box are set.
 */
#include "plots/plot_frame.h"

#include <QAction>
#include <QToolButton>

#include "ui/resource_icon.h"

namespace kvx {

namespace {

struct ButtonFace {
    const char* icon;
    const char* hint;
};
// In the order of PlotButton, whose value is the index: a new button needs its entry at the same
// place in both.
constexpr ButtonFace faces[] = {{":/editor_open.svg", "File Open"},
                                {":/editor_save.svg", "File Save"},
                                {":/bmp1032.svg", "Pause"},
                                {":/bmp1031.svg", "Run"},
                                {":/bmp1033.svg", "Print"}};

const ButtonFace& faceOf(PlotButton which)
{
    return faces[static_cast<std::size_t>(which)];
}

}  // namespace

QString plotButtonIcon(PlotButton which)
{
    return QString::fromLatin1(faceOf(which).icon);
}

ButtonSpec plotButton(PlotButton which, int command, int gapAfter)
{
    return {command, plotButtonIcon(which), QString::fromLatin1(faceOf(which).hint), false, gapAfter};
}

void showRunAndPause(CommandFrame& frame, int run, int pause, bool runnable, bool pausable)
{
    for (const auto& [command, enabled] : {std::pair{run, runnable}, std::pair{pause, pausable}}) {
        // A command may lack a menu entry or a button, so each is looked up and tested by itself.
        if (QAction* item = frame.menuAction(command))
            item->setEnabled(enabled);
        if (QToolButton* button = frame.toolButton(command)) {
            button->setEnabled(enabled);
            button->setChecked(!enabled);
        }
    }
}

PopupSpec plotFileMenu(int open, int save, int print, int exit)
{
    return {QStringLiteral("&File"),
            {{open, QStringLiteral("&Open")},
             {save, QStringLiteral("&Save")},
             {PlotTuning::cmdExport, QStringLiteral("Expor&t...\tCtrl+E")},
             {print, QStringLiteral("&Print")},
             {exit, QStringLiteral("E&xit")}}};
}

void setUpPlotFrame(CommandFrame& frame, const std::vector<PopupSpec>& menus, const std::vector<ButtonSpec>& buttons,
                    int exit, const std::vector<PlotKey>& keys)
{
    // Makes the frame a window of its own even when it has a parent.
    frame.setWindowFlag(Qt::Window);
    // Qt deletes the frame once it is closed, so it must be made with new and its pointer not used
    // afterwards.
    frame.setAttribute(Qt::WA_DeleteOnClose);
    frame.setMenus(menus);
    frame.setToolbar(buttons);
    std::vector<PlotKey> all = {{"Esc", exit},
                                {"Left", PlotScreen::cmdCursorLeft},
                                {"Right", PlotScreen::cmdCursorRight},
                                {"1", PlotScreen::cmdCursor1},
                                {"2", PlotScreen::cmdCursor2}};
    all.insert(all.end(), keys.begin(), keys.end());
    for (const auto& [key, command] : all)
        frame.addAccelerator(QKeySequence(QString::fromLatin1(key)), command);
    frame.setWindowIcon(resourceIcon(QStringLiteral(":/bmp1003.svg")));
}

}  // namespace kvx
