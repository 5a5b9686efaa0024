// Where the program's own files are: the manual (docs/manual.html) and the
// sample projects (demo/). An installed program finds them under
// <prefix>/share/kvxh beside its <prefix>/bin; a program run from the build
// tree it was built in (its test programs included) finds them in its source
// tree, and the manual the build laid out with its pictures, when it is there.
// Nothing else is searched, so an installed program never reads from a build
// or source tree.
#pragma once

#include <filesystem>

namespace kvx {

struct ProgramFileLayout {
    std::filesystem::path dataFromBin;      // "../share/kvxh": the data folder seen from bin/
    std::filesystem::path buildDirectory;   // where the programs were built
    std::filesystem::path sourceDirectory;  // the source tree of that build
    std::filesystem::path builtManual;      // the manual that build lays out, with its pictures
};

// The layout this program was built with.
ProgramFileLayout builtLayout();

// The folder that holds docs/ and demo/ for a program in `programDirectory`,
// or empty when there is none.
std::filesystem::path dataDirectory(const std::filesystem::path& programDirectory, const ProgramFileLayout& layout);

// The manual for a program in `programDirectory`, or empty when there is none.
std::filesystem::path manualFile(const std::filesystem::path& programDirectory, const ProgramFileLayout& layout);

// The folder of the running program's executable (empty when unknown).
std::filesystem::path runningProgramDirectory();

// For the running program: the manual and the sample projects' folder, or
// empty paths when they cannot be found.
std::filesystem::path manualFile();
std::filesystem::path sampleProjectsDirectory();

}  // namespace kvx
