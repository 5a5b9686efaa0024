/*
 * Turns a text file into a list of doubles, or into one error message that names the file.
 * readTableFile fetches the text within the size limit and hands it to parseTableFile, which stops
 * at the first bad line.
 */
#include "tools/kvxtool/table_file.h"

#include <charconv>
#include <cmath>

#include "setup/text_file.h"

namespace kvx::kvxtool {

TableFile parseTableFile(std::string_view content, const std::string& name)
{
    TableFile file;
    std::size_t lineNumber = 0;
    // The loop has no step of its own: nextLine moves `at` past the line it returns.
    for (std::size_t at = 0; at < content.size();) {
        std::string_view line = nextLine(content, at);
        ++lineNumber;
        line = line.substr(0, line.find('#'));
        const auto first = line.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos)
            continue;
        const auto last = line.find_last_not_of(" \t\r\n");
        const std::string_view number = line.substr(first, last - first + 1);
        double value = 0;
        // from_chars stops quietly at the first character it can't use, so "12x" is caught by
        // comparing `stop` with the end. It also accepts "inf" and "nan", which isfinite refuses.
        const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error != std::errc() || stop != number.data() + number.size() || !std::isfinite(value)) {
            file.error = name + " line " + std::to_string(lineNumber) + ": \"" + std::string(number) +
                         "\" is not a number";
            file.values.clear();
            return file;
        }
        file.values.push_back(value);
    }
    return file;
}

TableFile readTableFile(const std::filesystem::path& path)
{
    std::string content;
    if (const TextFileRead read = readTextFile(path, tableFileLimit, content); !read) {
        TableFile refused;
        refused.error = path.string() + ": " +
                        (read.failure == ReadFailure::TooLarge
                             ? "it is larger than " + std::to_string(tableFileLimit >> 20) + " MiB"
                             : read.reason);
        return refused;
    }
    return parseTableFile(content, path.string());
}

}  // namespace kvx::kvxtool
