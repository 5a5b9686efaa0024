// Writing the program's text files: formatting numbers the same whatever the
// locale, and replacing a file so that a failed write never loses the old one.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace kvx {

// While it lives, printf-style formatting of this thread uses "." as the
// decimal point, whatever locale the program runs in.
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    void* previous_ = nullptr;
};

// printf into the end of `out`.
__attribute__((format(printf, 2, 0))) void appendFormattedV(std::string& out, const char* format, std::va_list args);
__attribute__((format(printf, 2, 3))) void appendFormatted(std::string& out, const char* format, ...);

// Writes `text` to a temporary file beside `target`, syncs it and renames it
// over the target. An existing file keeps its permissions (a new one gets
// what the umask allows). Only a regular file is replaced: a device, a pipe, a
// socket or a folder is refused and left alone.
//
// A symbolic link stays a link and the regular file it points to is replaced,
// wherever that file lives (inside the working directory or not), but only
// when every link on the way belongs to the owner of that file (for a link to
// a file not yet there: to the owner of the folder it would be made in). A
// link that someone else planted towards another user's file, to have this
// program write over it, is refused.
//
// On failure nothing is written: the old file is as it was, no temporary file
// is left, and `error` (when given) says why, as "<path>: <reason>".
bool replaceFile(const std::filesystem::path& target, std::string_view text, std::string* error = nullptr);

// Whether replaceFile could write `target` now, for a file that is written
// only at the end of a long job: the same refusals, and a temporary file made
// and removed where replaceFile would make its own. The target is not
// touched. False with `error` saying why, as replaceFile would.
bool canReplaceFile(const std::filesystem::path& target, std::string* error = nullptr);

// Opens a file to write it in place, for the files that grow while the
// program runs (the debug trace, data logs): under the rules of replaceFile
// (a regular file, made when missing; links only within one owner), never
// waiting on a pipe. Truncate empties the file, Append writes at its end.
// Nothing, with `error` saying why as "<path>: <reason>", when refused.
enum class WriteMode { Truncate, Append };
std::FILE* openForWriting(const std::filesystem::path& path, WriteMode mode, std::string* error = nullptr);

// Text files come with LF, CR LF or (from old editors) lone CR line ends;
// every reader takes them alike.
// Makes every line end of `text` a LF, in place.
void normalizeLineEnds(std::string& text);
// The line of `text` that starts at `at`, with its line end if it has one;
// `at` moves past it. Empty at the end of the text.
std::string_view nextLine(std::string_view text, std::size_t& at);
// The line end `line` (as nextLine gives it) ends in: "\n", "\r\n", "\r" or "".
std::string_view lineEndOf(std::string_view line);

// Why a file could not be read.
enum class ReadFailure { None, Missing, NotRegular, TooLarge, Unreadable };

struct TextFileRead {
    ReadFailure failure = ReadFailure::None;
    std::string reason;  // in words, e.g. "Permission denied"; empty on success

    explicit operator bool() const { return failure == ReadFailure::None; }
};

// Reads a whole file of at most `limit` bytes into `content`. Only a regular
// file is opened and read, so a pipe or a device can neither block the
// program nor feed it without end; a file larger than `limit` is refused. On
// failure `content` holds whatever was read before it (callers that keep
// secrets in it wipe it as they always do).
TextFileRead readTextFile(const std::filesystem::path& path, std::size_t limit, std::string& content);

}  // namespace kvx
