/*
 * Reads a block of controller memory, once or over and over, and shows it as hex on a text page
 * with counts of reads and errors. prepare must come first: it takes over the edits, checks the
 * block and fixes its address and length for the readOnce calls that follow. For a continuous run,
 * startContinuous sets the state and the owner then calls turn repeatedly, each call doing at most
 * one read. The chosen address and length live in the session, while cache_ remembers which byte
 * values are on the page.
 */
#include "memtools/block_read.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "link/host.h"
#include "link/link.h"
#include "memtools/memory_access.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/session.h"

namespace kvx {

namespace {

constexpr std::size_t lengthTextLimit = 4;
constexpr PageColour ink = PageColour::Black;
constexpr PageColour paper = PageColour::LightGrey;

std::string hexByte(std::uint8_t value)
{
    char text[4] = {};
    std::snprintf(text, sizeof text, "%2.2X", value);
    return text;
}

std::string count8(unsigned long value)
{
    char text[24] = {};
    std::snprintf(text, sizeof text, "%8lu", value);
    return text;
}

// The length edit's text, at most 4 characters, as a decimal number: its
// digits up to the first other character, 64 at most; negative text is 0.
std::optional<std::size_t> parseLengthText(std::string_view text)
{
    text = text.substr(0, lengthTextLimit);
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    // Without a digit there is no number, and takeLength then keeps the length it had.
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
        return std::nullopt;
    std::size_t value = 0;
    // Four characters can give 9999 at most, so the sum cannot overflow. "12x" gives 12, "-5"
    // gives 0 and "200" is cut to the capacity.
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = value * 10 + static_cast<std::size_t>(text[at] - '0');
    if (negative)
        return 0;
    return std::min(value, BlockReader::capacity);
}

}  // namespace

BlockReader::BlockReader(ShellServices& shell) : shell_(shell)
{
    BlockToolSettings& tools = shell_.session().blockTools;
    // Brings a stored length that exceeds the buffers down to their size before anything uses it.
    tools.length = static_cast<std::uint8_t>(std::min<std::size_t>(tools.length, capacity));
    for (int row = 0; row < pageRows; ++row)
        page_.write(0, row, std::string(pageColumns, ' '), ink, paper);
    drawLabels();
}

std::string BlockReader::caption() const
{
    const ControllerSession& session = shell_.session();
    return windowCaption(session, shell_.settings().names, blockReadCaptionPrefix, session.identity.stationId);
}

int BlockReader::byteColumn(std::size_t i)
{
    const int inLine = static_cast<int>(i % bytesPerLine);
    // Bytes stand in pairs of four digits with a blank after each pair: positions 0, 1, 2 and 3 of
    // a line start at columns 0, 2, 5 and 7.
    return 5 * (inLine / 2) + 2 * (inLine % 2);
}

int BlockReader::byteRow(std::size_t i)
{
    return static_cast<int>(i / bytesPerLine);
}

// Text that does not parse leaves the stored address alone. The returned text is the address now
// in effect, in its standard form, whichever way it went.
std::string BlockReader::takeAddress(std::string_view text)
{
    if (const auto address = parseAddressText(text))
        shell_.session().blockTools.address = *address;
    return addressText();
}

std::string BlockReader::takeLength(std::string_view text)
{
    if (const auto length = parseLengthText(text))
        shell_.session().blockTools.length = static_cast<std::uint8_t>(*length);
    return lengthText();
}

std::string BlockReader::addressText() const
{
    // The qualifier is needed because this method's own name hides the free function.
    return kvx::addressText(shell_.session().blockTools.address);
}

std::string BlockReader::lengthText() const
{
    return std::to_string(length());
}

std::size_t BlockReader::length() const
{
    return std::min<std::size_t>(shell_.session().blockTools.length, capacity);
}

std::uint32_t BlockReader::errorCount() const
{
    return shell_.link().failedAttempts;
}

// The first call asks a running loop to stop and refuses to close until turn has ended it. A
// second call while that stop is still pending allows closing at once. With nothing running the
// answer is true straight away.
bool BlockReader::mayClose()
{
    if (stop_)
        return true;
    stop_ = true;
    return !running_;
}

void BlockReader::drawLabels()
{
    page_.write(readsLabelColumn, labelRow, "Reads", ink, paper);
    page_.write(errorsLabelColumn, labelRow, "I/O Errors", ink, paper);
}

void BlockReader::drawByte(std::size_t i, std::uint8_t value)
{
    page_.write(byteColumn(i), byteRow(i), hexByte(value), ink, paper);
    ++bytesDrawn_;
}

// Rewrites a count only when it differs from the one on the page. prepare passes true so that its
// zeros appear whatever was drawn before.
void BlockReader::drawCounts(bool always)
{
    if (always || readsDrawn_ != readCount_) {
        page_.write(readsColumn, countRow, count8(static_cast<unsigned long>(readCount_)), ink, paper);
        readsDrawn_ = readCount_;
    }
    const std::uint32_t errors = errorCount();
    if (always || errorsDrawn_ != errors) {
        page_.write(errorsColumn, countRow, count8(errors), ink, paper);
        errorsDrawn_ = errors;
    }
}

BlockReader::Prepared BlockReader::prepare(std::string_view addressEdit, std::string_view lengthEdit)
{
    readCount_ = 0;
    shell_.link().failedAttempts = 0;
    drawCounts(true);
    for (int row = 0; row < dumpRows; ++row)
        page_.write(0, row, std::string(pageColumns, ' '), ink, paper);
    // An empty entry differs from every byte value, so the first successful read draws the whole
    // block, zeros included.
    cache_.fill(std::nullopt);
    takeAddress(addressEdit);
    takeLength(lengthEdit);
    blockAddress_ = shell_.session().blockTools.address;
    // Stays 0 until both checks pass, so after a refusal readOnce would count a read but fetch
    // nothing.
    blockLength_ = 0;

    ControllerSession& session = shell_.session();
    Host& host = shell_.host();
    if (length() == 0) {
        // Lives until the return, so the hold covers the whole time the message is up.
        const PollingHold hold(session);
        host.ask(lengthZeroText, lengthZeroCaption, Buttons::Ok, Icon::None);
        return Prepared::LengthZero;
    }
    // How far an address may go depends on the controller type and the framing, so it is worked
    // out afresh for each block.
    const std::uint32_t reach = addressReach(session.identity.typeCode, shell_.link().mode());
    if (!blockWithinReach(blockAddress_, length(), reach)) {
        const PollingHold hold(session);
        host.ask(unreachableText(blockAddress_, length(), reach), lengthZeroCaption, Buttons::Ok, Icon::Warning);
        return Prepared::OutOfReach;
    }
    blockLength_ = length();
    return Prepared::Ready;
}

void BlockReader::readOnce()
{
    // Counted before the attempt, so failed reads are included.
    ++readCount_;
    if (blockLength_ > 0) {
        // After a failed read neither the cache nor the page is touched, and the last good values
        // stay visible.
        const auto destination = std::span(dump_).first(blockLength_);
        if (readMemory(shell_.link(), shell_.session().identity.stationId, blockAddress_, destination) ==
            LinkError::None)
            for (std::size_t i = 0; i < blockLength_; ++i)
                if (cache_[i] != dump_[i]) {
                    // Only changed bytes are redrawn: if one byte of the block goes from 12 to 13,
                    // a single drawByte follows.
                    cache_[i] = dump_[i];
                    drawByte(i, dump_[i]);
                }
    }
    drawCounts(false);
}

void BlockReader::startContinuous()
{
    running_ = true;
    stop_ = false;
    // Kept in a member because it must outlast this call; turn releases it when the run ends.
    timerHold_.emplace(shell_.session());
}

BlockReader::Turn BlockReader::turn()
{
    if (!running_)
        return Turn::Idle;
    // Tested before the polling check, so a run that is being held can still be ended. A stop
    // takes effect between reads, never in the middle of one.
    if (stop_) {
        shell_.host().beep();
        stop_ = false;
        running_ = false;
        timerHold_.reset();
        return Turn::Finished;
    }
    // The run stays active but reads nothing, and a later turn carries on once polling is enabled
    // again.
    if (!shell_.session().pollingEnabled)
        return Turn::Held;
    readOnce();
    return Turn::Read;
}

}  // namespace kvx
