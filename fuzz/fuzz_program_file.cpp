// A program file sent as Program To Flash sends it, to a boot loader that
// answers every line with XON, with XOFF then XON, or with an XOFF that no
// XON follows (the first input byte picks). No file may crash the upload; a
// loader that goes on gets the whole text as text mode reads it (up to a
// Ctrl+Z, CR LF and CR made LF) in pieces of at most 77 characters, and the
// gauge ends at 100; one that is stuck ends the upload as failed after the
// first line; a file with nothing to send (empty, or starting with Ctrl+Z) is
// refused before anything is sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "memtools/program_upload.h"

namespace {

enum class Loader { Xon, XoffThenXon, Stuck };

// The line to a boot loader that keeps every byte it is sent.
class LoaderDevice final : public kvx::SerialDevice {
public:
    LoaderDevice(Loader loader, std::string& received, std::size_t& longestPiece)
        : loader_(loader), received_(received), longestPiece_(longestPiece)
    {
    }
    bool open(const std::string&) override { return true; }
    void close() override {}
    bool applyLine(const kvx::LineSettings&) override { return true; }
    bool enableKernelRs485() override { return true; }
    bool write(std::span<const std::uint8_t> bytes) override
    {
        received_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        longestPiece_ = std::max(longestPiece_, bytes.size());
        answers_.clear();
        if (loader_ == Loader::Xon) {
            answers_.push_back(kvx::ProgramUpload::xon);
        } else {
            answers_.push_back(kvx::ProgramUpload::xoff);
            if (loader_ == Loader::XoffThenXon)
                answers_.push_back(kvx::ProgramUpload::xon);
        }
        return true;
    }
    kvx::ReadStatus readByte(std::uint8_t& byte, std::chrono::milliseconds) override
    {
        if (answers_.empty())
            return kvx::ReadStatus::Timeout;
        byte = answers_.front();
        answers_.pop_front();
        return kvx::ReadStatus::Byte;
    }
    void setRts(bool) override {}
    void discardInput() override { answers_.clear(); }
    std::string errorText() const override { return {}; }

private:
    Loader loader_;
    std::string& received_;
    std::size_t& longestPiece_;
    std::deque<std::uint8_t> answers_;
};

// The text as the upload must send it.
std::string asTextModeReadsIt(std::string_view content)
{
    content = content.substr(0, content.find('\x1A'));
    std::string text;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
            continue;
        text += content[i] == '\r' ? '\n' : content[i];
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto loader = static_cast<Loader>(data[0] % 3);
    const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto file = kvx::fuzz::writeInput("program.ram", data + 1, size - 1);

    std::string received;
    std::size_t longestPiece = 0;
    kvx::SerialSettings settings;
    settings.ports[0].devicePath = "loader";
    kvx::SerialPort port(settings, [&](const std::string&) -> std::unique_ptr<kvx::SerialDevice> {
        return std::make_unique<LoaderDevice>(loader, received, longestPiece);
    });
    if (!port.openPort(19200, '1'))
        std::abort();
    received.clear();  // the echo probe
    longestPiece = 0;

    kvx::fuzz::QuietHost host;
    kvx::ProgramUpload upload(port, host);
    const std::string expected = asTextModeReadsIt(content);
    if (upload.load(file) == expected.empty())  // only a file with nothing to send is refused
        std::abort();
    if (expected.empty())
        return 0;
    while (upload.step()) {
    }
    if (longestPiece > kvx::ProgramUpload::pieceLength)
        std::abort();
    if (loader == Loader::Stuck) {
        if (upload.outcome() != kvx::ProgramUpload::Outcome::Failed || upload.line() != 1 ||
            received != expected.substr(0, received.size()))
            std::abort();
    } else if (upload.outcome() != kvx::ProgramUpload::Outcome::Done || received != expected ||
               upload.percent() != 100) {
        std::abort();
    }
    return 0;
}
