// Feeds arbitrary bytes from the line to the link: the echo probe, answers of
// every length, identification of every generation, in both framings.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "link/commands.h"
#include "fuzz_support.h"
#include "link/host.h"
#include "link/identify.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "link/session_identity.h"

namespace {

// A line whose received bytes are the fuzzer's input; the end of the input is
// silence, a 0xFE byte followed by 0xFD is the adapter vanishing.
class FuzzDevice final : public kvx::SerialDevice {
public:
    explicit FuzzDevice(std::deque<std::uint8_t>& input) : input_(input) {}
    bool open(const std::string&) override { return true; }
    void close() override {}
    bool applyLine(const kvx::LineSettings&) override { return true; }
    bool enableKernelRs485() override { return true; }
    bool write(std::span<const std::uint8_t>) override { return true; }
    kvx::ReadStatus readByte(std::uint8_t& byte, std::chrono::milliseconds) override
    {
        if (input_.empty())
            return kvx::ReadStatus::Timeout;
        byte = input_.front();
        input_.pop_front();
        if (byte == 0xFE && !input_.empty() && input_.front() == 0xFD)
            return kvx::ReadStatus::Gone;
        return kvx::ReadStatus::Byte;
    }
    void setRts(bool) override {}
    void discardInput() override {}
    std::string errorText() const override { return "gone"; }

private:
    std::deque<std::uint8_t>& input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::deque<std::uint8_t> input(data + 2, data + size);
    kvx::SerialSettings settings;
    settings.protocolMode = (data[0] & 1) ? kvx::ProtocolMode::NineBit : kvx::ProtocolMode::Soh;
    settings.ports[0].devicePath = "fuzz";
    kvx::SessionIdentity session;
    session.typeCode = data[1] % 13;
    kvx::fuzz::QuietHost host;
    kvx::SerialPort port(settings, [&input](const std::string&) { return std::make_unique<FuzzDevice>(input); });
    kvx::Link link(port, settings, session, host);
    if (!port.openPort(19200, '1'))
        return 0;
    kvx::DeviceIdentity record;
    kvx::identifyController(link, 'A', record);
    kvx::identityText(record);
    std::array<std::uint8_t, 64> block{};
    kvx::readBlock16(link, 'A', 0x7F00, block);
    kvx::readBlock(link, 'A', 0x10050, std::span(block).first(data[1] % 64 + 1));
    const std::array<std::uint8_t, 2> value{0x01, 0x80};
    kvx::writeBlock(link, 'A', 0x8100, value);
    kvx::sendCode(link, 'A', '0');
    kvx::storeSelection(link, 'A', 255);
    return 0;
}
