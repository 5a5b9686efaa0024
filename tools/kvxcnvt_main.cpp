// kvxcnvt FILE.ini: writes FILE.set beside it, the scrambled form of the setup
// file that the program reads. The new file is written under a temporary name
// and renamed, so a failed run never leaves a half-written FILE.set.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "setup/setup_scrambling.h"
#include "setup/text_file.h"

namespace {

// The statuses separate a wrong command line (2) from a file that could not be read, scrambled or
// written (1).
constexpr int exitDone = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
// The refusal text in readWhole spells this limit out as 16 MiB; change both together.
constexpr std::size_t maxSetupFileSize = 16 * 1024 * 1024;

constexpr const char* usageText =
    "Usage: kvxcnvt FILE.ini\n"
    "Writes FILE.set in the same folder: the scrambled setup file, with its check line.\n"
    "Every line must be printable ASCII of at most 199 characters.\n"
    "  --help, --version\n";

bool endsWithIni(std::string_view name)
{
    // A shorter name would make size() - 4 wrap around and substr throw.
    if (name.size() < 4)
        return false;
    const std::string_view tail = name.substr(name.size() - 4);
    // Setting bit 0x20 turns an ASCII capital into its small letter ('I' 0x49 becomes 'i' 0x69),
    // so ".INI" and ".Ini" pass too.
    return tail[0] == '.' && (tail[1] | 0x20) == 'i' && (tail[2] | 0x20) == 'n' && (tail[3] | 0x20) == 'i';
}

// The whole file, or an error text.
bool readWhole(const std::string& path, std::string& content, std::string& error)
{
    const kvx::TextFileRead read = kvx::readTextFile(path, maxSetupFileSize, content);
    if (!read)
        error = path + ": " + (read.failure == kvx::ReadFailure::NotRegular || read.failure == kvx::ReadFailure::TooLarge
                                   ? "not a setup file (a regular file of at most 16 MiB)"
                                   : read.reason);
    return static_cast<bool>(read);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << usageText;
        return exitDone;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "kvxcnvt " << KVX_VERSION << "\n";
        return exitDone;
    }
    if (argc != 2) {
        std::cerr << usageText;
        return exitUsage;
    }
    const std::string source = argv[1];
    if (!endsWithIni(source)) {
        std::cerr << "kvxcnvt: " << source << ": the name must end in .ini\n";
        return exitUsage;
    }
    std::string plain, error;
    if (!readWhole(source, plain, error)) {
        std::cerr << "kvxcnvt: " << error << "\n";
        return exitFailed;
    }
    // The whole text is scrambled in memory before the target is touched. Failure shows in the
    // error text, not in the returned string, which relies on error still being empty here:
    // readWhole sets it only when it fails.
    const std::string scrambled = kvx::scrambleSetupText(plain, &error);
    if (!error.empty()) {
        std::cerr << "kvxcnvt: " << source << ": " << error << "; nothing written\n";
        return exitFailed;
    }
    // Cuts the three letters but keeps the dot: "setup.ini" becomes "setup.set". The new ending is
    // lower case even for "SETUP.INI".
    const std::filesystem::path target = source.substr(0, source.size() - 3) + "set";
    if (!kvx::replaceFile(target, scrambled, &error)) {
        std::cerr << "kvxcnvt: " << error << "\n";
        return exitFailed;
    }
    std::cout << "wrote " << target.string() << "\n";
    return exitDone;
}
