#include "setup/text_file.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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

std::filesystem::path resolvedTarget(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    auto target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target;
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
    const auto target = resolvedTarget(path);
    std::string temporary = target.string() + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return failed(error, target);
    bool ok = writeAll(fd, text) && ::fchmod(fd, modeFor(target)) == 0 && ::fsync(fd) == 0;
    if (!ok)
        failed(error, temporary);
    if (::close(fd) != 0 && ok)
        ok = failed(error, temporary);
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0)
        ok = failed(error, target);
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncDirectory(target.parent_path());
    return true;
}

}  // namespace kvx
