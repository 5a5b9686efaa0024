#pragma once

// What every editor window does when it closes: its closing questions, asked
// once, and the end of the close that hands the keyboard back to its owner.

#include <functional>

class QCloseEvent;
class QWidget;

namespace kvx {

class ScreenWindow;

// An editor window's closing questions. A close that arrives while a question
// is up (a tick, the main window's own close) does not ask again.
class ClosingQuestions {
public:
    // Asks with the boxes over `window`; `closing` asks the editor's questions
    // and says whether the window may go (always true when not cancellable).
    bool ask(QWidget& window, bool cancellable, const std::function<bool(bool cancellable)>& closing);

private:
    bool asked_ = false;
};

// The close accepted, the window's slot left, and its owner raised with the
// keyboard, so the window the editor was opened from comes back.
void endEditorClose(QWidget& window, ScreenWindow& slot, QCloseEvent& event);

}  // namespace kvx
