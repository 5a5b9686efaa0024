// The frame of the multi-plot and the X-Y plot: a window of its own over the
// source's frame with its menus and tool box, deleted when closed; the
// commands both take with the same numbers (Exit, Run, Pause, Open, Save,
// Setup, Print, and the cursor keys of every plot), after which Run and Pause
// follow the plot's state and the plot is drawn anew; the keys every plot
// frame takes (Escape, "1" and "2", Left and Right); the plot icon; its place
// at the top left of the desktop. A close raises the source's frame.
#pragma once

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QWidget>

#include <filesystem>
#include <utility>
#include <vector>

#include "plots/plot_canvas.h"
#include "plots/plot_screen.h"
#include "ui/command_frame.h"

namespace kvx {

// The buttons the plots share, with their pictures (and the frames' hints).
enum class PlotButton { Open, Save, Pause, Run, Print };
ButtonSpec plotButton(PlotButton which, int command, int gapAfter = 0);
QString plotButtonIcon(PlotButton which);

// Run and Pause enabled as given; a greyed command's button is shown pressed in.
void showRunAndPause(CommandFrame& frame, int run, int pause, bool runnable, bool pausable);
// The "&File" menu of the plot frames: Open, Save, Export, Print, Exit.
PopupSpec plotFileMenu(int open, int save, int print, int exit);

// A plot frame's key and the command it gives.
using PlotKey = std::pair<const char*, int>;
// Menus, buttons and keys of a plot frame: Escape gives `exit`, "1", "2",
// Left and Right the cursor keys, and `keys` their commands.
void setUpPlotFrame(CommandFrame& frame, const std::vector<PopupSpec>& menus, const std::vector<ButtonSpec>& buttons,
                    int exit, const std::vector<PlotKey>& keys);

// The dialogs of a frame's Open and Save.
struct PlotFrameFiles {
    const char* openTitle;
    const char* openFilter;
    const char* pattern;  // the open dialog's initial name
    const char* saveFilter;
    const char* saveName;
};

template <typename Model>
class PlotFrame : public CommandFrame, public PlotScreenOf<Model> {
public:
    static constexpr int cmdExit = 101;
    static constexpr int cmdPrint = 120;
    static constexpr int cmdRun = 150;
    static constexpr int cmdPause = 151;
    static constexpr int cmdSave = 153;
    static constexpr int cmdOpen = 154;
    static constexpr int cmdSetup = 155;

    // The main window's calls, over QWidget's of the same names.
    using PlotScreen::close;
    using PlotScreen::geometry;
    using PlotScreen::setGeometry;

    void dispatch(int command) final
    {
        if (this->model_.busy())
            return;
        switch (command) {
        case cmdExit: QMainWindow::close(); return;
        case cmdRun: this->model_.run(); break;
        case cmdPause: this->model_.pause(); break;
        case cmdSave: save(); return;
        case cmdOpen: open(); return;
        case cmdSetup: setup(); return;
        case cmdPrint: this->print(); return;
        default:
            if (this->tuning_.command(command)) {
                updateCommands();
                return;
            }
            if (!ownCommand(command) && !this->cursorKey(command))
                return;
        }
        updateCommands();
        this->canvas_->rebuild();
        this->tuning_.refresh();
    }

    // Run and Pause as the plot's state allows.
    virtual void updateCommands()
    {
        const bool online = this->model_.online();
        const bool paused = this->model_.paused();
        showRunAndPause(*this, cmdRun, cmdPause, online && paused && this->model_.runAvailable(), online && !paused);
        PlotTuning::showAvailable(*this, paused);
    }

protected:
    PlotFrame(ShellServices& shell, PlotSource& source, QWidget* parent, Slot slot, PlotChoosers choosers,
              const PlotFrameFiles& files)
        : CommandFrame(parent), PlotScreenOf<Model>(shell, *this, slot, std::move(choosers), source), files_(files)
    {
    }

    // The window made, with its client: placed `width` x `height` at the top
    // left, entered in its slot, its caption and commands set.
    void finish(PlotCanvas& client, int width, int height)
    {
        this->setCanvas(client);
        this->tuning_.setPanelPlace([this](QWidget* panel) { placeBeside(panel); });
        this->tuning_.setExportStem(std::filesystem::path(files_.saveName).stem().string());
        setCentralWidget(&client);
        move(0, 0);
        resize(width, height);
        client.setFocus();
        this->window_.enter();
        this->refreshTitle();
        updateCommands();
        // The recording could not be had ("CANNOT ALLOCATE MEMORY" said so): the window goes.
        if (this->model_.memoryFailed())
            this->closeForMemory();
    }

    // A command of the window's own: false when it was none, or when nothing is to be drawn anew.
    virtual bool ownCommand(int command) = 0;
    virtual void setup() = 0;
    // Whether Save may ask for a file (it says why not).
    virtual bool maySave() { return true; }
    // The close goes ahead: what the window gives back first.
    virtual void closing() {}

    void closeEvent(QCloseEvent* event) override
    {
        if (!this->closeNow(event))
            return;
        closing();
        if (QWidget* source = parentWidget())
            source->raise();
    }

private:
    // The step figures beside the client; the frame widens by the panel so
    // that the plot keeps its size, and narrows again when it goes.
    void placeBeside(QWidget* panel)
    {
        QWidget* client = this->canvas_;
        if (panel) {
            auto* box = new QWidget;
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            takeCentralWidget();
            row->addWidget(client, 1);
            row->addWidget(panel);
            setCentralWidget(box);
            panelWidth_ = panel->sizeHint().width();
            panel->setFixedWidth(panelWidth_);
            resize(width() + panelWidth_, height());
            panel->show();
        } else if (QWidget* box = takeCentralWidget()) {
            setCentralWidget(client);
            box->deleteLater();
            resize(width() - panelWidth_, height());
            panelWidth_ = 0;
        }
        client->setFocus();
    }

    void save()
    {
        if (isMinimized() || !maySave() || !this->saveThrough(files_.saveFilter, files_.saveName))
            return;
        afterFile();
    }
    void open()
    {
        if (this->openThrough(files_.openTitle, files_.openFilter, files_.pattern))
            afterFile();
    }
    void afterFile()
    {
        updateCommands();
        this->refreshTitle();
        this->canvas_->rebuild();
    }

    PlotFrameFiles files_;
    int panelWidth_ = 0;
};

}  // namespace kvx
