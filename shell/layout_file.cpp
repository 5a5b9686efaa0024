#include "shell/layout_file.h"

#include <algorithm>
#include <limits>
#include <string>

#include "setup/text_file.h"

namespace kvx {

namespace {

// A layout file is a few lines; anything far larger is not one.
constexpr std::size_t maxLayoutFileSize = 1u << 20;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads one int at `p` as "%d" does (leading blanks, optional sign, digits);
// false when there is none or it does not fit an int.
bool readInt(const char*& p, int& out)
{
    while (isBlank(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    // Accumulate towards the negative side, which holds one more value.
    long long value = 0;
    constexpr long long lowest = std::numeric_limits<int>::min();
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 - (*p - '0');
        if (value < lowest)
            return false;
    }
    if (!negative) {
        value = -value;
        if (value > std::numeric_limits<int>::max())
            return false;
    }
    out = static_cast<int>(value);
    return true;
}

// One line as "%c;%d;%d;%d;%d"; text after the fourth number is ignored.
bool parseLine(const char* p, LayoutEntry& entry)
{
    if (*p == '\0')
        return false;
    entry.kind = *p++;
    for (int* field : {&entry.left, &entry.top, &entry.width, &entry.height}) {
        if (*p++ != ';')
            return false;
        if (!readInt(p, *field))
            return false;
    }
    return true;
}

}  // namespace

bool isLayoutKind(char kind)
{
    switch (kind) {
    case layoutParameter:
    case layoutParameter2:
    case layoutMotionData:
    case layoutStatus:
    case layoutVoltmeter: return true;
    default: return false;
    }
}

std::filesystem::path withLayoutExtension(const std::filesystem::path& chosen)
{
    if (chosen.filename().string().find('.') != std::string::npos)
        return chosen;
    std::filesystem::path named = chosen;
    named += ".lay";
    return named;
}

bool writeLayoutFile(const std::filesystem::path& path, std::span<const LayoutEntry> entries, std::string* error)
{
    std::string text;
    for (const auto& entry : entries)
        if (isLayoutKind(entry.kind))
            appendFormatted(text, "%c;%d;%d;%d;%d\n", entry.kind, entry.left, entry.top, entry.width, entry.height);
    return replaceFile(path, text, error);
}

std::vector<LayoutEntry> readLayoutFile(const std::filesystem::path& path)
{
    std::vector<LayoutEntry> entries;
    std::string text;
    if (!readTextFile(path, maxLayoutFileSize, text))
        return entries;
    normalizeLineEnds(text);
    // A longer line is read on as the next piece, as a fixed 80-byte buffer does.
    constexpr std::size_t pieceLength = 79;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && end - at < pieceLength)
            if (text[end++] == '\n')
                break;
        const std::string piece = text.substr(at, end - at);
        at = end;
        LayoutEntry entry;
        if (parseLine(piece.c_str(), entry))
            entries.push_back(entry);
    }
    return entries;
}

bool layoutKindAllowed(char kind, const LayoutPermissions& allowed)
{
    switch (kind) {
    case layoutParameter: return allowed.parameter;
    case layoutParameter2: return allowed.parameter2;
    case layoutMotionData: return allowed.motionData;
    case layoutStatus: return allowed.status && allowed.online;
    case layoutVoltmeter: return allowed.voltmeter && allowed.online;
    default: return false;
    }
}

std::vector<LayoutEntry> entriesToApply(std::span<const LayoutEntry> entries, const LayoutPermissions& allowed)
{
    std::vector<LayoutEntry> result;
    for (const auto& entry : entries) {
        if (!layoutKindAllowed(entry.kind, allowed))
            continue;
        auto same = std::find_if(result.begin(), result.end(),
                                 [&](const LayoutEntry& e) { return e.kind == entry.kind; });
        if (same == result.end())
            result.push_back(entry);
        else
            *same = entry;
    }
    return result;
}

}  // namespace kvx
