// The file `kvxtool table --load` takes: one number a line (LF, CR LF or CR
// line ends), blank lines and the text after a '#' passed over.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kvx::kvxtool {

// A table file is at most this large: 4500 values with comments fit many times.
inline constexpr std::size_t tableFileLimit = 1 << 20;

struct TableFile {
    std::vector<double> values;
    std::string error;  // what is wrong with the file, naming it; empty when it was read
};

// The values of a file's text; `name` is the file as the error names it
// ("<name> line 3: "x" is not a number"). Every value is finite.
TableFile parseTableFile(std::string_view content, const std::string& name);

// Reads a regular file of at most tableFileLimit bytes and parses it.
TableFile readTableFile(const std::filesystem::path& path);

}  // namespace kvx::kvxtool
