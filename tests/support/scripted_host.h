// A Host for tests: records every message box and answers from a queue of
// expected boxes; a box nobody expected fails the test.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "link/host.h"

namespace kvx::test {

struct Box {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    Modality modality = Modality::Window;

    bool operator==(const Box&) const = default;
};

class ScriptedHost final : public Host {
public:
    // The next box must have this text and caption; it is answered with `answer`.
    void expect(std::string text, std::string caption, Answer answer = Answer::Ok);
    // Fails the test when an expected box was never shown.
    void verifyAllShown() const;

    Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon,
               Modality modality) override;
    void beep() override { ++beeps; }
    void waitCursor(bool on) override { waitCursorOn = on; }
    void processEvents() override
    {
        ++eventPumps;
        if (duringEvents)
            std::exchange(duringEvents, {})();
    }
    std::optional<std::string> chooseOpenFile(std::string_view title, std::string_view filter,
                                              std::string_view directory) override;

    std::vector<Box> shown;
    // Runs as each box comes up, before it is answered: what a box does to
    // the window behind it (it takes the keyboard focus, for one).
    std::function<void(const Box&)> onShow;
    int beeps = 0;
    int eventPumps = 0;
    // Runs once at the next event pump: what the user does while the program waits.
    std::function<void()> duringEvents;
    bool waitCursorOn = false;
    std::deque<std::optional<std::string>> openFileAnswers;
    // The title and filter of every open-file dialog shown.
    std::vector<std::pair<std::string, std::string>> openFileDialogs;
    std::vector<std::string> openFileDirectories;  // where each dialog started

private:
    struct Expected {
        std::string text;
        std::string caption;
        Answer answer;
    };
    std::deque<Expected> expected_;
};

}  // namespace kvx::test
