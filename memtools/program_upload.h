// The program upload to flash: a controller program, a text file, sent piece
// by piece straight through the serial port (no station, framing or check
// byte), each piece a line of at most 77 characters, paced by the
// controller's flow-control answers: any byte lets the next piece follow,
// XOFF makes the upload wait for XON.
//
// The upload runs in steps, one piece (or one wait for XON) each, so that a
// window can keep painting and take a Cancel between them; step() tells how
// long to wait before the next. A failed piece ends the upload with a
// message: a controller flashed half-way must never look finished.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kvx {

class Host;
class SerialPort;

inline constexpr std::string_view programSelectTitle = "Program Select";
inline constexpr std::string_view programFileFilter = "Ram Files|*.ram;*.jmt|";
inline constexpr std::string_view uploadCaption = "Programming To Flash";
inline constexpr std::string_view transmitErrorCaption = "File Transmit Error";
inline constexpr std::string_view noAnswerText = "Error 2 Sending File To Controller. ";
inline constexpr std::string_view noXonText = "Error 1 Sending File To Controller. ";
// Shown while the controller holds the upload with XOFF (up to 5000 reads of
// the reply timeout, many minutes on a loader that never sends XON).
inline constexpr std::string_view xoffWaitText = "waiting for the controller (XOFF)\u2026";

class ProgramUpload {
public:
    static constexpr std::size_t pieceLength = 77;        // characters of a line sent at once
    static constexpr std::uintmax_t expectedLineBytes = 47;  // the gauge assumes lines of this length
    static constexpr std::uint8_t xon = 0x11;
    static constexpr std::uint8_t xoff = 0x13;
    static constexpr std::chrono::milliseconds xoffPause{1000};
    static constexpr int xonReads = 5000;
    static constexpr std::chrono::milliseconds piecePause{2};
    // Larger program files are refused rather than read.
    static constexpr std::size_t fileLimit = 64u << 20;

    enum class Outcome { Running, Done, Failed, Cancelled };

    ProgramUpload(SerialPort& port, Host& host);

    // Reads the program. False, after "Length is zero" (caption "Read"), for
    // a file that cannot be read or holds nothing to send (empty, or ending at
    // once with Ctrl+Z): nothing is sent then.
    bool load(const std::filesystem::path& file);
    // The program as text lines read it: a carriage return before a line
    // feed dropped, the text ending at a Ctrl+Z.
    void loadText(std::string_view content);

    // One step: a piece sent and its answer taken, or one read while waiting
    // for XON. Returns how long to wait before the next step; nothing once
    // the upload has ended (outcome() says how).
    std::optional<std::chrono::milliseconds> step();
    // Ends the upload before the next piece; the step that sees it tells the user.
    void cancel() { cancelRequested_ = true; }

    Outcome outcome() const { return outcome_; }
    // The XON is late: the pause after XOFF is over, and reads go on until it
    // comes (up to 5000). A cancel still ends the upload at the next step.
    bool xonOverdue() const { return waitingForXon_ && xonReadsLeft_ < xonReads; }
    // 0..100: pieces sent against the pieces a file of this length holds
    // at 47 bytes a line (for a file shorter than one such line, the share of
    // its bytes sent); 100 once the whole file went.
    int percent() const { return percent_; }
    // The pieces counted so far, from 1 as each is read.
    int line() const { return line_; }
    std::uintmax_t fileLength() const { return fileLength_; }

private:
    std::optional<std::chrono::milliseconds> sendPiece();
    std::optional<std::chrono::milliseconds> awaitXon();
    std::optional<std::chrono::milliseconds> pieceDone();
    std::optional<std::chrono::milliseconds> end(Outcome outcome);
    std::optional<std::chrono::milliseconds> fail(std::string_view text);
    std::string_view nextPiece();
    void updateGauge();

    SerialPort& port_;
    Host& host_;
    std::string text_;
    std::size_t sent_ = 0;  // bytes of the text taken into pieces
    std::uintmax_t fileLength_ = 0;
    std::uintmax_t expectedLines_ = 0;
    Outcome outcome_ = Outcome::Running;
    bool waitingForXon_ = false;
    int xonReadsLeft_ = 0;
    bool pieceWriteFailed_ = false;
    bool cancelRequested_ = false;
    int line_ = 0;
    int percent_ = 0;
};

// The message that ends an upload whose piece could not be written.
std::string pieceNotSentText(int line);
// The message of an upload the user cancelled.
std::string uploadCancelledText(int line);

}  // namespace kvx
