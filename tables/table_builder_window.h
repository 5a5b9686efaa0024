// The table builder's window: TTableFrame (menu, control bar with the Smooth
// button and the scans-per-point edit, accelerators) around TTableClient, the
// graph. The plot is composed off-screen (grid, then curve) and copied to the
// window; a freehand stroke draws only its new segment into it. The logic
// lives in TableBuilder; the window forwards mouse and commands to it.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "services/window_registry.h"
#include "tables/table_builder.h"
#include "ui/command_frame.h"
#include "ui/screen_window.h"

class QScrollBar;

namespace kvx {

class FileChooser;
class ShellServices;

class TTableClient : public QWidget {
public:
    TTableClient(TableBuilder& model, QWidget* parent);

    // Lays the graph out again (on size changes and after the setup dialogs).
    void relayout(bool keepScroll = false);
    // Carries out what the model asked for: the pointer, new segments, a redraw.
    void applyEffects();
    QScrollBar* scrollBar() const { return bar_; }
    int paints() const { return paints_; }
    // The plot as last composed (grid and curve), for tests.
    const QImage& plotImage() const { return plot_; }

    // Called after the model changed through the mouse (the frame updates).
    std::function<void()> changed;
    // A double click on the value axis title.
    std::function<void()> valueTitleClicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void composePlot();
    void drawSegments();
    void paintFrame(QPainter& painter);
    void paintCursors(QPainter& painter);
    QRect plotRect() const;

    TableBuilder& model_;
    QFont font_;
    QScrollBar* bar_ = nullptr;
    QImage plot_;
    bool firstPaintPending_ = true;
    int paints_ = 0;
};

// TScansPerPt: Enter and Esc both apply the text.
class TScansPerPt : public QLineEdit {
public:
    explicit TScansPerPt(QWidget* parent) : QLineEdit(parent) {}
    std::function<void()> apply;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TTableFrame : public CommandFrame, public Screen {
public:
    // What Print does with the page: by default the print dialog, then the printer.
    using PrintSeam = std::function<void(QWidget* owner, const TablePrintout& printout)>;
    // The colour chooser of the setup dialogs (tests answer it).
    using ColourChooser = std::function<std::optional<std::uint32_t>(QWidget* owner, std::uint32_t bgr)>;

    // Enters Slot::TableBuilder. `chooser`, `print` and `colours` replace the
    // file dialogs, the printing and the colour chooser (tests).
    TTableFrame(ShellServices& shell, QWidget* parent, FileChooser* chooser = nullptr, PrintSeam printSeam = {},
                ColourChooser colours = {});

    TableBuilder& logic() { return model_; }
    TTableClient& client() const { return *client_; }
    TScansPerPt& scansEdit() const { return *scans_; }

    void dispatch(int command) override;

    // Screen
    bool drawing() const override { return model_.smoothHeld(); }
    void drawStep() override;
    bool mayClose() override;
    bool mayCloseForAnotherController() override;
    void close() override { QWidget::close(); }
    void refreshTitle() override;
    void minimize() override { showMinimized(); }
    ScreenRect geometry() const override;
    void setGeometry(const ScreenRect& rect) override;
    void storeTable() override { model_.storeInSession(); }

    // The Smooth button held down (one pass per tick) or let go.
    void holdSmooth(bool held);
    // The setup dialogs, modal (commands 155 and the value title's double click).
    void runSetupDialog();
    void runLineDialog();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sync();
    void updateCommands();
    // The frame width that shows the readout strip's texts whole in the client's font.
    int readoutWidth() const;
    void openFile();
    bool saveFile();
    void applyScansText();
    // The closing question once, over this window; false when cancelled.
    bool askClosing(bool cancellable);

    ShellServices& shell_;
    TableBuilder model_;
    ScreenWindow window_;
    FileChooser* chooser_;
    PrintSeam print_;
    ColourChooser colours_;
    TTableClient* client_ = nullptr;
    TScansPerPt* scans_ = nullptr;
    std::string lastPath_;
    bool questionsAsked_ = false;
};

// Main window command 10005: opens the table builder over `parent`, or beeps
// when one is open. Nothing happens when the setup defines no table.
void openTableBuilder(ShellServices& shell, QWidget* parent);

}  // namespace kvx
