// The parameter editor window: TParamFrame (menu, toolbar, accelerators,
// status bar) around TParamClient, which draws one row per parameter in
// character cells of the screen font and edits the current row's pending
// value in place. The logic lives in ParamEditor; the window forwards to it.
#pragma once

#include <QAbstractScrollArea>

#include <functional>
#include <string>

#include "editors/closing_questions.h"
#include "editors/param_editor.h"
#include "services/window_registry.h"
#include "ui/command_frame.h"
#include "ui/screen_window.h"

class QLabel;
class QLineEdit;

namespace kvx {

class FileChooser;
class ShellServices;

class TParamClient : public QAbstractScrollArea {
public:
    TParamClient(ParamEditor& editor, const QFont& font, QWidget* parent);

    // Re-reads the editor after a change: the edit box, the scroll range and the rows.
    void sync();
    QLineEdit* editBox() const { return edit_; }
    int paints() const { return paints_; }
    int rowHeight() const { return cellHeight_ + 5; }
    // The rectangles of a row's pending and current boxes in viewport coordinates.
    QRect pendingBox(int row) const;
    QRect currentBox(int row) const;
    // Called after the editor moved or changed rows (the frame updates its status bar).
    std::function<void()> changed;
    // The right-button pop-up of a pending box runs these commands.
    std::function<void(int command)> popupCommand;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int rowAt(int y) const;
    void ensureVisible(int row);
    void placeEdit();
    void showPopup(const QPoint& at);

    // The pixel offset of a column `characters` from the client's left edge.
    int columnX(int characters) const;
    QRect valueBox(int row, int column) const;

    ParamEditor& editor_;
    QLineEdit* edit_ = nullptr;
    // The font's average character width, kept fractional: rounded to whole
    // pixels, a face of 8.4 pixels a character loses 13 pixels over a
    // 32-character label, and the label's last character is cut.
    qreal cellWidth_ = 8;
    int cellHeight_ = 16;
    int paints_ = 0;
    int shownCurrent_ = -1;
    std::string shownEditText_;  // the logic's text the box was last given
};

class TParamFrame : public CommandFrame, public Screen {
public:
    // What Print opens over the editor: the parameter print dialog unless replaced.
    using PrintOpener = std::function<void(ShellServices&, QWidget* owner)>;

    // Enters Slot::Parameter1 or Slot::Parameter2 by `set`. `chooser` and
    // `print` replace the file dialogs and the print dialog (tests).
    TParamFrame(ShellServices& shell, QWidget* parent, int set, FileChooser* chooser = nullptr,
                PrintOpener print = {});

    ParamEditor& logic() { return editor_; }
    TParamClient& client() const { return *client_; }
    // The status bar's text (the current row's limits).
    QString statusText() const;

    void dispatch(int command) override;

    // Screen
    bool mayClose() override;
    bool mayCloseForAnotherController() override;
    void close() override { QWidget::close(); }
    void refreshTitle() override;
    void minimize() override { showMinimized(); }
    ScreenRect geometry() const override;
    void setGeometry(const ScreenRect& rect) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateCommands();
    void afterChange();
    // The closing questions once, over this window; false when cancelled.
    bool askClosing(bool cancellable);

    ShellServices& shell_;
    ParamEditor editor_;
    ScreenWindow window_;
    FileChooser* chooser_;
    PrintOpener print_;
    TParamClient* client_ = nullptr;
    QLabel* status_ = nullptr;
    std::string lastPath_;
    ClosingQuestions closingQuestions_;
};


// Commands 10004 (set 1) and 10016 (set 2) of the main window: opens the
// editor of that set over `parent`. Nothing happens when the set has no rows
// or its editor is already open.
void openParameterEditor(ShellServices& shell, QWidget* parent, int set);

}  // namespace kvx
