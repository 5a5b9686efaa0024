/*
 * Finds the data folder by testing two places in order: the installed one relative to the program,
 * then the source tree, which counts only for a program inside the build tree. The paths of the
 * manual and the samples derive from that folder, and an empty path is handed on as "not found".
 */
#include "services/program_files.h"

#include <system_error>

namespace kvx {

namespace {

constexpr const char* manualName = "docs/manual.html";
constexpr const char* samplesName = "demo";

bool holdsProgramFiles(const std::filesystem::path& directory)
{
    std::error_code error;
    // With an error_code a failed lookup counts as false instead of throwing. Either entry is
    // enough to accept the folder.
    return std::filesystem::is_regular_file(directory / manualName, error) ||
           std::filesystem::is_directory(directory / samplesName, error);
}

// Whether `directory` is `tree` or lies below it (the build tree's test programs do).
bool isInside(const std::filesystem::path& directory, const std::filesystem::path& tree)
{
    if (tree.empty())
        return false;
    std::error_code error;
    const auto inner = std::filesystem::weakly_canonical(directory, error);
    const auto outer = std::filesystem::weakly_canonical(tree, error);
    if (error || outer.empty())
        return false;
    // Whole components are compared, not characters: /a/build/tests lies inside /a/build, but
    // /a/build2 does not.
    auto part = inner.begin();
    for (const auto& component : outer) {
        if (component.empty())
            continue;  // the trailing separator of a directory path
        if (part == inner.end() || *part != component)
            return false;
        ++part;
    }
    return true;
}

std::filesystem::path runningDataDirectory()
{
    return dataDirectory(runningProgramDirectory(), builtLayout());
}

}  // namespace

ProgramFileLayout builtLayout()
{
    return {KVX_DATA_FROM_BIN, KVX_BUILD_DIR, KVX_SOURCE_DIR, KVX_BUILT_MANUAL};
}

std::filesystem::path dataDirectory(const std::filesystem::path& programDirectory, const ProgramFileLayout& layout)
{
    if (programDirectory.empty())
        return {};
    // From /opt/bin, "../share/kvxh" gives /opt/share/kvxh. The ".." is resolved in the text
    // alone, without following links on disk.
    const auto installed = (programDirectory / layout.dataFromBin).lexically_normal();
    if (holdsProgramFiles(installed))
        return installed;
    if (isInside(programDirectory, layout.buildDirectory) && holdsProgramFiles(layout.sourceDirectory))
        return layout.sourceDirectory;
    return {};
}

std::filesystem::path manualFile(const std::filesystem::path& programDirectory, const ProgramFileLayout& layout)
{
    const auto data = dataDirectory(programDirectory, layout);
    if (data.empty())
        return data;
    std::error_code error;
    if (data == layout.sourceDirectory && !layout.builtManual.empty() &&
        std::filesystem::is_regular_file(layout.builtManual, error))
        return layout.builtManual;
    return data / manualName;
}

std::filesystem::path runningProgramDirectory()
{
    std::error_code error;
    // On Linux this link names the executable itself, so the folder does not depend on the working
    // directory or on how the program was started.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

std::filesystem::path manualFile()
{
    return manualFile(runningProgramDirectory(), builtLayout());
}

std::filesystem::path sampleProjectsDirectory()
{
    const auto data = runningDataDirectory();
    return data.empty() ? data : data / samplesName;
}

}  // namespace kvx
