// The benchmarks' Host: every box is answered OK at once and nothing is shown,
// so a measurement never waits on the user.
#pragma once

#include "link/host.h"

namespace kvx::bench {

class QuietHost final : public Host {
public:
    Answer ask(std::string_view, std::string_view, Buttons, Icon, Modality) override { return Answer::Ok; }
    void beep() override {}
    void waitCursor(bool) override {}
    void processEvents() override {}
    std::optional<std::string> chooseOpenFile(std::string_view, std::string_view, std::string_view) override
    {
        return std::nullopt;
    }
};

}  // namespace kvx::bench
