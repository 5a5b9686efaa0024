// The Host of the windowed program: message boxes, beep, wait cursor and event
// pumping over Qt Widgets.
#pragma once

#include <QPointer>
#include <QWidget>

#include "link/host.h"

namespace kvx {

class QtHost final : public Host {
public:
    // Boxes are shown over `owner` (the main window) when it exists.
    void setOwner(QWidget* owner) { owner_ = owner; }

    Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon,
               Modality modality) override;
    void beep() override;
    void waitCursor(bool on) override;
    void processEvents() override;
    std::optional<std::string> chooseOpenFile(std::string_view title, std::string_view filter,
                                              std::string_view directory) override;

private:
    QPointer<QWidget> owner_;
    int waitCursors_ = 0;
};

// "ini Files(*.ini;*.set)|*.ini;*.set|" as a Qt file dialog filter:
// "ini Files (*.ini *.set)", one filter per pair of fields.
QString qtFileFilter(std::string_view filter);

}  // namespace kvx
