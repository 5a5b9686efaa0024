#include "link/rfc2217.h"

namespace kvx {

namespace {

using namespace telnet;

bool weOffer(std::uint8_t option)
{
    return option == binary || option == suppressGoAhead || option == comPortOption;
}

bool weAccept(std::uint8_t option)
{
    return option == binary || option == suppressGoAhead;
}

void appendVerb(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option)
{
    out.insert(out.end(), {iac, verb, option});
}

}  // namespace

void Rfc2217Codec::start(std::vector<std::uint8_t>& out)
{
    willAsked_[comPortOption] = willAsked_[binary] = doAsked_[binary] = true;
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
    for (const std::uint8_t byte : input) {
        switch (state_) {
        case State::Data:
            if (byte == iac)
                state_ = State::Command;
            else
                data[count++] = byte;
            break;
        case State::Command:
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
    case doOption:
        if (localOn_[option])
            return;
        if (!weOffer(option)) {
            appendVerb(replies, wont, option);
            return;
        }
        localOn_[option] = true;
        if (!willAsked_[option])
            appendVerb(replies, will, option);
        willAsked_[option] = false;
        if (option == comPortOption)
            comPort_ = ComPortState::Accepted;
        return;
    case dont:
        if (localOn_[option]) {
            localOn_[option] = false;
            appendVerb(replies, wont, option);
        }
        willAsked_[option] = false;
        if (option == comPortOption)
            comPort_ = ComPortState::Refused;
        return;
    case will:
        if (remoteOn_[option])
            return;
        if (!weAccept(option)) {
            appendVerb(replies, dont, option);
            return;
        }
        remoteOn_[option] = true;
        if (!doAsked_[option])
            appendVerb(replies, doOption, option);
        doAsked_[option] = false;
        return;
    case wont:
        if (remoteOn_[option]) {
            remoteOn_[option] = false;
            appendVerb(replies, dont, option);
        }
        doAsked_[option] = false;
        return;
    default: return;
    }
}

// Keeps the server's answers to our commands; notifications of the line and
// modem state, and anything of another option, are dropped.
void Rfc2217Codec::finishSub()
{
    if (subOption_ != comPortOption || subLength_ < 2 || sub_[0] < comport::serverOffset)
        return;
    const std::size_t command = sub_[0] - comport::serverOffset;
    if (command >= answers_.size())
        return;
    const std::size_t valueLength = subLength_ - 1;
    if (valueLength != 1 && valueLength != 4)
        return;
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < subLength_; ++i)
        value = value << 8 | sub_[i];
    answers_[command] = value;
}

std::optional<std::uint32_t> Rfc2217Codec::answer(ComPortCommand command) const
{
    return answers_[static_cast<std::size_t>(command)];
}

void Rfc2217Codec::forgetAnswer(ComPortCommand command)
{
    answers_[static_cast<std::size_t>(command)].reset();
}

}  // namespace kvx
