// The telnet side of a network port that speaks RFC 2217: the client's half of
// the option negotiation, the COM-PORT-OPTION commands that set the device
// server's line, the doubling of 0xFF in data, and the decoding of what the
// server sends, which interleaves data, negotiation, answers and notifications.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kvx {

namespace telnet {
inline constexpr std::uint8_t iac = 255;
inline constexpr std::uint8_t dont = 254;
inline constexpr std::uint8_t doOption = 253;
inline constexpr std::uint8_t wont = 252;
inline constexpr std::uint8_t will = 251;
inline constexpr std::uint8_t subBegin = 250;
inline constexpr std::uint8_t subEnd = 240;

inline constexpr std::uint8_t binary = 0;
inline constexpr std::uint8_t suppressGoAhead = 3;
inline constexpr std::uint8_t comPortOption = 44;
}  // namespace telnet

// The client's commands; the server answers each with its number plus 100.
enum class ComPortCommand : std::uint8_t {
    Signature = 0,
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    NotifyLineState = 6,
    NotifyModemState = 7,
    FlowControlSuspend = 8,
    FlowControlResume = 9,
    SetLineStateMask = 10,
    SetModemStateMask = 11,
    PurgeData = 12,
};

namespace comport {
inline constexpr std::uint8_t serverOffset = 100;
inline constexpr std::uint8_t parityNone = 1;
inline constexpr std::uint8_t parityMark = 4;
inline constexpr std::uint8_t paritySpace = 5;
inline constexpr std::uint8_t oneStopBit = 1;
inline constexpr std::uint8_t eightDataBits = 8;
inline constexpr std::uint8_t controlNoFlowControl = 1;
inline constexpr std::uint8_t controlDtrOn = 8;
inline constexpr std::uint8_t purgeReceived = 1;
}  // namespace comport

class Rfc2217Codec {
public:
    enum class ComPortState { Asked, Accepted, Refused };

    Rfc2217Codec();

    // What the client says first: it will speak the COM port option, and asks
    // for binary transmission both ways (so that no CR or NUL is rewritten).
    void start(std::vector<std::uint8_t>& out);

    // Appends data with every 0xFF doubled.
    static void appendData(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
    // Appends a COM port command with its value (0xFF in it doubled too).
    static void appendCommand(ComPortCommand command, std::span<const std::uint8_t> value,
                              std::vector<std::uint8_t>& out);

    // Takes bytes from the server and writes the data among them to `data`,
    // which must have room for input.size() bytes; returns how many. A
    // sequence split between two calls continues in the next. What the
    // negotiation owes the server is appended to `replies`.
    std::size_t receive(std::span<const std::uint8_t> input, std::span<std::uint8_t> data,
                        std::vector<std::uint8_t>& replies);

    ComPortState comPort() const { return comPort_; }
    // The server's last answer to a command: its value as a number (a baud
    // rate, a parity code), or nothing while none came since forgetAnswer.
    std::optional<std::uint32_t> answer(ComPortCommand command) const;
    void forgetAnswer(ComPortCommand command);

private:
    enum class State { Data, Command, Option, SubOption, Sub, SubCommand };

    // One side of the options: ours (the server asks with DO and DONT, we
    // answer WILL and WONT) or the server's (WILL and WONT, answered with DO
    // and DONT).
    struct OptionSide {
        std::uint8_t yes;
        std::uint8_t no;
        bool (*wanted)(std::uint8_t option);
        std::array<bool, 256> on{};
        std::array<bool, 256> asked{};  // we asked first, so the peer's yes needs no answer
    };

    void negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& replies);
    static void enable(OptionSide& side, std::uint8_t option, std::vector<std::uint8_t>& replies);
    static void disable(OptionSide& side, std::uint8_t option, std::vector<std::uint8_t>& replies);
    void finishSub();

    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    std::uint8_t subOption_ = 0;
    // Longer subnegotiations (a signature text) are cut: no answer we use is longer.
    std::array<std::uint8_t, 16> sub_{};
    std::size_t subLength_ = 0;
    OptionSide ours_;
    OptionSide theirs_;
    ComPortState comPort_ = ComPortState::Asked;
    std::array<std::optional<std::uint32_t>, 13> answers_{};
};

}  // namespace kvx
