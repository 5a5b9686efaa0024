#include "setup/text_file.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kvx {

namespace {

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

bool writeAll(int fd, std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;  // the reason given when nothing more could be written
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// An existing file's permissions, or those a plain create would give (the
// program has one thread, so reading the umask by setting it back at once
// races with nothing).
mode_t modeFor(const std::filesystem::path& target)
{
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0)
        return old.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Symbolic links followed before giving up, as the kernel does.
constexpr int maxLinkHops = 40;

// The file a replace writes: the target with every link on the way resolved
// (the regular file itself, or the name a new one gets); or why the target is
// refused.
struct ReplaceTarget {
    std::filesystem::path path;
    std::string refusal;  // "<path>: <reason>" when refused
};

ReplaceTarget refusedTarget(const std::filesystem::path& path, const std::string& reason)
{
    return {{}, path.string() + ": " + reason};
}

constexpr std::string_view nothingWritten = "; nothing was written";
constexpr std::string_view notRegular = "not a regular file (a device, a pipe or a folder); nothing was written";

// A link met on the way: where it was, and whose it is.
struct LinkOnTheWay {
    std::filesystem::path path;
    uid_t owner = 0;
    bool folder = false;  // a folder part of the path, not the file itself
};

// The first link that does not belong to `owner`. A link of root's in a folder
// part of the path (/var/run, a /home moved elsewhere) is trusted: nobody but
// root can have made it.
const LinkOnTheWay* foreignLink(const std::vector<LinkOnTheWay>& links, uid_t owner)
{
    for (const LinkOnTheWay& link : links)
        if (link.owner != owner && !(link.folder && link.owner == 0))
            return &link;
    return nullptr;
}

std::string foreignLinkReason(const std::filesystem::path& given, const LinkOnTheWay& link, bool newFile)
{
    std::string reason = newFile ? "a link to a file not yet there, in a folder of another user"
                                 : "a link to a file of another user";
    if (link.path != given)
        reason += " (" + link.path.string() + ")";
    return reason + std::string(nothingWritten);
}

std::filesystem::path parentOf(const std::filesystem::path& path)
{
    if (path.empty() || path.filename() == "..")
        return path / "..";
    return path.has_relative_path() ? path.parent_path() : path;  // the root is its own parent
}

// Walks `given` part by part as the kernel would, following every symbolic
// link, whether it names a folder on the way or the file itself, and noting
// whose it is. The owner rule then holds for all of them.
ReplaceTarget replaceTarget(const std::filesystem::path& given)
{
    std::vector<std::filesystem::path> parts(given.begin(), given.end());
    std::reverse(parts.begin(), parts.end());  // taken from the back
    std::filesystem::path current = given.is_absolute() ? given.root_path() : std::filesystem::path();
    if (given.is_absolute())
        parts.pop_back();
    std::vector<LinkOnTheWay> links;
    int hops = 0;
    while (!parts.empty()) {
        const std::filesystem::path part = parts.back();
        parts.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            current = parentOf(current);
            continue;
        }
        const bool last = std::none_of(parts.begin(), parts.end(),
                                       [](const auto& p) { return !p.empty() && p != "."; });
        const std::filesystem::path next = current / part;
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
            if (errno != ENOENT)
                return refusedTarget(given, std::strerror(errno));
            // Where a link led, name the folder that is missing.
            if (!last)
                return refusedTarget(given, links.empty() ? std::string(std::strerror(ENOENT))
                                                          : "there is no folder " + next.string() +
                                                                std::string(nothingWritten));
            // A file to be made belongs to the folder's owner.
            struct stat folder {};
            if (::stat(current.empty() ? "." : current.c_str(), &folder) != 0)
                return refusedTarget(given, std::strerror(errno));
            if (const LinkOnTheWay* link = foreignLink(links, folder.st_uid))
                return refusedTarget(given, foreignLinkReason(given, *link, true));
            return {next, {}};
        }
        if (S_ISLNK(info.st_mode)) {
            if (++hops > maxLinkHops)
                return refusedTarget(given, std::strerror(ELOOP));
            links.push_back({next, info.st_uid, !last});
            std::error_code code;
            const auto target = std::filesystem::read_symlink(next, code);
            if (code)
                return refusedTarget(given, code.message());
            if (target.is_absolute())
                current = target.root_path();
            const std::filesystem::path relative = target.relative_path();
            const std::vector<std::filesystem::path> targetParts(relative.begin(), relative.end());
            parts.insert(parts.end(), targetParts.rbegin(), targetParts.rend());
            continue;
        }
        if (!last) {
            if (!S_ISDIR(info.st_mode))
                return refusedTarget(given, std::strerror(ENOTDIR));
            current = next;
            continue;
        }
        if (!S_ISREG(info.st_mode))
            return refusedTarget(given, std::string(notRegular));
        if (const LinkOnTheWay* link = foreignLink(links, info.st_uid))
            return refusedTarget(given, foreignLinkReason(given, *link, false));
        return {next, {}};
    }
    return refusedTarget(given, std::string(notRegular));
}

void syncDirectory(const std::filesystem::path& directory)
{
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool failed(std::string* error, const std::filesystem::path& path)
{
    if (error)
        *error = path.string() + ": " + std::strerror(errno);
    return false;
}

// A new temporary file beside `target`, open for writing; -1 when none can be made.
int makeTemporaryBeside(const std::filesystem::path& target, std::string& name)
{
    name = target.string() + ".tmp-XXXXXX";
    return ::mkstemp(name.data());
}

}  // namespace

CLocaleScope::CLocaleScope()
{
    if (cLocale())
        previous_ = uselocale(cLocale());
}

CLocaleScope::~CLocaleScope()
{
    if (cLocale())
        uselocale(static_cast<locale_t>(previous_));
}

void appendFormattedV(std::string& out, const char* format, std::va_list args)
{
    std::va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length > 0) {
        const std::size_t start = out.size();
        out.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, args);
        out.resize(start + static_cast<std::size_t>(length));
    }
}

void appendFormatted(std::string& out, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    appendFormattedV(out, format, args);
    va_end(args);
}

bool replaceFile(const std::filesystem::path& path, std::string_view text, std::string* error)
{
    const ReplaceTarget resolved = replaceTarget(path);
    if (!resolved.refusal.empty()) {
        if (error)
            *error = resolved.refusal;
        return false;
    }
    const auto& target = resolved.path;
    std::string temporary;
    const int fd = makeTemporaryBeside(target, temporary);
    if (fd < 0)
        return failed(error, path);
    bool ok = writeAll(fd, text) && ::fchmod(fd, modeFor(target)) == 0 && ::fsync(fd) == 0;
    if (!ok)
        failed(error, path);
    if (::close(fd) != 0 && ok)
        ok = failed(error, path);
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0)
        ok = failed(error, path);
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncDirectory(target.parent_path());
    return true;
}

bool canReplaceFile(const std::filesystem::path& path, std::string* error)
{
    const ReplaceTarget resolved = replaceTarget(path);
    if (!resolved.refusal.empty()) {
        if (error)
            *error = resolved.refusal;
        return false;
    }
    std::string temporary;
    const int fd = makeTemporaryBeside(resolved.path, temporary);
    if (fd < 0)
        return failed(error, path);
    ::close(fd);
    ::unlink(temporary.c_str());
    return true;
}

std::FILE* openForWriting(const std::filesystem::path& path, WriteMode mode, std::string* error)
{
    const ReplaceTarget resolved = replaceTarget(path);
    if (!resolved.refusal.empty()) {
        if (error)
            *error = resolved.refusal;
        return nullptr;
    }
    // The name was resolved to a regular file or none: a link or a pipe put
    // there since is not followed, and not waited on.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
        | (mode == WriteMode::Append ? O_APPEND : 0);
    const int fd = ::open(resolved.path.c_str(), flags, 0666);
    if (fd < 0) {
        failed(error, path);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (error)
            *error = path.string() + ": not a regular file (a device, a pipe or a folder)";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (mode == WriteMode::Truncate && ::ftruncate(fd, 0) != 0) {
        failed(error, path);
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode == WriteMode::Append ? "a" : "w");
    if (!file) {
        failed(error, path);
        ::close(fd);
    }
    return file;
}

void normalizeLineEnds(std::string& text)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            text[out++] = '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            text[out++] = text[i];
        }
    }
    text.resize(out);
}

std::string_view nextLine(std::string_view text, std::size_t& at)
{
    if (at >= text.size())
        return {};
    const std::size_t end = text.find_first_of("\r\n", at);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && next < text.size() && text[next] == '\n')
        ++next;
    const std::string_view line = text.substr(at, next - at);
    at = next;
    return line;
}

std::string_view lineEndOf(std::string_view line)
{
    if (line.ends_with("\r\n"))
        return line.substr(line.size() - 2);
    if (line.ends_with('\n') || line.ends_with('\r'))
        return line.substr(line.size() - 1);
    return {};
}

TextFileRead readTextFile(const std::filesystem::path& path, std::size_t limit, std::string& content)
{
    content.clear();
    // Look before opening: opening a device can have effects of its own (a
    // serial port raises its modem lines), and opening a pipe waits for a writer.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {errno == ENOENT ? ReadFailure::Missing : ReadFailure::Unreadable, std::strerror(errno)};
    if (!S_ISREG(info.st_mode))
        return {ReadFailure::NotRegular, "not a regular file (a device, a pipe or a folder)"};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT ? ReadFailure::Missing : ReadFailure::Unreadable, std::strerror(errno)};
    // The name may have been switched to something else since the look above.
    TextFileRead result;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result = {ReadFailure::NotRegular, "not a regular file (a device, a pipe or a folder)"};
    } else {
        content.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), limit) + 1);
        std::array<char, 65536> buffer;
        for (;;) {
            const ssize_t count = ::read(fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                result = {ReadFailure::Unreadable, std::strerror(errno)};
                break;
            }
            if (count == 0)
                break;
            if (content.size() + static_cast<std::size_t>(count) > limit) {
                result = {ReadFailure::TooLarge, "larger than " + std::to_string(limit) + " bytes"};
                break;
            }
            content.append(buffer.data(), static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    return result;
}

}  // namespace kvx
