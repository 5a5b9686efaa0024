// Reads arbitrary bytes as a setup file, plain and scrambled: no input may
// crash the reader, overrun a buffer or leave the model out of its limits.
// Inputs that would hash a plain password are skipped: each hash takes a
// tenth of a second and would starve the fuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "link/host.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "setup/setup_scrambling.h"

namespace {

// Answers every question with its cautious choice and cancels every dialog.
class RefusingHost final : public kvx::Host {
public:
    kvx::Answer ask(std::string_view, std::string_view, kvx::Buttons buttons, kvx::Icon, kvx::Modality) override
    {
        return buttons == kvx::Buttons::Ok ? kvx::Answer::Ok : kvx::Answer::No;
    }
    void beep() override {}
    void waitCursor(bool) override {}
    void processEvents() override {}
    std::optional<std::string> chooseOpenFile(std::string_view, std::string_view, std::string_view) override { return std::nullopt; }
};

// Whether a password line could start anywhere: 'S', any byte, 'P' as the
// reader sees them (after unscrambling for the scrambled form).
bool mayHoldPasswordLine(std::string_view bytes, std::uint8_t shift)
{
    const char s = static_cast<char>('S' - shift);
    const char p = static_cast<char>('P' - shift);
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
        if (bytes[i] == s && bytes[i + 2] == p)
            return true;
    return false;
}

void checkLimits(const kvx::ControllerSession& s)
{
    const bool within = s.paramCount >= 0 && s.paramCount <= static_cast<int>(kvx::maxParams) &&
                        s.paramCount + 2 * (s.velocityEntries + s.positionEntries) <= static_cast<int>(kvx::maxParams) &&
                        s.velocityEntries >= 0 && s.positionEntries >= 0 && s.table.pointCount >= 0 &&
                        s.table.pointCount <= static_cast<int>(kvx::maxTableValues) &&
                        s.firstShownParam >= 0 && s.firstShownParam <= static_cast<int>(kvx::maxParams);
    if (!within)
        std::abort();
    for (int g = 0; g < s.motionGroupCount; ++g)
        if ((*s.motionGroups)[g].blockLength > static_cast<int>(kvx::monitorBlockSize))
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = kvx::fuzz::writeInput("setup.ini", data, size);
    RefusingHost host;
    static kvx::ControllerSession session;
    kvx::SetupReadReport report;
    const std::uint16_t identity = size > 0 && (data[0] & 1) ? 0x0A43 : 0x0241;  // BIR-C or SEK-A
    if (!mayHoldPasswordLine(bytes, 0)) {
        kvx::readSetupFile(session, identity, file, kvx::SetupForm::Plain, host, &report);
        checkLimits(session);
    }
    if (!mayHoldPasswordLine(bytes, kvx::setupScrambleOffset)) {
        kvx::readSetupFile(session, identity, file, kvx::SetupForm::Scrambled, host, &report);
        checkLimits(session);
    }
    return 0;
}
