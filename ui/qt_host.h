// The Host of the windowed program: message boxes, beep, wait cursor and event
// pumping over Qt Widgets.
//
// A box belongs to the window that asks it: the window a BoxesOver names
// while it lives, else the program's active window (the one the user was
// working in), else the owner (the main window). The box stands over that
// window, takes the keyboard, and gives it back to that window when it
// closes, which then stays on top. A box is at least as wide as its caption,
// so the title bar never cuts it short, and an empty caption stays empty.
#pragma once

#include <QPointer>

#include <memory>
#include <QString>
#include <QWidget>

#include "link/host.h"

class QMessageBox;

namespace kvx {

class QtHost final : public Host {
public:
    QtHost();
    ~QtHost() override;
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    // Boxes that no window asks go over `owner` (the main window).
    void setOwner(QWidget* owner) { owner_ = owner; }

    Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon,
               Modality modality) override;
    void beep() override;
    void waitCursor(bool on) override;
    void processEvents() override;
    std::optional<std::string> chooseOpenFile(std::string_view title, std::string_view filter,
                                              std::string_view directory) override;

    // The window the next box goes over.
    QWidget* askingWindow() const;

private:
    class ActiveWindowWatch;

    QPointer<QWidget> owner_;
    int waitCursors_ = 0;
    // The window that was active last: between a dialog closing and the
    // window under it getting the keyboard back, no window is active.
    std::unique_ptr<ActiveWindowWatch> watch_;
};

// Names the window that asks the boxes shown while this lives (a screen
// asking its closing question while another window had the keyboard, when
// the main window closes the screens). The window comes forward at once.
class BoxesOver {
public:
    explicit BoxesOver(QWidget* window);
    ~BoxesOver();
    BoxesOver(const BoxesOver&) = delete;
    BoxesOver& operator=(const BoxesOver&) = delete;
};

// The box a Host's ask shows, built but not shown: its text, caption, buttons
// and icon, over `owner`, at least as wide as the caption (for the window
// manager's title bar, with its buttons) within the screen.
QMessageBox* makeMessageBox(std::string_view text, std::string_view caption, Buttons buttons, Icon icon,
                            QWidget* owner);
// The width a title bar needs to show `caption` whole.
int captionWidth(const QString& caption);
// Keeps a small dialog at least as wide as its caption (within the screen).
void keepCaptionWhole(QWidget& dialog);

// "ini Files(*.ini;*.set)|*.ini;*.set|" as a Qt file dialog filter:
// "ini Files (*.ini *.set)", one filter per pair of fields.
QString qtFileFilter(std::string_view filter);

}  // namespace kvx
