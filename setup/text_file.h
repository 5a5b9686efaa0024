// Writing the program's text files: formatting numbers the same whatever the
// locale, and replacing a file so that a failed write never loses the old one.
#pragma once

#include <cstdarg>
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
// what the umask allows); a symbolic link stays a link and the file it points
// to is replaced. On failure the old file is as it was, no temporary file is
// left, and `error` (when given) says why.
bool replaceFile(const std::filesystem::path& target, std::string_view text, std::string* error = nullptr);

}  // namespace kvx
