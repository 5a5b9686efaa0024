// A fresh directory under the system's temporary folder, removed with its
// contents when the test ends.
#pragma once

#include <filesystem>
#include <string>

namespace kvx::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes a file (binary, exactly the given bytes) and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& content) const;
    // The whole content of a file, or empty when it does not exist.
    std::string read(const std::string& name) const;

private:
    std::filesystem::path path_;
};

}  // namespace kvx::test
