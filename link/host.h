// What the core needs of the user interface: message boxes, a beep, the wait
// cursor, pumping pending window events, and a file-open dialog. The Qt
// implementation lives in ui/, tests script one, the command-line tools print.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvx {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry };
enum class Modality { Window, Task };

class Host {
public:
    virtual ~Host() = default;

    // Shows a message box and returns the button the user pressed.
    virtual Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon,
                       Modality modality = Modality::Window) = 0;
    virtual void beep() = 0;
    virtual void waitCursor(bool on) = 0;
    // Handles the window events that are pending, without waiting for new ones.
    virtual void processEvents() = 0;
    // An open-file dialog starting in `directory` (empty: the process's own);
    // nothing when the user cancels.
    virtual std::optional<std::string> chooseOpenFile(std::string_view title, std::string_view filter,
                                                      std::string_view directory) = 0;
};

}  // namespace kvx
