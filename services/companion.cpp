/*
 * Picks the newest offline setup file by the version in its name, and passes the store pause on to
 * delayMs. The lookup reads directory entries only and never opens a setup file.
 */
#include "services/companion.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <system_error>

#include "link/delay.h"

namespace kvx {

namespace {

// The version in "<base>v<digits>.ini" or "<base>v<digits>.set", when the name is one.
std::optional<int> setupFileVersion(std::string_view name, std::string_view baseName)
{
    if (!name.starts_with(baseName))
        return std::nullopt;
    name.remove_prefix(baseName.size());
    if (!name.starts_with('v') || !(name.ends_with(".ini") || name.ends_with(".set")))
        return std::nullopt;
    // The 5 is the "v" plus the four-character extension: "v123.ini" has 8 characters, which
    // leaves the 3 digits "123".
    const std::string_view digits = name.substr(1, name.size() - 5);
    if (digits.empty() || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int version = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
    // Digits too large for an int end here as no version, so they cannot win the comparison.
    if (error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return version;
}

}  // namespace

std::string offlineBaseName(std::string_view typeName, char typeLetter, std::uint16_t esNumber)
{
    char number[8];
    std::snprintf(number, sizeof number, "%04d", int(esNumber));
    std::string name(typeName);
    name += typeLetter;
    name += number;
    return name;
}

int getOfflineFileVersion(const std::filesystem::path& workingDirectory, std::string_view baseName)
{
    int highest = 0;
    std::error_code error;
    // A directory that cannot be opened gives 0; an error while stepping ends the loop and keeps
    // the highest version found so far.
    for (std::filesystem::directory_iterator it(workingDirectory, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const auto version = setupFileVersion(name, baseName);
        std::error_code typeError;
        // The file type is checked last, so only a name that would raise the result is examined,
        // and a directory named like a setup file is passed over.
        if (version && *version > highest && it->is_regular_file(typeError))
            highest = *version;
    }
    return highest;
}

void dllDelay(Host& host, unsigned ms)
{
    delayMs(host, ms);
}

}  // namespace kvx
