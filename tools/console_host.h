// The Host of the command-line tools: message boxes become lines on the error
// stream; questions get their cautious answer (No, Cancel), never a guess that
// writes to a controller.
#pragma once

#include <ostream>

#include "link/host.h"

namespace kvx {

class ConsoleHost final : public Host {
public:
    explicit ConsoleHost(std::ostream& messages) : messages_(messages) {}

    Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon,
               Modality modality) override;
    void beep() override {}
    void waitCursor(bool) override {}
    void processEvents() override {}
    std::optional<std::string> chooseOpenFile(std::string_view, std::string_view, std::string_view) override
    {
        return std::nullopt;
    }

private:
    std::ostream& messages_;
};

}  // namespace kvx
