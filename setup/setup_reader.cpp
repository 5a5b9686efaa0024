/*
 * Finds a setup file, reads it and fills a ControllerSession from it. Both entry points,
 * readSetup() and readSetupFile(), first reset the session with prepareRead() and then hand an
 * open file to readOpenFile(). There PieceReader cuts the bytes into pieces, scrambled ones are
 * decoded in place, X lines feed the check value, and the rest go to SetupParser::line(), which
 * picks a handler by the first character. After the last piece finish() completes the work between
 * lines. A read error or a wrong check value resets the session again, so no half-read setup
 * remains in it.
 */
#include "setup/setup_reader.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "link/host.h"
#include "setup/session.h"
#include "setup/setup_parser.h"
#include "setup/setup_scrambling.h"

namespace kvx {

namespace setupread {

// Keeps a reference to the session and the report pointer, so both must outlive the parser.
// Construct it only after prepareRead(), because lvdt_ is copied from the session at this moment.
SetupParser::SetupParser(ControllerSession& session, SetupReadReport* report) : s_(session), report_(report)
{
    // Before the first line: M groups, passwords and fault groups start empty.
    for (auto& group : *s_.motionGroups) {
        // Setting the count to zero is what empties a group here; the items themselves are not
        // touched.
        group.itemCount = 0;
        group.blockLength = 0;
        group.address = 0;
        group.station = '\0';
        group.ownStation = false;
    }
    for (auto& password : s_.levelPasswords)
        password.clear();
    for (auto& fault : s_.faults)
        fault.groupLength = 0;
    s_.nonMaskableFaults = 0;
    lvdt_ = s_.lvdt;
}

void SetupParser::line(std::string_view text, int lineNumber)
{
    // Set before anything else, since noteHere() takes its line number from line_.
    line_ = lineNumber;
    if (text.empty())
        return;
    const char kind = text[0];
    const char subKind = text.size() > 2 ? text[2] : '\0';
    // The character after the kind is skipped without being checked. For "M;A;5" the kind is M,
    // subKind is A and subFields is "5". The size tests keep substr() within the text, and a line
    // too short for fields still reaches its handler, with an empty view.
    const std::string_view fields = text.size() > 2 ? text.substr(2) : std::string_view{};
    const std::string_view subFields = text.size() > 4 ? text.substr(4) : std::string_view{};
    switch (kind) {
    case 'P': paramLine(fields, false); break;
    case '2': paramLine(fields, true); break;
    case 'F': faultLine(fields); break;
    case 'C': controlWordLine(fields); break;
    // The five channel kinds share one handler, each with its own work record, so a short line is
    // completed from an earlier line of the same kind. The number is the slot count for the bare
    // pointer before it and must not exceed that array.
    case 'A': channelLine(channels_[0], s_.channels.analogInputs.data(), 8, fields); break;
    case 'a': channelLine(channels_[1], s_.channels.analogOutputs.data(), 8, fields); break;
    case 'D': channelLine(channels_[2], s_.channels.digitalInputs.data(), 8, fields); break;
    case 'd': channelLine(channels_[3], s_.channels.digitalOutputs.data(), 8, fields); break;
    case 'L': channelLine(channels_[4], s_.channels.parallelInputs.data(), 3, fields); break;
    case 'J': esLine(fields); break;
    case 'Q': columnLine(fields); break;
    case 'T': tableLine(fields); break;
    case 'V': lvdtLine(fields); break;
    case 'W': placementLine(fields); break;
    case 'S': securityLine(subKind, subFields); break;
    case 'M':
    case 'Z': monitorLine(kind, subKind, subFields); break;
    default: break;  // comments, blank lines and kinds the program does not use
    }
}

// Called once, after the last line, because a reference may name something that a later line
// defines.
void SetupParser::finish()
{
    resolveReferences();
    capTableEntries();
}

void SetupParser::note(int lineNumber, std::string text)
{
    // Line number 0 is used for notes about the file as a whole. The templates that build the text
    // test report_ as well, to save that work when nobody wants a report.
    if (report_)
        report_->notes.push_back({lineNumber, std::move(text)});
}

void SetupParser::noteShort(int read, int wanted, std::string_view kind, bool seen)
{
    // Silent when the line was complete. With 3 of 5 fields read and seen true, the note says that
    // the other two come from the previous line of that kind.
    if (read >= wanted)
        return;
    noteHere("only ", read, " of ", wanted, " fields read; the others are ",
             seen ? std::string("taken from the previous ").append(kind).append(" line") : std::string("empty"));
}

}  // namespace setupread

namespace {

using setupread::pieceCapacity;
using setupread::SetupParser;

constexpr const char* setupCaption = "KVX SETUP";

// ---------------------------------------------------------------------------
// Reading the file in pieces

// An open setup file, closed when it goes.
class SetupFile {
public:
    explicit SetupFile(const std::filesystem::path& path)
    {
        // O_NONBLOCK keeps open() itself from waiting on a pipe that has no writer, which would
        // happen before the type test below can run. O_CLOEXEC keeps the descriptor out of
        // programs started later.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        // Only a regular file: a pipe or a device could block or never end.
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            // info starts zeroed, so a failed fstat() is not taken for a directory and gives
            // EINVAL.
            error_ = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
            ::close(fd_);
            // Makes isOpen() false and keeps the destructor from closing the descriptor a second
            // time.
            fd_ = -1;
        }
    }
    ~SetupFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    SetupFile(const SetupFile&) = delete;
    SetupFile& operator=(const SetupFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// Splits the file into the pieces the reader takes as lines: up to and
// including a line end (LF, CR LF or a lone CR), at most 199 characters.
// Wipes its buffer when done, since a setup file may hold a plain password.
class PieceReader {
public:
    // Borrows the descriptor; the SetupFile that owns it has to live longer than the reader.
    explicit PieceReader(int fd) : fd_(fd) {}
    ~PieceReader() { sodium_memzero(buffer_.data(), buffer_.size()); }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // The next piece, terminated; false at the end of the file.
    bool next(std::array<char, pieceCapacity>& piece, std::size_t& length, bool& lineEnded)
    {
        length = 0;
        lineEnded = false;
        // The limit leaves room for the terminator. A longer line is handed out in several pieces,
        // and lineEnded is true only for the one that holds the line end.
        while (length < setupLineLength) {
            // Characters are copied one by one, so a piece may run across two fills of the buffer.
            if (pos_ == end_ && !fill())
                break;
            const char c = buffer_[pos_++];
            // The LF of a CR LF whose CR ended the last piece.
            if (c == '\n' && length == 0 && afterCr_) {
                afterCr_ = false;
                continue;
            }
            afterCr_ = false;
            piece[length++] = c;
            if (c == '\n' || c == '\r') {
                lineEnded = true;
                // Remembered across calls and fills: "A\r\nB" gives the pieces "A\r" and "B", and
                // the LF between them yields no empty piece.
                afterCr_ = c == '\r';
                break;
            }
        }
        piece[length] = '\0';
        // A last line without a line end still counts as a piece; only a call that found no
        // characters reports the end.
        return length > 0;
    }
    bool failed() const { return failed_; }

private:
    bool fill()
    {
        if (done_)
            return false;
        ssize_t count = 0;
        // A read interrupted by a signal is repeated, not taken for an error.
        do
            count = ::read(fd_, buffer_.data(), buffer_.size());
        while (count < 0 && errno == EINTR);
        if (count <= 0) {
            // Both the end and an error stop all further reads. next() returns false for either,
            // so the caller has to ask failed() to tell them apart.
            done_ = true;
            failed_ = count < 0;
            return false;
        }
        pos_ = 0;
        end_ = static_cast<std::size_t>(count);
        return true;
    }

    int fd_;
    std::array<char, 16384> buffer_{};
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool done_ = false;
    bool failed_ = false;
    bool afterCr_ = false;
};

// ---------------------------------------------------------------------------
// The read as a whole

// Step one of every read: counts and flags to their defaults, the identity
// word taken. False when the type letter cannot name a setup file.
bool prepareRead(ControllerSession& s, std::uint16_t identityWord)
{
    // Runs before each read and once more after a failed one, where it throws away what the parser
    // has stored and its result is not used.
    s.voltmeterRangeCount = 0;
    s.paramCount = 0;
    s.mainSetCount = 0;
    s.secondSetCount = 0;
    resetSetup(s, identityWord);
    s.velocityTablePresent = false;
    s.positionTablePresent = false;
    s.tablePresent = false;
    s.secondSetLines = 0;
    s.firstSecondSetIndex = 0;
    s.velocityEntries = 0;
    s.positionEntries = 0;
    s.placement.reset();
    for (auto& password : s.levelPasswords)
        password.clear();
    // Looked at only after resetSetup() has been given the identity word.
    const char letter = s.identity.typeLetter;
    return letter != '\0' && letter != '?';
}

void noteFile(SetupReadReport* report, const std::filesystem::path& file, std::string text)
{
    if (!report)
        return;
    report->file = file;
    report->notes.push_back({0, std::move(text)});
}

// Expects a session fresh from prepareRead() and returns true only when the file was read to its
// end and its check value agrees.
bool readOpenFile(ControllerSession& s, std::uint16_t identityWord, const SetupFile& file, SetupForm form, Host& host,
                  SetupReadReport* report)
{
    SetupParser parser(s, report);
    PieceReader reader(file.fd());
    std::array<char, pieceCapacity> piece{};
    std::size_t length = 0;
    bool lineEnded = false;
    int lineNumber = 1;
    std::uint8_t running = 0;
    // These starting values decide for a file without an X line. A plain file then compares 0 with
    // its untouched running value and passes; a scrambled one must end at 0xFF.
    std::uint8_t expected = form == SetupForm::Scrambled ? 0xFF : 0;
    while (reader.next(piece, length, lineEnded)) {
        if (form == SetupForm::Scrambled)
            unscrambleLine(piece.data(), length, running);
        // The text stops at the first NUL, if there is one, and the search is bounded by the
        // length of the piece.
        const std::string_view line(piece.data(), ::strnlen(piece.data(), length));
        if (!line.empty() && line[0] == 'X') {
            // X lines count in plain files too. They never reach the parser, and with several of
            // them the last one sets the expected value.
            running = checkCharacter(running);
            expected = expectedCheckValue(line);
        } else {
            parser.line(line, lineNumber);
        }
        // Counts line ends, not pieces, so the notes on a line that was split all carry the same
        // number.
        if (lineEnded)
            ++lineNumber;
    }
    // The reader wipes only its own buffer, so this copy needs wiping as well; the full array is
    // cleared because a short piece leaves the end of a longer one behind.
    sodium_memzero(piece.data(), piece.size());
    parser.finish();
    // Tested before the check value, since a file that was cut off would most likely fail that too
    // and the user would be told the wrong cause.
    if (reader.failed()) {
        parser.note(0, "the file could not be read to its end");
        prepareRead(s, identityWord);
        return false;
    }
    // The user sees this failure in a message; the report gets no note of it.
    if (running != expected) {
        host.beep();
        host.ask("INCORRECT SETUP FILE CHECKSUM", setupCaption, Buttons::Ok, Icon::Error);
        prepareRead(s, identityWord);
        return false;
    }
    return true;
}

bool readPath(ControllerSession& s, std::uint16_t identityWord, const std::filesystem::path& path, SetupForm form,
              Host& host, SetupReadReport* report)
{
    const SetupFile file(path);
    // A file that cannot be opened is only noted in the report, with no message to the user, and
    // the session stays as prepareRead() left it.
    if (!file.isOpen()) {
        noteFile(report, path, std::string("cannot be opened: ") + std::strerror(file.error()));
        return false;
    }
    if (report)
        report->file = path;
    return readOpenFile(s, identityWord, file, form, host, report);
}

void startReport(SetupReadReport* report)
{
    if (report)
        *report = SetupReadReport{};
}

}  // namespace

std::string setupFileName(const ControllerSession& session)
{
    // Large enough for two full-width ints: at most 11 characters each, plus "v", ".ini" and the
    // terminator make 28. Number 42 with version 7 gives "0042v7.ini".
    char tail[32];
    std::snprintf(tail, sizeof tail, "%04dv%d.ini", static_cast<int>(session.identity.esNumber),
                  static_cast<int>(session.identity.firmwareVersion));
    return session.typeName() + session.identity.typeLetter + tail;
}

bool readSetup(ControllerSession& session, std::uint16_t identityWord, const std::filesystem::path& workingDirectory,
               Host& host, SetupReadReport* report)
{
    startReport(report);
    if (!prepareRead(session, identityWord))
        return false;
    // The name is built from the session's identity, so this has to come after prepareRead().
    const std::string plainName = setupFileName(session);
    // Swaps the last three characters, which relies on setupFileName() ending in "ini":
    // "0042v7.ini" becomes "0042v7.set".
    const std::string scrambledName = plainName.substr(0, plainName.size() - 3) + "set";
    {
        const SetupFile plain(workingDirectory / plainName);
        // The plain file wins when both exist, and once it is open its result is final: a failed
        // read does not fall back to the scrambled file.
        if (plain.isOpen()) {
            if (report)
                report->file = workingDirectory / plainName;
            return readOpenFile(session, identityWord, plain, SetupForm::Plain, host, report);
        }
    }
    {
        const SetupFile scrambled(workingDirectory / scrambledName);
        if (scrambled.isOpen()) {
            if (report)
                report->file = workingDirectory / scrambledName;
            return readOpenFile(session, identityWord, scrambled, SetupForm::Scrambled, host, report);
        }
    }
    const std::string question = scrambledName + " NOT FOUND. Would you like to browse for this file?";
    if (host.ask(question, setupCaption, Buttons::YesNo, Icon::Question) != Answer::Yes)
        return false;
    const auto chosen =
        host.chooseOpenFile("Open File", "ini Files(*.ini;*.set)|*.ini;*.set|", workingDirectory.string());
    // A cancelled dialog and an empty choice both end the read, leaving the session at its
    // defaults.
    if (!chosen || chosen->empty())
        return false;
    // A relative choice is taken from workingDirectory, not from the current directory of the
    // process.
    std::filesystem::path path(*chosen);
    if (path.is_relative())
        path = workingDirectory / path;
    // Whatever its extension, the chosen file is read as plain text.
    return readPath(session, identityWord, path, SetupForm::Plain, host, report);
}

bool readSetupFile(ControllerSession& session, std::uint16_t identityWord, const std::filesystem::path& file,
                   SetupForm form, Host& host, SetupReadReport* report)
{
    startReport(report);
    // The type letter must be usable here as well, although the caller names the file and no name
    // is built from it.
    if (!prepareRead(session, identityWord))
        return false;
    return readPath(session, identityWord, file, form, host, report);
}

}  // namespace kvx
