/*
 * Runs an editor window's closing questions once and finishes the accepted close.
 */
#include "editors/closing_questions.h"

#include <QCloseEvent>
#include <QWidget>

#include "ui/qt_host.h"
#include "ui/screen_window.h"

namespace kvx {

bool ClosingQuestions::ask(QWidget& window, bool cancellable, const std::function<bool(bool)>& closing)
{
    if (asked_)
        return true;
    const BoxesOver asking(&window);
    // Set before the questions run, so a close arriving meanwhile gets true at once; a refusal
    // then clears it, and the next close asks again.
    asked_ = true;
    asked_ = closing(cancellable);
    return asked_;
}

void endEditorClose(QWidget& window, ScreenWindow& slot, QCloseEvent& event)
{
    event.accept();
    slot.leave();
    if (QWidget* owner = window.parentWidget()) {
        owner->raise();
        owner->activateWindow();
    }
}

}  // namespace kvx
