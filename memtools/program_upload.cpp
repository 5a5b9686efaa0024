#include "memtools/program_upload.h"

#include <algorithm>
#include <span>

#include "link/host.h"
#include "link/serial_port.h"
#include "memtools/messages.h"
#include "setup/text_file.h"

namespace kvx {

namespace {

constexpr char endOfText = 0x1A;  // Ctrl+Z: where a text file read in text mode ends
constexpr int fullGauge = 100;

}  // namespace

std::string pieceNotSentText(int line)
{
    return "Line " + std::to_string(line) +
           " could not be sent to the controller. The upload stopped there: the controller has not received the "
           "whole program.";
}

std::string uploadCancelledText(int line)
{
    return "Upload cancelled after line " + std::to_string(line) +
           ": the controller has not received the whole program.";
}

ProgramUpload::ProgramUpload(SerialPort& port, Host& host) : port_(port), host_(host) {}

bool ProgramUpload::load(const std::filesystem::path& file)
{
    std::string content;
    const bool read = static_cast<bool>(readTextFile(file, fileLimit, content));
    if (read)
        loadText(content);
    // A file with nothing to send would end at once at a full gauge, as if the
    // controller had taken a program.
    if (!read || text_.empty()) {
        outcome_ = Outcome::Failed;
        host_.ask(lengthZeroText, lengthZeroCaption, Buttons::Ok, Icon::None);
        return false;
    }
    return true;
}

void ProgramUpload::loadText(std::string_view content)
{
    fileLength_ = content.size();
    expectedLines_ = fileLength_ / expectedLineBytes;
    text_.clear();
    text_.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == endOfText)
            break;
        if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
            continue;
        text_ += c == '\r' ? '\n' : c;  // a lone CR ends its line as well
    }
    sent_ = 0;
    line_ = 0;
    percent_ = 0;
    outcome_ = Outcome::Running;
}

std::string_view ProgramUpload::nextPiece()
{
    const std::string_view rest = std::string_view(text_).substr(sent_);
    const std::size_t lineEnd = rest.find('\n');
    const std::size_t length = std::min(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1, pieceLength);
    sent_ += length;
    return rest.substr(0, length);
}

std::optional<std::chrono::milliseconds> ProgramUpload::step()
{
    if (outcome_ != Outcome::Running)
        return std::nullopt;
    if (cancelRequested_) {
        host_.ask(uploadCancelledText(line_), uploadCaption, Buttons::Ok, Icon::Warning);
        return end(Outcome::Cancelled);
    }
    return waitingForXon_ ? awaitXon() : sendPiece();
}

std::optional<std::chrono::milliseconds> ProgramUpload::sendPiece()
{
    // Whatever waited in the input before the upload is no answer to it.
    if (line_ == 0)
        port_.discardInput();
    ++line_;
    const std::string_view piece = nextPiece();
    if (piece.empty()) {
        --line_;  // no line was read
        percent_ = fullGauge;
        return end(Outcome::Done);
    }
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    pieceWriteFailed_ = !port_.writeBytes(bytes);
    std::uint8_t answer = 0;
    if (!port_.readByte(answer))
        return fail(noAnswerText);
    if (answer == xoff) {
        host_.beep();
        waitingForXon_ = true;
        xonReadsLeft_ = xonReads;
        return xoffPause;
    }
    return pieceDone();
}

std::optional<std::chrono::milliseconds> ProgramUpload::awaitXon()
{
    std::uint8_t answer = 0;
    if (port_.readByte(answer) && answer == xon) {
        waitingForXon_ = false;
        return pieceDone();
    }
    if (--xonReadsLeft_ > 0)
        return std::chrono::milliseconds(0);
    waitingForXon_ = false;
    return fail(noXonText);
}

// The piece's answer was taken: the next piece follows after a short pause,
// unless this piece could not be written.
std::optional<std::chrono::milliseconds> ProgramUpload::pieceDone()
{
    if (pieceWriteFailed_) {
        host_.ask(pieceNotSentText(line_), transmitErrorCaption, Buttons::Ok, Icon::Warning);
        return end(Outcome::Failed);
    }
    updateGauge();
    if (sent_ >= text_.size()) {
        percent_ = fullGauge;
        return end(Outcome::Done);
    }
    return piecePause;
}

std::optional<std::chrono::milliseconds> ProgramUpload::fail(std::string_view text)
{
    // A piece that could not even be written is named: that is why no answer came.
    if (pieceWriteFailed_)
        host_.ask(pieceNotSentText(line_), transmitErrorCaption, Buttons::Ok, Icon::Warning);
    else
        host_.ask(text, transmitErrorCaption, Buttons::Ok, Icon::Warning);
    return end(Outcome::Failed);
}

std::optional<std::chrono::milliseconds> ProgramUpload::end(Outcome outcome)
{
    outcome_ = outcome;
    return std::nullopt;
}

void ProgramUpload::updateGauge()
{
    std::uintmax_t share = 0;
    if (expectedLines_ > 0)
        share = static_cast<std::uintmax_t>(line_) * fullGauge / expectedLines_;
    else if (!text_.empty())
        share = static_cast<std::uintmax_t>(sent_) * fullGauge / text_.size();
    percent_ = static_cast<int>(std::min<std::uintmax_t>(share, fullGauge));
}

}  // namespace kvx
