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

// The file a replace writes: the target itself, or the regular file its
// links lead to; or why the target is refused.
struct ReplaceTarget {
    std::filesystem::path path;
    std::string refusal;  // "<path>: <reason>" when refused
};

ReplaceTarget refusedTarget(const std::filesystem::path& path, const std::string& reason)
{
    return {{}, path.string() + ": " + reason};
}

bool ownedByAll(const std::vector<uid_t>& linkOwners, uid_t owner)
{
    return std::all_of(linkOwners.begin(), linkOwners.end(), [owner](uid_t uid) { return uid == owner; });
}

ReplaceTarget replaceTarget(const std::filesystem::path& given)
{
    const std::string foreignLink = "a link to a file of another user; nothing was written";
    std::filesystem::path current = given;
    std::vector<uid_t> linkOwners;
    for (int hop = 0; hop <= maxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT)
                return refusedTarget(given, std::strerror(errno));
            // A file to be made: any link leading here belongs to the folder's owner.
            if (!linkOwners.empty()) {
                struct stat folder {};
                const auto parent = current.parent_path().empty() ? std::filesystem::path(".") : current.parent_path();
                if (::stat(parent.c_str(), &folder) != 0 || !ownedByAll(linkOwners, folder.st_uid))
                    return refusedTarget(given, foreignLink);
            }
            return {current, {}};
        }
        if (S_ISLNK(info.st_mode)) {
            linkOwners.push_back(info.st_uid);
            std::error_code code;
            const auto next = std::filesystem::read_symlink(current, code);
            if (code)
                return refusedTarget(given, code.message());
            current = next.is_absolute() ? next : current.parent_path() / next;
            continue;
        }
        if (!S_ISREG(info.st_mode))
            return refusedTarget(given, "not a regular file (a device, a pipe or a folder); nothing was written");
        if (!ownedByAll(linkOwners, info.st_uid))
            return refusedTarget(given, foreignLink);
        return {current, {}};
    }
    return refusedTarget(given, std::strerror(ELOOP));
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
