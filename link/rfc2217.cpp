/*
 * Turns plain bytes into a telnet stream and back, doing no I/O itself: whatever must be sent is
 * appended to a vector the caller passes in. receive is a state machine fed one byte at a time; it
 * hands option verbs to negotiate and finished subnegotiations to finishSub, which stores the
 * numbers answer returns. start belongs before the first receive, because it marks the options as
 * asked, and enable would otherwise reply to the server's agreement.
 */
#include "link/rfc2217.h"

namespace kvx {

namespace {

using namespace telnet;

bool weOffer(std::uint8_t option)
{
    return option == binary || option == suppressGoAhead || option == comPortOption;
}

// The COM port option is missing here because only our side speaks it: a server that offers it
// with WILL gets DONT.
bool weAccept(std::uint8_t option)
{
    return option == binary || option == suppressGoAhead;
}

void appendVerb(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option)
{
    out.insert(out.end(), {iac, verb, option});
}

}  // namespace

Rfc2217Codec::Rfc2217Codec() : ours_{will, wont, weOffer}, theirs_{doOption, dont, weAccept} {}

void Rfc2217Codec::start(std::vector<std::uint8_t>& out)
{
    ours_.asked[comPortOption] = ours_.asked[binary] = theirs_.asked[binary] = true;
    comPort_ = ComPortState::Asked;
    appendVerb(out, will, comPortOption);
    appendVerb(out, will, binary);
    appendVerb(out, doOption, binary);
}

void Rfc2217Codec::appendData(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out)
{
    for (const std::uint8_t byte : bytes) {
        out.push_back(byte);
        if (byte == iac)
            out.push_back(iac);
    }
}

// Only the value needs doubling, as no command number reaches 0xFF. SetBaudRate with 00 00 4B 00
// (19200) becomes FF FA 2C 01 00 00 4B 00 FF F0.
void Rfc2217Codec::appendCommand(ComPortCommand command, std::span<const std::uint8_t> value,
                                 std::vector<std::uint8_t>& out)
{
    out.insert(out.end(), {iac, subBegin, comPortOption, static_cast<std::uint8_t>(command)});
    appendData(value, out);
    out.insert(out.end(), {iac, subEnd});
}

std::size_t Rfc2217Codec::receive(std::span<const std::uint8_t> input, std::span<std::uint8_t> data,
                                  std::vector<std::uint8_t>& replies)
{
    std::size_t count = 0;
    // Each input byte yields at most one data byte, which is why room for input.size() is enough.
    for (const std::uint8_t byte : input) {
        switch (state_) {
        case State::Data:
            if (byte == iac)
                state_ = State::Command;
            else
                data[count++] = byte;
            break;
        case State::Command:
            // Set first, so that a two-byte command ends here; only the verbs and SB move on to
            // another state.
            state_ = State::Data;
            if (byte == iac) {
                data[count++] = byte;
            } else if (byte == will || byte == wont || byte == doOption || byte == dont) {
                verb_ = byte;
                state_ = State::Option;
            } else if (byte == subBegin) {
                state_ = State::SubOption;
            }
            // Anything else (NOP, go-ahead, break, data mark) carries nothing for us.
            break;
        case State::Option:
            negotiate(verb_, byte, replies);
            state_ = State::Data;
            break;
        case State::SubOption:
            subOption_ = byte;
            subLength_ = 0;
            state_ = State::Sub;
            break;
        case State::Sub:
            // Bytes beyond the buffer are dropped but still scanned for IAC, so the end of a long
            // subnegotiation is found.
            if (byte == iac)
                state_ = State::SubCommand;
            else if (subLength_ < sub_.size())
                sub_[subLength_++] = byte;
            break;
        case State::SubCommand:
            if (byte == iac) {
                if (subLength_ < sub_.size())
                    sub_[subLength_++] = byte;
                state_ = State::Sub;
            } else {
                // IAC SE ends it; a server that puts another command there
                // ended it too, and the command is taken as such.
                finishSub();
                // The nested call must find the Command state, as if this byte had just followed
                // an IAC. It goes one level deep at most, since that state never recurses.
                state_ = State::Command;
                if (byte == subEnd)
                    state_ = State::Data;
                else
                    count += receive(std::span(&byte, 1), data.subspan(count), replies);
            }
            break;
        }
    }
    return count;
}

// The client's half of the option negotiation: an answer only where the
// state changes or the peer asked, so that two sides never loop.
void Rfc2217Codec::negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& replies)
{
    switch (verb) {
    case doOption: enable(ours_, option, replies); break;
    case dont: disable(ours_, option, replies); break;
    case will: enable(theirs_, option, replies); break;
    case wont: disable(theirs_, option, replies); break;
    default: return;
    }
    // Runs after enable or disable has updated the flag, so a later DONT turns Accepted into
    // Refused.
    if (option == comPortOption && (verb == doOption || verb == dont))
        comPort_ = ours_.on[comPortOption] ? ComPortState::Accepted : ComPortState::Refused;
}

// The peer asks for the option on (or agrees to our asking).
void Rfc2217Codec::enable(OptionSide& side, std::uint8_t option, std::vector<std::uint8_t>& replies)
{
    // Silence on a repeated request is what keeps the two sides from answering each other forever.
    if (side.on[option])
        return;
    if (!side.wanted(option)) {
        appendVerb(replies, side.no, option);
        return;
    }
    side.on[option] = true;
    // After start, DO 44 gets no reply because our WILL already went out, while an unasked DO 3 is
    // answered with WILL 3.
    if (!side.asked[option])
        appendVerb(replies, side.yes, option);
    side.asked[option] = false;
}

// The peer turns the option off (or refuses our asking).
void Rfc2217Codec::disable(OptionSide& side, std::uint8_t option, std::vector<std::uint8_t>& replies)
{
    if (side.on[option]) {
        side.on[option] = false;
        appendVerb(replies, side.no, option);
    }
    // Cleared even when the option was off, so that a later request from the peer counts as new
    // and is answered.
    side.asked[option] = false;
}

// Keeps the server's answers to our commands; notifications of the line and
// modem state, and anything of another option, are dropped.
void Rfc2217Codec::finishSub()
{
    if (subOption_ != comPortOption || subLength_ < 2 || sub_[0] < comport::serverOffset)
        return;
    const std::size_t command = sub_[0] - comport::serverOffset;
    // There are 13 slots, for answers 100 to 112; a higher number would index past the array.
    if (command >= answers_.size())
        return;
    const std::size_t valueLength = subLength_ - 1;
    // A text cut at the 16-byte buffer has a value length of 15 and so is never stored as a
    // number.
    if (valueLength != 1 && valueLength != 4)
        return;
    // Most significant byte first, skipping the command in sub_[0]: 00 00 4B 00 gives 19200.
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < subLength_; ++i)
        value = value << 8 | sub_[i];
    answers_[command] = value;
}

std::optional<std::uint32_t> Rfc2217Codec::answer(ComPortCommand command) const
{
    return answers_[static_cast<std::size_t>(command)];
}

// Call this before sending a command whose answer matters, or the value of an earlier one passes
// for the new reply.
void Rfc2217Codec::forgetAnswer(ComPortCommand command)
{
    answers_[static_cast<std::size_t>(command)].reset();
}

}  // namespace kvx
