// A test's session on the demo line: the simulated controllers, the line open
// with a short reply timeout, and one of the demo projects read into the
// session as connected. The test target defines KVX_DEMO_DIR.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "support/sim_shell.h"

namespace kvx::test {

// `clock`: the time the line's moving values follow.
inline ::testing::AssertionResult connectToDemo(SimShell& shell, const std::filesystem::path& workingDirectory,
                                                const char* project, std::uint16_t identityWord,
                                                SessionIdentity identity,
                                                const sim::DemoClock& clock = sim::wallDemoClock())
{
    sim::populateDemoBus(shell.bus, clock);
    shell.hostSettings.serial.replyTimeoutMs = 5;
    shell.hostSettings.workingDirectory = workingDirectory;
    if (!shell.openSimLine())
        return ::testing::AssertionFailure() << "the simulated line does not open";
    if (!readSetupFile(shell.controllerSession, identityWord, std::filesystem::path(KVX_DEMO_DIR) / project,
                       SetupForm::Plain, shell.scriptedHost))
        return ::testing::AssertionFailure() << project << " cannot be read";
    shell.controllerSession.identity = identity;
    return ::testing::AssertionSuccess();
}

}  // namespace kvx::test
